// A real graph of the platform's test source, the test decoder filter and the test sink.
#pragma once

#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/test_sink.h"
#include "support/test_source.h"
#include "test_decoder.h"

#include <gtest/gtest.h>

namespace korvan::testing {

// Builds a real filter graph for each test, joins source, decoder and sink on request, plays a
// scripted stream through them and checks at the end that nothing was leaked. A test sets up
// Codec() first, then either calls Play, which connects the pins itself, or calls Connect and
// drives m_source and m_control on its own. The graph and the fixture both hold references to the
// three filters, so teardown has to let go of the graph before it can expect the fixture's
// references to be the last.
class DecoderGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
        ASSERT_EQ(m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx), S_OK);
        m_source = new CTestSource({TestInputType()});
        // The fixture's own reference, beside those the graph takes, keeps the raw pointer valid
        // until TearDown gives it back.
        m_source->AddRef();
        m_filter = new CTestDecoderFilter();
        m_filter->AddRef();
        m_sink = new CTestSink();
        m_sink->AddRef();
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_filter, u"Korvan Decoder"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
    }
    void TearDown() override {
        // Streaming has to end before the references go, or samples could still be moving through
        // filters being released.
        if (m_control)
            m_control->Stop();
        m_recorder.Reset();
        m_control.Reset();
        m_events.Reset();
        m_graph.Reset();
        EXPECT_EQ(m_source->Release(), 0u);
        EXPECT_EQ(m_filter->Release(), 0u);
        EXPECT_EQ(m_sink->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    CTestCodec& Codec() { return *m_filter->Codec(); }
    void Connect() {
        // ConnectDirect inserts no converters, so a failed negotiation between these two pins
        // fails here instead of being bridged by another filter.
        ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_filter->GetPin(0), nullptr), S_OK);
        ASSERT_EQ(m_graph->ConnectDirect(m_filter->GetPin(1), m_sink->GetPin(0), nullptr), S_OK);
    }
    // Connects, records the allocator flags, plays the script to its end and waits for the
    // graph's completion code.
    LONG Play(std::vector<SourceStep> script, bool recordFlags = false) {
        Connect();
        if (recordFlags)
            m_recorder = ComPtr<CRecordingAllocator>(m_filter->RecordAllocatorFlags());
        // Without an end of stream the renderer would not complete, and the wait below would run
        // its full five seconds and give -2.
        script.push_back(SourceStep::EndOfStream());
        m_source->SetScript(std::move(script));
        if (m_control->Run() != S_OK)
            return -1;
        LONG code = 0;
        if (m_events->WaitForCompletion(5000, &code) != S_OK)
            return -2;
        return code;
    }
    // The first event of the given code, waiting up to a second for each.
    bool FindEvent(LONG wanted, LONG_PTR* param1 = nullptr) {
        LONG code = 0;
        LONG_PTR a = 0, b = 0;
        // GetEvent takes each event off the queue, so those passed over are lost to later calls:
        // look for events in the order they arrive.
        while (m_events->GetEvent(&code, &a, &b, 1000) == S_OK) {
            if (code == wanted) {
                if (param1)
                    *param1 = a;
                return true;
            }
        }
        return false;
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    ComPtr<CRecordingAllocator> m_recorder;
    CTestSource* m_source = nullptr;
    CTestDecoderFilter* m_filter = nullptr;
    CTestSink* m_sink = nullptr;
};

} // namespace korvan::testing
