/*
 * Drives the filter graph manager through its public interfaces, using the source and sink that
 * the fixture has already added. The tests cover naming and lookup, direct connection, state
 * changes, the event queue and completion. Filters made inside a test carry a reference of the
 * test's own and must be out of the graph and released before the test ends, since the fixture's
 * teardown expects no live objects.
 */
#include "graph_fixture.h"

namespace {

using korvan::testing::ComPtr;
using korvan::testing::GraphFixture;
using korvan::testing::SourceStep;

using FilterGraphTest = GraphFixture;

TEST_F(FilterGraphTest, NamesFiltersUniquelyAndFindsThem) {
    auto* second = new korvan::testing::CTestSink();
    second->AddRef();
    // The fixture already has a "sink", so the graph adds this one under a changed name and
    // returns a success code, not an error. The suffix gives "sink 0001", which is the name that
    // lookup and QueryFilterInfo must agree on.
    EXPECT_EQ(m_graph->AddFilter(second, u"sink"), VFW_S_DUPLICATE_NAME);
    EXPECT_EQ(m_graph->AddFilter(second, u"other"), E_INVALIDARG); // already in the graph
    ComPtr<IBaseFilter> found;
    ASSERT_EQ(m_graph->FindFilterByName(u"sink 0001", found.Out()), S_OK);
    EXPECT_EQ(found.Get(), static_cast<IBaseFilter*>(second));
    FILTER_INFO info{};
    second->QueryFilterInfo(&info);
    EXPECT_EQ(std::u16string(info.achName), u"sink 0001");
    // QueryFilterInfo hands out the graph pointer with a reference, which the caller has to give
    // back.
    info.pGraph->Release();

    ComPtr<IEnumFilters> filters;
    ASSERT_EQ(m_graph->EnumFilters(filters.Out()), S_OK);
    IBaseFilter* all[4] = {};
    ULONG fetched = 0;
    // Asking for four with three filters present (source, sink and second) gives S_FALSE and a
    // short count. Each returned pointer carries a reference.
    EXPECT_EQ(filters->Next(4, all, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 3u);
    for (ULONG i = 0; i < fetched; ++i)
        all[i]->Release();
    filters.Reset(); // the enumerator holds the filters too

    ASSERT_EQ(m_graph->RemoveFilter(second), S_OK);
    EXPECT_EQ(m_graph->FindFilterByName(u"sink 0001", found.Out()), VFW_E_NOT_FOUND);
    second->QueryFilterInfo(&info);
    EXPECT_EQ(info.pGraph, nullptr);
    // Zero here shows that the graph, the enumerator and the earlier lookup have all let go of the
    // filter.
    EXPECT_EQ(second->Release(), 0u);
}

TEST_F(FilterGraphTest, ConnectDirectChecksMembershipAndDirection) {
    auto* outsider = new korvan::testing::CTestSink();
    outsider->AddRef();
    EXPECT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), outsider->GetPin(0), nullptr),
              VFW_E_NOT_IN_GRAPH);
    // The output pin goes first, so passing the sink's input there is an error of direction even
    // though both filters are in the graph.
    EXPECT_EQ(m_graph->ConnectDirect(m_sink->GetPin(0), m_source->GetPin(0), nullptr),
              VFW_E_INVALID_DIRECTION);
    EXPECT_EQ(outsider->Release(), 0u);
    ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_sink->GetPin(0), nullptr), S_OK);
    EXPECT_EQ(m_graph->Reconnect(m_sink->GetPin(0)), S_OK);
    EXPECT_TRUE(static_cast<CBasePin*>(m_sink->GetPin(0))->IsConnected());
    // Removing a filter breaks its connections on both sides.
    ASSERT_EQ(m_graph->RemoveFilter(m_sink), S_OK);
    EXPECT_FALSE(static_cast<CBasePin*>(m_source->GetPin(0))->IsConnected());
}

