// The decoder filter's codec list and the hooks it passes to the current codec, outside and
// inside a graph: switching codecs on an input type, a filter without a codec, connection, and
// the output-samples service before and after streaming.
#include "decoder_graph_fixture.h"

#include "test_samples.h"

namespace {

using namespace korvan::testing;

// {5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B03}
DEFINE_GUID(kOtherCodecGuid, 0x5a1b7e0c, 0x3d2f, 0x4b6a, 0x9c, 0x8e, 0x7f, 0x6d, 0x5e, 0x4c, 0x3b,
            0x03);
// The first character sits in the lowest byte: 0x30 is '0' and 0x52 is 'R'.
constexpr DWORD kOtherFourCC = 0x52485430; // "0THR"

// Differs from the test codec's input type in the subtype alone, so the FourCC decides which codec
// accepts it.
CMediaType OtherInputType() {
    CMediaType mt = TestInputType();
    const GUID subtype = FourCCSubtype(kOtherFourCC);
    mt.SetSubtype(&subtype);
    return mt;
}

// A filter of its own, outside any graph.
class DecoderHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        CTestDecoderFilter::Options options;
        // The filter starts with an empty codec list, and each test adds what it needs.
        options.withCodec = false;
        m_filter = new CTestDecoderFilter(options);
        m_filter->AddRef();
    }
    void TearDown() override {
        // The test's reference must be the last one. The check of live objects comes after it,
        // since the filter itself is counted until then.
        EXPECT_EQ(m_filter->Release(), 0u);
        EXPECT_EQ(CBaseObject::ObjectsActive(), 0);
    }
    CTestDecoderFilter* m_filter = nullptr;
};

TEST_F(DecoderHooksTest, AnInputTypeOnlyAnotherCodecAcceptsMakesThatCodecCurrent) {
    // Both codecs pass to the filter through AddCodec, and the test does not delete them.
    auto* first = new CTestCodec(kOtherFourCC, kOtherCodecGuid);
    auto* second = new CTestCodec();
    ASSERT_EQ(m_filter->AddCodec(first), S_OK);
    ASSERT_EQ(m_filter->AddCodec(second), S_OK);
    EXPECT_EQ(m_filter->GetCurrentCodec(), nullptr); // adding selects nothing
    ASSERT_EQ(m_filter->SelectCodec(kTestCodecGuid), S_OK);
    EXPECT_EQ(m_filter->GetCurrentCodec(), second);

    const CMediaType other = OtherInputType();
    // The current codec refuses this type, so the filter turns to the others in its list. The
    // check has a lasting effect: the codec that accepts becomes the current one.
    EXPECT_EQ(m_filter->CheckInputType(&other), S_OK);
    EXPECT_EQ(m_filter->GetCurrentCodec(), first);

    CMediaType nobody = TestInputType();
    nobody.SetSubtype(&MEDIASUBTYPE_RGB24);
    // When no codec accepts, the previous choice has to survive the failed search.
    EXPECT_EQ(m_filter->CheckInputType(&nobody), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(m_filter->GetCurrentCodec(), first);
    EXPECT_EQ(m_filter->CheckInputType(nullptr), E_POINTER);
    EXPECT_EQ(m_filter->AddCodec(nullptr), E_POINTER);
}

TEST_F(DecoderHooksTest, WithoutACurrentCodecEveryHookFails) {
    ASSERT_EQ(m_filter->AddCodec(new CTestCodec()), S_OK);
    // An unknown GUID selects nothing, even though the list holds a codec.
    EXPECT_EQ(m_filter->SelectCodec(kOtherCodecGuid), E_FAIL);
    EXPECT_EQ(m_filter->GetCurrentCodec(), nullptr);

    const CMediaType input = TestInputType();
    const CMediaType output = Yv12Type(32, 16);
    CMediaType type;
    ALLOCATOR_PROPERTIES request{};
    // Having no current codec gives E_FAIL here, not the VFW_E_TYPE_NOT_ACCEPTED that a type
    // refused by the codecs gets. CheckTransform below answers with the latter in both cases where
    // a pair cannot be used.
    EXPECT_EQ(m_filter->CheckInputType(&input), E_FAIL);
    EXPECT_EQ(m_filter->CheckTransform(&input, &output), VFW_E_TYPE_NOT_ACCEPTED);
    EXPECT_EQ(m_filter->DecideBufferSize(nullptr, &request), E_FAIL);
    EXPECT_EQ(m_filter->GetMediaType(0, &type), E_FAIL);
    EXPECT_EQ(m_filter->SetMediaType(PINDIR_INPUT, &input), E_FAIL);
    EXPECT_EQ(m_filter->StartStreaming(), E_FAIL);
    EXPECT_EQ(m_filter->StopStreaming(), E_FAIL);

    // A sample meets no codec: the error is reported as a stream error and returned.
    TestSamples samples;
    IMediaSample* sample = samples.Timed(0, 100);
    EXPECT_EQ(m_filter->Receive(sample), E_FAIL);
    sample->Release();
}

TEST_F(DecoderHooksTest, ClearingTheCodecsLeavesNoneCurrent) {
    ASSERT_EQ(m_filter->AddCodec(new CTestCodec()), S_OK);
    ASSERT_EQ(m_filter->SelectCodec(kTestCodecGuid), S_OK);
    m_filter->ClearCodecs();
    // The pointer must be cleared along with the list, or it would still name a codec that the
    // filter no longer has.
    EXPECT_EQ(m_filter->GetCurrentCodec(), nullptr);
    EXPECT_EQ(m_filter->SelectCodec(kTestCodecGuid), E_FAIL);
}

TEST_F(DecoderHooksTest, TheServiceAndTheSmallHooksOutsideStreaming) {
    ASSERT_EQ(m_filter->AddCodec(new CTestCodec()), S_OK);
    ASSERT_EQ(m_filter->SelectCodec(kTestCodecGuid), S_OK);
    IMediaSample* sample = nullptr;
    // Before streaming starts, a request for a buffer is refused and the output stays null, so
    // there is nothing to release.
    EXPECT_EQ(m_filter->GetDeliveryBuffer(&sample, nullptr, nullptr, 0, true), E_ACCESSDENIED);
    EXPECT_EQ(sample, nullptr);
    EXPECT_EQ(m_filter->DeliverSample(nullptr), E_POINTER);
    LONG drops = -1;
    EXPECT_EQ(m_filter->GetFramesToDrop(&drops), S_OK);
    EXPECT_EQ(drops, 0);
    EXPECT_EQ(m_filter->GetFramesToDrop(nullptr), E_POINTER);
    // The drop count is already 0, and reporting a dropped frame must not take it to -1.
    EXPECT_EQ(m_filter->FrameDropped(), S_OK);
    EXPECT_EQ(m_filter->GetFramesToDrop(&drops), S_OK);
    EXPECT_EQ(drops, 0);
    // Pictures do not travel through Transform: input enters by Receive, and the codec returns its
    // output through the samples provider.
    EXPECT_EQ(m_filter->Transform(nullptr, nullptr), E_NOTIMPL);
    EXPECT_EQ(m_filter->AlterQuality(Quality{}), S_OK);
    EXPECT_EQ(m_filter->CheckConnect(PINDIR_INPUT, nullptr), E_POINTER);
    ALLOCATOR_PROPERTIES request{};
    EXPECT_EQ(m_filter->DecideBufferSize(nullptr, &request), E_UNEXPECTED); // input unconnected

    // Paused without an input, the filter ends its stream at once: no samples after that.
    ASSERT_EQ(m_filter->Pause(), S_OK);
    EXPECT_TRUE(m_filter->EndOfStreamDelivered());
    // The same request that was denied before streaming now gets S_FALSE, because the stream has
    // ended. Receive and DeliverSample below answer alike, which tells the caller to stop sending
    // without reporting an error.
    EXPECT_EQ(m_filter->GetDeliveryBuffer(&sample, nullptr, nullptr, 0, true), S_FALSE);
    TestSamples samples;
    IMediaSample* input = samples.Timed(0, 100);
    EXPECT_EQ(m_filter->Receive(input), S_FALSE);
    EXPECT_EQ(m_filter->DeliverSample(input), S_FALSE);
    input->Release();
    ASSERT_EQ(m_filter->Stop(), S_OK);
}

TEST_F(DecoderHooksTest, AnswersTheOutputSamplesProvider) {
    IUnknown* unknown = m_filter->GetNonDelegatingUnknown();
    void* provider = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IVeltoOutputSamplesProvider, &provider), S_OK);
    // The filter has several bases, so the returned pointer must be the address of this very
    // interface within the object; the cast yields that address.
    EXPECT_EQ(provider, static_cast<IVeltoOutputSamplesProvider*>(m_filter));
    // QueryInterface added a reference, and without this Release the count in TearDown would not
    // reach 0.
    static_cast<IUnknown*>(provider)->Release();
    EXPECT_EQ(unknown->QueryInterface(IID_IVeltoOutputSamplesProvider, nullptr), E_POINTER);
}

