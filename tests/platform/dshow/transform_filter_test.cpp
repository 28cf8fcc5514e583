// The base transform filter as its users see it, in the manner of the
// DirectShow conformance tests: interfaces, aggregation, pins, media types,
// connection, states, the checks of Receive, and references at the end.
#include "platform/dshow/dshow.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/copy_transform.h"
#include "support/test_sink.h"
#include "support/test_source.h"

#include <gtest/gtest.h>

namespace {

using korvan::testing::CCopyTransform;
using korvan::testing::ComPtr;
using korvan::testing::CTestSink;
using korvan::testing::CTestSource;
using korvan::testing::SourceStep;

// Builds a 16 x 16 YV12 type. The header is cleared before it is filled in, so two calls give
// equal types, and the tests can compare a negotiated type with a new one.
CMediaType VideoYV12() {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_YV12);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    *vih = VIDEOINFOHEADER{};
    vih->bmiHeader.biSize = 40;
    vih->bmiHeader.biWidth = 16;
    vih->bmiHeader.biHeight = 16;
    return mt;
}

// Reads the current count by adding a reference and returning what is left after dropping it. The
// figure is useful only while no other thread is taking or releasing references.
ULONG RefCount(IUnknown* unk) {
    unk->AddRef();
    return unk->Release();
}

// The pointer is borrowed: GetPin adds no reference, so callers must not release it. On the
// transform, 0 is the input and 1 the output.
IPin* Pin(CBaseFilter* filter, int n) {
    return filter->GetPin(n);
}

// A graph with a source, the copy transform and a sink, not yet connected.
class TransformFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        m_source = new CTestSource({VideoYV12()});
        m_filter = new CCopyTransform(nullptr, MEDIATYPE_Video);
        m_sink = new CTestSink();
        // New filters start with a count of zero. The test takes one reference on each, apart from
        // those of the graph, so TearDown can expect exactly 0 once the graph is gone.
        for (CBaseFilter* f : std::initializer_list<CBaseFilter*>{m_source, m_filter, m_sink})
            f->AddRef();
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_filter, u"transform"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
    }
    void TearDown() override {
        m_graph.Reset(); // disconnects and releases its references
        EXPECT_EQ(m_source->Release(), 0u);
        EXPECT_EQ(m_filter->Release(), 0u);
        EXPECT_EQ(m_sink->Release(), 0u);
        // The graph and the three filters have been released by now, so anything left is a pin,
        // sample, allocator or enumerator that somebody still holds.
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    void ConnectAll() {
        // The source side has to come first, since the transform offers no output types until its
        // input is connected.
        ASSERT_EQ(m_graph->ConnectDirect(Pin(m_source, 0), Pin(m_filter, 0), nullptr), S_OK);
        ASSERT_EQ(m_graph->ConnectDirect(Pin(m_filter, 1), Pin(m_sink, 0), nullptr), S_OK);
    }
    // Takes the first event, waiting up to a second.
    LONG NextEvent(LONG_PTR* p1 = nullptr) {
        ComPtr<IMediaEventEx> events;
        events.QueryFrom(m_graph.Get(), IID_IMediaEventEx);
        LONG code = 0;
        LONG_PTR a = 0, b = 0;
        // An event code of 0 stands for no event within 1000 ms.
        if (events->GetEvent(&code, &a, &b, 1000) != S_OK)
            return 0;
        if (p1)
            *p1 = a;
        return code;
    }

    ComPtr<IGraphBuilder> m_graph;
    CTestSource* m_source = nullptr;
    CCopyTransform* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
};

TEST_F(TransformFilterTest, AnswersItsInterfaces) {
    // The three flags say whether the filter, its input pin and its output pin answer to the
    // interface.
    struct Case {
        const IID* iid;
        bool filter, input, output;
    } cases[] = {
        {&IID_IUnknown, true, true, true},
        {&IID_IBaseFilter, true, false, false},
        {&IID_IMediaFilter, true, false, false},
        {&IID_IPersist, true, false, false},
        {&IID_IPin, false, true, true},
        {&IID_IMemInputPin, false, true, false},
        {&IID_IQualityControl, false, true, true},
        {&IID_IMediaSeeking, false, false, false},
    };
    IBaseFilter* filter = m_filter;
    for (const Case& c : cases) {
        void* out = nullptr;
        EXPECT_EQ(SUCCEEDED(filter->QueryInterface(*c.iid, &out)), c.filter);
        if (out)
            static_cast<IUnknown*>(out)->Release();
        // The same variable is used for all three queries. This relies on the COM rule that a
        // failed QueryInterface sets its result to null; otherwise the pointer released above
        // would be released again.
        EXPECT_EQ(SUCCEEDED(Pin(m_filter, 0)->QueryInterface(*c.iid, &out)), c.input);
        if (out)
            static_cast<IUnknown*>(out)->Release();
        EXPECT_EQ(SUCCEEDED(Pin(m_filter, 1)->QueryInterface(*c.iid, &out)), c.output);
        if (out)
            static_cast<IUnknown*>(out)->Release();
    }
    CLSID clsid;
    EXPECT_EQ(filter->GetClassID(&clsid), S_OK);
    EXPECT_TRUE(IsEqualGUID(clsid, korvan::testing::CLSID_KorvanCopyTransform));
}