TEST_F(FilterGraphTest, StatesReachEveryFilter) {
    BuildChain();
    // Starts at a value that is no valid state, so a GetState that writes nothing cannot pass as
    // State_Stopped, which is 0.
    OAFilterState state = -1;
    LONG code = 0;
    // Waiting for completion makes sense only in a running graph; a stopped one is refused
    // straight away.
    EXPECT_EQ(m_events->WaitForCompletion(0, &code), VFW_E_WRONG_STATE);
    ASSERT_EQ(m_control->Pause(), S_OK);
    m_control->GetState(0, &state);
    EXPECT_EQ(state, State_Paused);
    FILTER_STATE filterState;
    for (CBaseFilter* f : std::initializer_list<CBaseFilter*>{m_source, m_filter, m_sink}) {
        f->GetState(0, &filterState);
        EXPECT_EQ(filterState, State_Paused);
    }
    ASSERT_EQ(m_control->Run(), S_OK);
    m_sink->GetState(0, &filterState);
    EXPECT_EQ(filterState, State_Running);
    ASSERT_EQ(m_control->Stop(), S_OK);
    m_source->GetState(0, &filterState);
    EXPECT_EQ(filterState, State_Stopped);
    // The stream starts with Pause, and Run from the paused state must not start it again. One
    // start and one stop for the whole cycle confirm that.
    EXPECT_EQ(m_filter->m_startStreaming, 1);
    EXPECT_EQ(m_filter->m_stopStreaming, 1);
}

TEST_F(FilterGraphTest, EventsQueueAndTimeOut) {
    ComPtr<IMediaEventSink> sink;
    ASSERT_EQ(sink.QueryFrom(m_graph.Get(), IID_IMediaEventSink), S_OK);
    LONG code = 0;
    LONG_PTR p1 = 0, p2 = 0;
    // A zero timeout only polls, and an empty queue answers E_ABORT.
    EXPECT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    sink->Notify(EC_QUALITY_CHANGE, 1, 2);
    sink->Notify(EC_ERRORABORT, E_FAIL, 0);
    ASSERT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_QUALITY_CHANGE);
    EXPECT_EQ(p2, 2);
    ASSERT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_ERRORABORT);
    // The parameter is a LONG_PTR, so it is narrowed back to HRESULT; the comparison then holds
    // however the upper half was filled on a 64-bit build.
    EXPECT_EQ(static_cast<HRESULT>(p1), E_FAIL);
}

TEST_F(FilterGraphTest, CompletesOnceEveryRendererFinished) {
    // Two renderers behind one source would need a splitter: two chains instead.
    auto* source2 =
        new korvan::testing::CTestSource({korvan::testing::VideoType(MEDIASUBTYPE_YV12)});
    auto* sink2 = new korvan::testing::CTestSink();
    source2->AddRef();
    sink2->AddRef();
    ASSERT_EQ(m_graph->AddFilter(source2, u"source2"), S_OK);
    ASSERT_EQ(m_graph->AddFilter(sink2, u"sink2"), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_sink->GetPin(0), nullptr), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(source2->GetPin(0), sink2->GetPin(0), nullptr), S_OK);
    m_source->SetScript({SourceStep::Sample({1}, 0, 1), SourceStep::EndOfStream()});
    // The second source holds its end of stream until Go, which keeps one renderer unfinished for
    // as long as the test needs.
    source2->SetScript({SourceStep::WaitForGo(), SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Run(), S_OK);
    // The first sink must be finished before the short wait below. Its E_ABORT then means that one
    // finished renderer out of two is not enough, not that the first chain was slow.
    ASSERT_TRUE(m_sink->WaitForEndOfStream(2000));
    LONG code = 0;
    EXPECT_EQ(m_events->WaitForCompletion(100, &code), E_ABORT);
    source2->Go();
    EXPECT_EQ(m_events->WaitForCompletion(2000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    LONG_PTR p1 = 0, p2 = 0;
    // WaitForCompletion reports the event but leaves it in the queue, so GetEvent still finds it
    // once.
    ASSERT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(m_events->GetEvent(&code, &p1, &p2, 0), E_ABORT); // one for the graph
    // Stop first, then remove both filters: the graph has to give up its references for the
    // releases below to reach zero.
    m_control->Stop();
    m_graph->RemoveFilter(source2);
    m_graph->RemoveFilter(sink2);
    EXPECT_EQ(source2->Release(), 0u);
    EXPECT_EQ(sink2->Release(), 0u);
}

} // namespace
