// A real graph of the test source, the encoder filter and the test sink, for the filter's tests.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/h264_encoder.h"
#include "encoder/korvan_encoder.h"
#include "encoder_test_support.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/test_sink.h"
#include "support/test_source.h"
#include "video_types.h"

namespace korvan::test {

using korvan::testing::ComPtr;
using korvan::testing::CTestSink;
using korvan::testing::CTestSource;
using korvan::testing::ReceivedSample;
using korvan::testing::SourceStep;

class EncoderGraphTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 160;
    static constexpr int kHeight = 96;
    static constexpr REFERENCE_TIME kFrame = 400000;

    void SetUp() override { Build(VideoType(kI420, 12, kWidth, kHeight, kFrame)); }
    void TearDown() override { Destroy(); }

    // A source offering type (referenced), with room for the largest picture a test sends,
    // whatever the script holds at connection.
    static CTestSource* NewSource(const CMediaType& type) {
        auto* source = new CTestSource({type});
        source->AddRef();
        ALLOCATOR_PROPERTIES request{};
        request.cBuffers = 2;
        request.cbBuffer = 4 * 1024 * 1024;
        request.cbAlign = 1;
        source->SetAllocatorRequest(request);
        return source;
    }

    // A new graph whose source offers type.
    void Build(const CMediaType& type) {
        Destroy();
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
        ASSERT_EQ(m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx), S_OK);
        m_source = NewSource(type);
        HRESULT hr = E_FAIL;
        m_encoder = new CKorvanEncoder(nullptr, &hr);
        m_encoder->AddRef();
        ASSERT_EQ(hr, S_OK);
        m_sink = new CTestSink();
        m_sink->AddRef();
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_encoder, u"Korvan Encoder"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
    }
    void Destroy() {
        if (!m_source)
            return;
        if (m_control)
            m_control->Stop();
        m_control.Reset();
        m_events.Reset();
        m_graph.Reset();
        EXPECT_EQ(m_source->Release(), 0u);
        EXPECT_EQ(m_encoder->Release(), 0u);
        EXPECT_EQ(m_sink->Release(), 0u);
        m_source = nullptr;
        m_encoder = nullptr;
        m_sink = nullptr;
    }

    CH264Encoder& Codec() { return *static_cast<CH264Encoder*>(m_encoder->Codec()); }
    KorvanAVCSettingsData& Block() { return *Codec().Settings().GetData(); }

    HRESULT Connect() {
        HRESULT hr = m_graph->ConnectDirect(m_source->GetPin(0), m_encoder->GetPin(0), nullptr);
        if (FAILED(hr))
            return hr;
        return m_graph->ConnectDirect(m_encoder->GetPin(1), m_sink->GetPin(0), nullptr);
    }

    // count I420 pictures of the fixture's size as samples, timed as a source times them.
    std::vector<SourceStep> Pictures(int count, size_t bytes = 0) {
        SyntheticPictures pictures(kWidth, kHeight);
        std::vector<SourceStep> steps;
        for (int i = 0; i < count; ++i) {
            pictures.Next();
            std::vector<BYTE> data = pictures.Data();
            if (bytes)
                data.resize(bytes);
            steps.push_back(SourceStep::Sample(data, 1000 + i * kFrame, 1000 + (i + 1) * kFrame));
        }
        return steps;
    }

    // Connects (unless already connected), plays the script and an end of stream, and waits for
    // the graph's completion code (-1 when it did not run, -2 when it did not complete).
    LONG Play(std::vector<SourceStep> script) {
        if (!m_encoder->GetPin(1)->IsConnected() && FAILED(Connect()))
            return -1;
        script.push_back(SourceStep::EndOfStream());
        m_source->SetScript(std::move(script));
        if (m_control->Run() != S_OK)
            return -1;
        LONG code = 0;
        if (m_events->WaitForCompletion(20000, &code) != S_OK)
            return -2;
        return code;
    }

    // The first event of the given code, and its first parameter.
    bool FindEvent(LONG wanted, LONG_PTR* param1 = nullptr) {
        LONG code = 0;
        LONG_PTR a = 0, b = 0;
        while (m_events->GetEvent(&code, &a, &b, 500) == S_OK)
            if (code == wanted) {
                if (param1)
                    *param1 = a;
                return true;
            }
        return false;
    }

    // The delivered samples that carry data, as one Annex-B stream.
    std::vector<uint8_t> Stream() {
        std::vector<uint8_t> stream;
        for (const ReceivedSample& sample : m_sink->Samples())
            stream.insert(stream.end(), sample.data.begin(), sample.data.end());
        return stream;
    }

    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    CTestSource* m_source = nullptr;
    CKorvanEncoder* m_encoder = nullptr;
    CTestSink* m_sink = nullptr;
};

// Whether a sample's NAL units hold an IDR slice.
inline bool HoldsIdr(const std::vector<BYTE>& sample) {
    for (const Nal& nal : SplitAnnexB(sample))
        if (nal.type == 5)
            return true;
    return false;
}

} // namespace korvan::test
