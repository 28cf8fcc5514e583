// A graph of the test source, the copy transform and the test sink, built
// through the platform's own filter graph manager.
#pragma once

#include "platform/dshow/dshow.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/copy_transform.h"
#include "support/test_sink.h"
#include "support/test_source.h"

#include <gtest/gtest.h>

namespace korvan::testing {

// Builds a complete video type for a 32 x 16 picture. AvgTimePerFrame is in units of 100 ns, so
// 400000 is 40 ms, or 25 frames a second; 40 is the size of a BITMAPINFOHEADER. The header is
// cleared before the fields are set, so those not named here are zero.
inline CMediaType VideoType(const GUID& subtype) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    *vih = VIDEOINFOHEADER{};
    vih->AvgTimePerFrame = 400000;
    vih->bmiHeader.biSize = 40;
    vih->bmiHeader.biWidth = 32;
    vih->bmiHeader.biHeight = 16;
    return mt;
}

// Holds one reference of its own to each filter besides those of the graph. The raw pointers thus
// stay valid after a test removes a filter, and teardown can check the exact counts.
class GraphFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
        ASSERT_EQ(m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx), S_OK);
        m_source = new CTestSource({VideoType(MEDIASUBTYPE_YV12)});
        m_source->AddRef();
        m_sink = new CTestSink();
        m_sink->AddRef();
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
    }
    // The order matters: the graph is stopped, then its interfaces are released so that it lets go
    // of the filters, and only then can each Release be expected to return 0. A leaked reference
    // in a test shows up here.
    void TearDown() override {
        if (m_control)
            m_control->Stop();
        m_control.Reset();
        m_events.Reset();
        m_graph.Reset();
        // Only tests that called BuildChain have a transform.
        if (m_filter) {
            EXPECT_EQ(m_filter->Release(), 0u);
        }
        EXPECT_EQ(m_source->Release(), 0u);
        EXPECT_EQ(m_sink->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    // source -> copy transform -> sink.
    void BuildChain() {
        m_filter = new CCopyTransform(nullptr, MEDIATYPE_Video);
        m_filter->AddRef();
        // The transform has to join the graph before it is connected, as ConnectDirect refuses
        // pins of filters outside it. Its pin 0 is the input and pin 1 the output.
        ASSERT_EQ(m_graph->AddFilter(m_filter, u"transform"), S_OK);
        ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_filter->GetPin(0), nullptr), S_OK);
        ASSERT_EQ(m_graph->ConnectDirect(m_filter->GetPin(1), m_sink->GetPin(0), nullptr), S_OK);
    }
    // Returns the completion event code, or a negative number for the step that failed: -1 for
    // Run, -2 for the wait, including a timeout. EC_COMPLETE is 1, so success cannot be mistaken
    // for either. The graph is not stopped here; TearDown does that.
    LONG RunToCompletion(LONG ms = 5000) {
        if (m_control->Run() != S_OK)
            return -1;
        LONG code = 0;
        if (m_events->WaitForCompletion(ms, &code) != S_OK)
            return -2;
        return code;
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    CTestSource* m_source = nullptr;
    CTestSink* m_sink = nullptr;
    CCopyTransform* m_filter = nullptr;
};

} // namespace korvan::testing