class DecoderConnectionTest : public DecoderGraphTest {};

TEST_F(DecoderConnectionTest, ConnectingSetsTheTimingAndKeepsTheBufferRequest) {
    // Mode and frame duration are set on the codec first, because the filter takes them over while
    // connecting.
    Codec().SetTimingMode(0);
    Codec().m_frameTime = 333333;
    Connect();
    // The input type's copy carries the codec's frame duration; mode 0 became 1.
    EXPECT_EQ(m_filter->GetTiming().GetMode(), 1);
    EXPECT_EQ(m_filter->GetTiming().GetFrameDuration(), 333333);
    EXPECT_EQ(m_filter->GetTiming().GetInputType().GetAvgTimePerFrame(), 333333);
    EXPECT_EQ(m_filter->GetRequestedAllocatorProperties().cBuffers, 2);
    // The codec's request is kept as it was made: two buffers of 64 * 64 * 2 = 8192 bytes.
    EXPECT_EQ(m_filter->GetRequestedAllocatorProperties().cbBuffer, 64 * 64 * 2);
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == Yv12Type(32, 16));
}

TEST_F(DecoderConnectionTest, DisconnectingTheInputAlsoDisconnectsTheOutput) {
    Connect();
    ASSERT_TRUE(m_filter->OutputPin()->IsConnected());
    // Only the input pin is disconnected by the test; the filter itself has to break the output
    // connection, on its own pin and on the sink's.
    ASSERT_EQ(m_graph->Disconnect(m_filter->GetPin(0)), S_OK);
    EXPECT_FALSE(m_filter->OutputPin()->IsConnected());
    EXPECT_FALSE(m_sink->GetPin(0)->IsConnected());
}

TEST_F(DecoderConnectionTest, AnOutputTypeTheCodecRefusesIsNotConnected) {
    // The input is connected alone, so that the next connection tries the output type by itself.
    ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_filter->GetPin(0), nullptr), S_OK);
    // Size and format block are those of the accepted type, and only the subtype differs, so the
    // refusal can come from nothing else.
    CMediaType rgb = Yv12Type(32, 16);
    rgb.SetSubtype(&MEDIASUBTYPE_RGB32);
    EXPECT_NE(m_graph->ConnectDirect(m_filter->GetPin(1), m_sink->GetPin(0), &rgb), S_OK);
    EXPECT_FALSE(m_filter->OutputPin()->IsConnected());
}

} // namespace