// An outer object that aggregates the filter.
struct Outer : public IUnknown {
    LONG refs = 1;
    IUnknown* inner = nullptr;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The outer object gives itself as the identity and passes other requests to the filter.
        // The interfaces that come back count on the outer object, not on the filter.
        if (IsEqualGUID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(riid, ppv);
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

TEST_F(TransformFilterTest, AggregatedFilterDelegatesIdentityAndCounts) {
    Outer outer;
    auto* filter = new CCopyTransform(&outer, MEDIATYPE_Video);
    // This is the one interface that does not pass its calls to the outer object. The outer object
    // needs it to reach the filter and to control its lifetime.
    outer.inner = filter->GetNonDelegatingUnknown();
    outer.inner->AddRef();
    EXPECT_EQ(outer.refs, 1); // the inner unknown counts on its own

    IBaseFilter* base = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&base)), S_OK);
    // The filter's interface was obtained through the inner unknown, yet its reference landed on
    // the outer object: 1 + 1 = 2.
    EXPECT_EQ(outer.refs, 2);
    IUnknown* identity = nullptr;
    ASSERT_EQ(base->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)), S_OK);
    // COM identity: asking any interface of the aggregate for IUnknown must lead to the same outer
    // pointer.
    EXPECT_EQ(identity, static_cast<IUnknown*>(&outer));
    identity->Release();
    // The pins count on the filter, and so on the outer object.
    Pin(filter, 0)->AddRef();
    EXPECT_EQ(outer.refs, 3);
    Pin(filter, 0)->Release();
    base->Release();
    EXPECT_EQ(outer.refs, 1);

    IUnknown* innerAgain = nullptr;
    ASSERT_EQ(outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&innerAgain)),
              S_OK);
    // The inner unknown, in contrast, answers for itself. Were it to return the outer object here,
    // the outer could never let go of the filter.
    EXPECT_EQ(innerAgain, outer.inner);
    innerAgain->Release();
    EXPECT_EQ(outer.inner->Release(), 0u); // frees the filter
}

TEST_F(TransformFilterTest, EnumeratesItsTwoPins) {
    ComPtr<IEnumPins> pins;
    ASSERT_EQ(m_filter->EnumPins(pins.Out()), S_OK);
    IPin* got[3] = {};
    ULONG fetched = 0;
    // Three pins asked for and two delivered: the short count comes back as S_FALSE, and fetched
    // tells how many entries of got may be used.
    EXPECT_EQ(pins->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    // These are the display names. FindPin goes by the ids "In" and "Out", so searching for "XForm
    // In" finds nothing.
    const char16_t* names[] = {u"XForm In", u"XForm Out"};
    const PIN_DIRECTION dirs[] = {PINDIR_INPUT, PINDIR_OUTPUT};
    for (int i = 0; i < 2; ++i) {
        PIN_INFO info{};
        ASSERT_EQ(got[i]->QueryPinInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.achName), names[i]);
        EXPECT_EQ(info.dir, dirs[i]);
        EXPECT_EQ(info.pFilter, static_cast<IBaseFilter*>(m_filter));
        // QueryPinInfo adds a reference to the filter it reports, and Next added one to each pin;
        // both have to be given back.
        info.pFilter->Release();
        got[i]->Release();
    }
    // The count may be left out only when asking for a single pin, as the caller could not tell a
    // short answer from a full one.
    EXPECT_EQ(pins->Next(2, got, nullptr), E_INVALIDARG);
    EXPECT_EQ(pins->Reset(), S_OK);
    EXPECT_EQ(pins->Skip(2), S_OK);
    EXPECT_EQ(pins->Skip(1), S_FALSE);
    ComPtr<IEnumPins> clone;
    ASSERT_EQ(pins->Clone(clone.Out()), S_OK);
    // The clone starts at the position of the original, which stands at the end after the skips,
    // so it has nothing to give.
    EXPECT_EQ(clone->Next(1, got, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);

    ComPtr<IPin> found;
    EXPECT_EQ(m_filter->FindPin(u"In", found.Out()), S_OK);
    EXPECT_EQ(found.Get(), Pin(m_filter, 0));
    EXPECT_EQ(m_filter->FindPin(u"Out", found.Out()), S_OK);
    EXPECT_EQ(m_filter->FindPin(u"XForm In", found.Out()), VFW_E_NOT_FOUND);
    EXPECT_EQ(m_filter->GetPin(2), nullptr);
}

// A saved graph names pins by QueryId and finds them again with FindPin.
TEST_F(TransformFilterTest, EachPinIsFoundByTheIdItReports) {
    const char16_t* ids[] = {u"In", u"Out"};
    for (int i = 0; i < 2; ++i) {
        LPWSTR id = nullptr;
        ASSERT_EQ(Pin(m_filter, i)->QueryId(&id), S_OK);
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(std::u16string(id), ids[i]);
        ComPtr<IPin> found;
        EXPECT_EQ(m_filter->FindPin(id, found.Out()), S_OK) << i;
        EXPECT_EQ(found.Get(), Pin(m_filter, i));
        // The pin allocates the id string for its caller.
        CoTaskMemFree(id);
    }
    EXPECT_EQ(Pin(m_filter, 0)->QueryId(nullptr), E_POINTER);
}

TEST_F(TransformFilterTest, OutputOffersTypesOnlyOnceTheInputIsConnected) {
    ComPtr<IEnumMediaTypes> types;
    ASSERT_EQ(Pin(m_filter, 1)->EnumMediaTypes(types.Out()), S_OK);
    AM_MEDIA_TYPE* mt = nullptr;
    ULONG fetched = 0;
    EXPECT_EQ(types->Next(1, &mt, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
    EXPECT_EQ(Pin(m_filter, 1)->Connect(Pin(m_sink, 0), nullptr), VFW_E_NO_ACCEPTABLE_TYPES);
    const CMediaType video = VideoYV12();
    // Without a type the pin has none to propose, hence the code above. A complete type from the
    // caller still fails, but with E_UNEXPECTED, because the input is unconnected.
    EXPECT_EQ(Pin(m_filter, 1)->Connect(Pin(m_sink, 0), &video), E_UNEXPECTED);

    ASSERT_EQ(m_graph->ConnectDirect(Pin(m_source, 0), Pin(m_filter, 0), nullptr), S_OK);
    // The enumerator was created before the connection. Reset brings it up to date with the pin,
    // whose list of types has changed in the meantime.
    ASSERT_EQ(types->Reset(), S_OK);
    ASSERT_EQ(types->Next(1, &mt, &fetched), S_OK);
    EXPECT_TRUE(CMediaType(*mt) == VideoYV12());
    DeleteMediaType(mt);
    EXPECT_EQ(types->Next(1, &mt, &fetched), S_FALSE);
}

TEST_F(TransformFilterTest, ConnectsAgreesOnTypesAndRefusesOthers) {
    ConnectAll();
    AM_MEDIA_TYPE mt{};
    ASSERT_EQ(Pin(m_filter, 1)->ConnectionMediaType(&mt), S_OK);
    EXPECT_TRUE(CMediaType(mt) == VideoYV12());
    // The contents were copied into a structure on the stack, so FreeMediaType fits here, and
    // DeleteMediaType would wrongly free the structure too.
    FreeMediaType(mt);
    const CMediaType video = VideoYV12();
    EXPECT_EQ(Pin(m_filter, 0)->QueryAccept(&video), S_OK);
    CMediaType audio(&MEDIATYPE_Audio);
    // A refusal is S_FALSE, which SUCCEEDED would take for a yes, so callers have to compare with
    // S_OK.
    EXPECT_EQ(Pin(m_filter, 0)->QueryAccept(&audio), S_FALSE);
    EXPECT_EQ(Pin(m_source, 0)->Connect(Pin(m_filter, 0), nullptr), VFW_E_ALREADY_CONNECTED);
    // The graph's allocator decision: the sink's allocator, sized by the filter.
    IMemAllocator* decided = static_cast<CBaseOutputPin*>(m_filter->GetPin(1))->Allocator();
    EXPECT_EQ(decided, static_cast<IMemAllocator*>(m_sink->Allocator()));
    ALLOCATOR_PROPERTIES props{};
    decided->GetProperties(&props);
    // A lower bound, because an allocator may give more than it was asked for.
    EXPECT_GE(props.cbBuffer, 4096);

    // An audio-only transform refuses the video source outright.
    auto* audioOnly = new CCopyTransform(nullptr, MEDIATYPE_Audio);
    audioOnly->AddRef();
    ASSERT_EQ(m_graph->AddFilter(audioOnly, u"audio"), S_OK);
    // Disconnect affects only the pin it is called on, so both ends of the connection need it
    // before the source can be connected again.
    Pin(m_source, 0)->Disconnect();
    Pin(m_filter, 0)->Disconnect();
    // Left to search, the pins report that no type was acceptable; with a type given explicitly,
    // the answer concerns that type alone.
    EXPECT_EQ(m_graph->ConnectDirect(Pin(m_source, 0), Pin(audioOnly, 0), nullptr),
              VFW_E_NO_ACCEPTABLE_TYPES);
    EXPECT_EQ(m_graph->ConnectDirect(Pin(m_source, 0), Pin(audioOnly, 0), &video),
              VFW_E_TYPE_NOT_ACCEPTED);
    // The failed attempts must not leave the pin half connected.
    EXPECT_FALSE(static_cast<CBasePin*>(audioOnly->GetPin(0))->IsConnected());
    // Takes away the graph's reference, so that the Release below is the last one and the extra
    // filter is gone before TearDown counts objects.
    ASSERT_EQ(m_graph->RemoveFilter(audioOnly), S_OK);
    EXPECT_EQ(audioOnly->Release(), 0u);
}

TEST_F(TransformFilterTest, StreamingStartsAndStopsWithTheState) {
    ConnectAll();
    m_source->SetScript({SourceStep::Sample({1, 2, 3}, 0, 10), SourceStep::EndOfStream()});
    FILTER_STATE state;
    // The filters are paused one by one here, without the graph, so that the calls to the
    // streaming hooks can be counted after each step.
    EXPECT_EQ(m_filter->Pause(), S_OK);
    EXPECT_EQ(m_filter->GetState(0, &state), S_OK);
    EXPECT_EQ(state, State_Paused);
    EXPECT_EQ(m_filter->m_startStreaming, 1);
    EXPECT_EQ(m_filter->Pause(), S_OK);
    // Pausing a paused filter must not start streaming a second time.
    EXPECT_EQ(m_filter->m_startStreaming, 1);
    EXPECT_EQ(m_sink->Pause(), S_OK);
    // The source goes last, so the filters after it are ready for its first sample; a stopped
    // input refuses samples with VFW_E_WRONG_STATE.
    EXPECT_EQ(m_source->Pause(), S_OK);
    ASSERT_TRUE(m_sink->WaitForEndOfStream(2000));
    ASSERT_EQ(m_sink->Samples().size(), 1u);
    EXPECT_EQ(m_sink->Samples()[0].data, (std::vector<BYTE>{1, 2, 3}));
    // Stopping runs from the sink back to the source, so a delivery waiting downstream is let go
    // before the source is stopped.
    for (CBaseFilter* f : std::initializer_list<CBaseFilter*>{m_sink, m_filter, m_source})
        EXPECT_EQ(f->Stop(), S_OK);
    EXPECT_EQ(m_filter->m_stopStreaming, 1);
    EXPECT_EQ(m_filter->Stop(), S_OK);
    // As with Pause, repeating Stop leaves the counter at 1.
    EXPECT_EQ(m_filter->m_stopStreaming, 1);
}

TEST_F(TransformFilterTest, ReceiveChecksStateFlushingAndAttachedTypes) {
    ConnectAll();
    // The source's output pin serves to obtain buffers from the allocator agreed on for this
    // connection.
    auto* output = static_cast<CBaseOutputPin*>(m_source->GetPin(0));
    ComPtr<IMemInputPin> input;
    ASSERT_EQ(input.QueryFrom(Pin(m_filter, 0), IID_IMemInputPin), S_OK);

    // Paused with no script: the test delivers by hand.
    ComPtr<IMediaControl> control;
    ASSERT_EQ(control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
    ASSERT_EQ(control->Pause(), S_OK);
    ComPtr<IMediaSample> sample;
    // Has to follow the Pause, as the allocator is committed only while the filters are active.
    ASSERT_EQ(output->GetDeliveryBuffer(sample.Out(), nullptr, nullptr, 0), S_OK);
    sample->SetActualDataLength(4);
    EXPECT_EQ(input->Receive(sample.Get()), S_OK);
    ASSERT_EQ(Pin(m_filter, 0)->BeginFlush(), S_OK);
    // During a flush the sample is dropped with S_FALSE, which is not an error but tells the
    // sender to stop delivering. EndFlush below ends that state.
    EXPECT_EQ(input->Receive(sample.Get()), S_FALSE);
    ASSERT_EQ(Pin(m_filter, 0)->EndFlush(), S_OK);

    // A type the pin refuses ends the stream and aborts the graph.
    CMediaType audio(&MEDIATYPE_Audio);
    // A type attached to a sample announces a change of format in the middle of the stream, so
    // Receive has to check it before using the data.
    sample->SetMediaType(&audio);
    EXPECT_EQ(input->Receive(sample.Get()), VFW_E_INVALIDMEDIATYPE);
    LONG_PTR param = 0;
    EXPECT_EQ(NextEvent(&param), EC_ERRORABORT);
    // The two codes differ: Receive returns VFW_E_INVALIDMEDIATYPE to the sender, while the event
    // tells the application VFW_E_TYPE_NOT_ACCEPTED.
    EXPECT_EQ(static_cast<HRESULT>(param), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(m_sink->EndOfStreamCount(), 1);
    sample->SetMediaType(nullptr);
    // The error outlasts the sample that caused it: with the type removed, the same sample is
    // still refused.
    EXPECT_EQ(input->Receive(sample.Get()), VFW_E_RUNTIME_ERROR);
    ASSERT_EQ(control->Stop(), S_OK);
    // Once stopped, the state decides the answer, and the earlier runtime error is no longer
    // reported.
    EXPECT_EQ(input->Receive(sample.Get()), VFW_E_WRONG_STATE);
}

TEST_F(TransformFilterTest, PauseWithoutInputDeliversEndOfStreamOnce) {
    m_filter->GetPin(0); // the pins exist once anyone asked for them
    EXPECT_FALSE(m_filter->EndOfStreamDelivered());
    // With no upstream filter nobody would ever send the end of the stream, and a graph waiting
    // for it would hang. The transform therefore delivers it on Pause and does not start
    // streaming.
    EXPECT_EQ(m_filter->Pause(), S_OK);
    EXPECT_TRUE(m_filter->EndOfStreamDelivered());
    EXPECT_EQ(m_filter->m_startStreaming, 0);
    EXPECT_EQ(m_filter->Stop(), S_OK);
    // Stop clears the mark, so the next Pause can deliver the end of the stream again.
    EXPECT_FALSE(m_filter->EndOfStreamDelivered());
}

TEST_F(TransformFilterTest, QueriesHandBackReferencesTheyTook) {
    // The later counts are compared with this one, so the references held by the test and the
    // graph need not be known.
    const ULONG base = RefCount(static_cast<IBaseFilter*>(m_filter));
    {
        ComPtr<IEnumPins> pins;
        m_filter->EnumPins(pins.Out());
        // A living enumerator holds one reference on its filter, so the filter cannot go away
        // under it.
        EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(m_filter)), base + 1);
        FILTER_INFO info{};
        ASSERT_EQ(m_filter->QueryFilterInfo(&info), S_OK);
        EXPECT_EQ(std::u16string(info.achName), u"transform");
        EXPECT_EQ(info.pGraph, static_cast<IFilterGraph*>(m_graph.Get()));
        // QueryFilterInfo adds a reference to the graph it reports, and the caller has to release
        // it.
        info.pGraph->Release();
    }
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(m_filter)), base);
    ConnectAll();
    // The sink holds our output pin; the source holds our input pin twice,
    // as its peer and as the transport it delivers to.
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(m_filter)), base + 3);
    // Each pin gives back only the references it holds itself: the source returns two of the three
    // and the sink one. All four pins are disconnected so that neither connection stays half open.
    Pin(m_source, 0)->Disconnect();
    Pin(m_filter, 0)->Disconnect();
    Pin(m_filter, 1)->Disconnect();
    Pin(m_sink, 0)->Disconnect();
    EXPECT_EQ(RefCount(static_cast<IBaseFilter*>(m_filter)), base);
}

} // namespace
