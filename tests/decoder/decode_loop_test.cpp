// The codec base's decode loop, drain and flush against a scripted kit decoder and a recording
// output-samples provider.
#include <gtest/gtest.h>

#include "exact_sample.h"
#include "h264_input_types.h"
#include "scripted_kit.h"
#include "video_output_type.h"

namespace {

using decoder_test::ExactSample;
using decoder_test::KitStep;
using decoder_test::RecordingProvider;
using decoder_test::ScriptedH264Codec;
using decoder_test::VideoOutputType;

// These come to 38016 and 101376 bytes. The provider's buffers have the RGB32 size, so a test can
// switch the output type without running out of room.
constexpr LONG kYv12Bytes = 176 * 144 * 3 / 2;
constexpr LONG kRgb32Bytes = 176 * 144 * 4;
constexpr UMC::Status kMoreData = UMC::UMC_ERR_NOT_ENOUGH_DATA;

// Codec data in start-code form that is no length-prefixed header: the corrector passes the
// samples through untouched, so the scripted kit sees exactly the sample's bytes.
const std::vector<BYTE> kStartCodeCodecData = {0x00, 0x00, 0x00, 0x01, 0x67, 0x42,
                                               0x00, 0x1E, 0xAB, 0xCD, 0xEF, 0x01};

class DecodeLoopTest : public ::testing::Test {
protected:
    // The input type goes first because it decides the corrector's mode, which is checked before
    // anything else: in another mode the scripted byte counts would no longer match the samples.
    // The 400000 units of 100 ns are 40 ms a frame, the 0.04 s by which the running time moves.
    void SetUp() override {
        const CEMMediaType input =
            decoder_test::H264InputType(176, 144, 400000, kStartCodeCodecData);
        ASSERT_EQ(codec.SetMediaType(PINDIR_INPUT, &input), S_OK);
        ASSERT_EQ(codec.GetCorrector().GetMode(), CVeltoH264StreamCorrector::kModePassThrough);
        const CEMMediaType output = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
        ASSERT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &output), S_OK);
        ASSERT_EQ(codec.StartStreaming(), S_OK);
    }
    // Each step pairs the bytes one decoder call consumes with the status it answers, so the steps
    // of a fully decoded 100-byte sample add up to 100. Steps left over show that the loop stopped
    // early.
    void Script(std::initializer_list<KitStep> steps) { codec.script.steps = steps; }
    HRESULT Decode(size_t bytes = 100, bool sync = true) {
        // The sample lives only for this call, so whatever the codec needs later it must have
        // taken by the time DecodeSample returns.
        ExactSample sample(std::vector<BYTE>(bytes, 0x55), sync);
        return codec.DecodeSample(sample.get(), &provider);
    }
    std::vector<bool> SyncPointsAsked() const {
        std::vector<bool> asked;
        for (const RecordingProvider::BufferCall& call : provider.bufferCalls)
            asked.push_back(call.syncPoint);
        return asked;
    }

    ScriptedH264Codec codec;
    RecordingProvider provider{kRgb32Bytes};
};

TEST_F(DecodeLoopTest, ASampleUnderFourBytesLeavesTheDecoderUntouched) {
    const double running = codec.GetRunningTime();
    EXPECT_EQ(Decode(3), S_FALSE);
    EXPECT_TRUE(codec.script.frameTypes.empty());
    EXPECT_TRUE(provider.bufferCalls.empty());
    // A sample too short to decode does not count as a frame, so the clock stands still too.
    EXPECT_EQ(codec.GetRunningTime(), running);
}

TEST_F(DecodeLoopTest, NoPictureForTheWholeSampleGivesEveryBufferBack) {
    // The first call takes 40 bytes and asks for more, so the loop goes on with the other 60
    // instead of giving up at the first missing picture.
    Script({{40, kMoreData}, {60, kMoreData}});
    EXPECT_EQ(Decode(), S_FALSE);
    EXPECT_EQ(provider.bufferCalls.size(), 2u); // one buffer before every decoder call
    EXPECT_TRUE(provider.delivered.empty());
    EXPECT_TRUE(provider.AllBuffersFree());
    // The clock moves once for the sample, not once for each call and not only when a picture
    // comes out.
    EXPECT_NEAR(codec.GetRunningTime(), 0.04, 1e-12);
}

TEST_F(DecodeLoopTest, OnlyTheFirstPictureOfASyncSampleIsASyncPoint) {
    Script({{30, UMC::UMC_OK}, {30, UMC::UMC_OK}, {40, UMC::UMC_OK}});
    EXPECT_EQ(Decode(100, true), S_OK);
    EXPECT_EQ(SyncPointsAsked(), (std::vector<bool>{true, false, false}));
    ASSERT_EQ(provider.delivered.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(provider.delivered[i].size(), static_cast<size_t>(kYv12Bytes));
        EXPECT_EQ(provider.delivered[i][0], i + 1); // written straight into the sample
    }
    EXPECT_EQ(codec.script.frameTypes.front(), UMC::I_PICTURE);

    // A second sample without the sync flag goes through the same codec; back() picks its entries,
    // as the recorded calls of the first sample are still in the lists.
    Script({{100, UMC::UMC_OK}});
    EXPECT_EQ(Decode(100, false), S_OK);
    EXPECT_FALSE(SyncPointsAsked().back());
    EXPECT_EQ(codec.script.frameTypes.back(), UMC::P_PICTURE);
    EXPECT_TRUE(provider.AllBuffersFree());
}

// The picture the decoder marks as one of preroll input is left out, wherever the reordering
// put it; the filter's count of preroll pictures still to come decides nothing. The first
// picture delivered from a sync sample is still asked for as a sync point.
TEST_F(DecodeLoopTest, PicturesOfPrerollInputAreLeftOutAndTheNextStaysASyncPoint) {
    provider.drops = 5;
    codec.script.prerollPictures = {1, 3};
    Script({{10, UMC::UMC_OK}, {10, UMC::UMC_OK}, {10, UMC::UMC_OK}, {70, UMC::UMC_OK}});
    EXPECT_EQ(Decode(100, true), S_OK);
    EXPECT_EQ(provider.dropped, 2);
    std::vector<BYTE> delivered;
    for (const std::vector<BYTE>& picture : provider.delivered)
        delivered.push_back(picture.at(0));
    EXPECT_EQ(delivered, (std::vector<BYTE>{2, 4}));
    EXPECT_EQ(SyncPointsAsked(), (std::vector<bool>{true, true, false, false}));
    EXPECT_TRUE(provider.AllBuffersFree());

    // A sample that yields only a picture of preroll input delivers nothing.
    codec.script.prerollPictures = {5};
    Script({{100, UMC::UMC_OK}});
    EXPECT_EQ(Decode(100, false), S_FALSE);
    EXPECT_EQ(provider.dropped, 3);
    EXPECT_TRUE(provider.AllBuffersFree());
}

// The mark the decoder gets with each sample: preroll, or without times.
TEST_F(DecodeLoopTest, PrerollAndUntimedSamplesReachTheDecoderMarked) {
    const struct {
        bool preroll;
        bool timed;
        bool marked;
    } cases[] = {
        {false, true, false},
        {true, true, true},
        {false, false, true},
        {true, false, true},
    };
    for (const auto& c : cases) {
        ExactSample sample(std::vector<BYTE>(100, 0x55));
        sample.sample().SetPreroll(c.preroll ? TRUE : FALSE);
        REFERENCE_TIME start = 0, stop = 400000;
        if (c.timed)
            sample.sample().SetTime(&start, &stop);
        codec.script.inputPreroll.clear();
        EXPECT_EQ(codec.DecodeSample(sample.get(), &provider), S_FALSE);
        EXPECT_EQ(codec.script.inputPreroll, std::vector<bool>{c.marked});
    }
}

TEST_F(DecodeLoopTest, ADecoderFailureEndsTheSampleWithEFail) {
    Script({{10, UMC::UMC_OK}, {10, UMC::UMC_ERR_FAILED}});
    EXPECT_EQ(Decode(), E_FAIL);
    // The picture finished before the failure has already gone downstream and stays delivered.
    EXPECT_EQ(provider.delivered.size(), 1u);
    EXPECT_TRUE(provider.AllBuffersFree());
}

TEST_F(DecodeLoopTest, BufferAnswersOfTheProvider) {
    struct Case {
        HRESULT answer;
        bool withSample;
        HRESULT expected;
    } cases[] = {
        {VFW_E_NOT_COMMITTED, false, S_FALSE}, // downstream takes nothing now: no error
        {VFW_E_STATE_CHANGED, false, S_FALSE},
        {E_UNEXPECTED, false, E_UNEXPECTED},
        {S_FALSE, false, S_FALSE},
        {S_FALSE, true, S_FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Script({{100, UMC::UMC_OK}});
        // The answer is given at the first buffer request, before the decoder call it is meant
        // for, which is why the one scripted step must still be there afterwards.
        provider.bufferAnswers = {c.answer};
        // With S_FALSE the provider may hand out a sample all the same; the loop must then release
        // it, or AllBuffersFree fails.
        provider.sampleWithFalse = c.withSample;
        EXPECT_EQ(Decode(), c.expected);
        EXPECT_EQ(codec.script.steps.size(), 1u); // the decoder was not called
        EXPECT_TRUE(provider.AllBuffersFree());
    }
}

TEST_F(DecodeLoopTest, DeliveryAnswersOfTheProvider) {
    struct Case {
        HRESULT answer;
        HRESULT expected;
    } cases[] = {
        {E_FAIL, S_FALSE}, // no time for the picture: dropped, no stream error
        {VFW_E_NOT_COMMITTED, S_FALSE},
        {VFW_E_STATE_CHANGED, S_FALSE},
        {S_FALSE, S_FALSE},
        {E_POINTER, E_POINTER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Script({{10, UMC::UMC_OK}, {90, UMC::UMC_OK}});
        // The first picture meets the scripted answer, so its step of 10 bytes is used up and the
        // one of 90 must remain.
        provider.deliverAnswers = {c.answer};
        EXPECT_EQ(Decode(), c.expected);
        EXPECT_EQ(codec.script.steps.size(), 1u); // the rest of the sample is not decoded
        EXPECT_TRUE(provider.AllBuffersFree());
    }
}

// The codec leaves pictures out by their marks, never by the filter's count: whatever that
// answers, the pictures of other input are delivered, while decoding and at the end.
TEST_F(DecodeLoopTest, TheProvidersDropCountDecidesNothing) {
    for (const HRESULT answer : {S_OK, S_FALSE, E_UNEXPECTED}) {
        SCOPED_TRACE(answer);
        provider.dropAnswer = answer;
        provider.drops = 2;
        provider.delivered.clear();
        Script({{100, UMC::UMC_OK}});
        EXPECT_EQ(Decode(), S_OK);
        codec.script.drain = {UMC::UMC_OK};
        EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
        EXPECT_EQ(provider.delivered.size(), 2u);
        EXPECT_EQ(provider.dropped, 0);
    }
}

TEST_F(DecodeLoopTest, NoProviderOrNoDecoder) {
    ExactSample sample(std::vector<BYTE>(100, 0));
    EXPECT_EQ(codec.DecodeSample(sample.get(), nullptr), E_POINTER);
    EXPECT_EQ(codec.DecodeSample(nullptr, &provider), E_POINTER);
}

TEST_F(DecodeLoopTest, AFormatChangeInsideTheBufferCallKeepsTheDecoder) {
    // What the filter does when downstream attaches a new type to a buffer: the output type is
    // set again, and the decoder the loop is using stays with all it holds.
    bool changed = false;
    // The callback runs in the middle of the provider's buffer call, with the loop still inside
    // DecodeSample. The flag is set before SetMediaType, so the type changes only once although
    // two buffers are requested.
    provider.onBuffer = [&] {
        if (changed)
            return;
        changed = true;
        const CEMMediaType rgb = VideoOutputType(MEDIASUBTYPE_RGB32, 176, -144, 32);
        ASSERT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &rgb), S_OK);
    };
    // The count is taken after SetUp has built its decoder; an equal count afterwards means the
    // new output type created no other.
    const int decoders = codec.script.decoders;
    Script({{50, UMC::UMC_OK}, {50, UMC::UMC_OK}});
    EXPECT_EQ(Decode(), S_OK);
    EXPECT_EQ(codec.script.decoders, decoders);
    ASSERT_EQ(provider.delivered.size(), 2u);
    for (const std::vector<BYTE>& picture : provider.delivered)
        EXPECT_EQ(picture.size(), static_cast<size_t>(kRgb32Bytes)); // converted into RGB32
}

TEST_F(DecodeLoopTest, EndOfStreamDeliversWhatTheDecoderHolds) {
    codec.script.drain = {UMC::UMC_OK, UMC::UMC_OK};
    EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
    EXPECT_EQ(provider.delivered.size(), 2u);
    // Pictures from the drain are never sync points, and the provider is told so both through the
    // flag and through the sync argument.
    for (const RecordingProvider::BufferCall& call : provider.bufferCalls) {
        EXPECT_TRUE(call.flags & AM_GBF_NOTASYNCPOINT);
        EXPECT_FALSE(call.syncPoint);
    }
    EXPECT_TRUE(provider.AllBuffersFree());
}

TEST_F(DecodeLoopTest, EndOfStreamStopsAtTheFirstNonZeroAnswer) {
    // The kit filled the target and still answered a failure: that picture is not delivered.
    codec.script.drain = {UMC::UMC_OK, UMC::UMC_ERR_FAILED, UMC::UMC_OK};
    codec.script.drainWritesPicture = true;
    EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
    EXPECT_EQ(provider.delivered.size(), 1u);
    EXPECT_EQ(codec.script.drain.size(), 1u);

    // A target converted from the codec's own source picture: a stale byte count must not
    // make the drain deliver the last picture again and again.
    const CEMMediaType rgb = VideoOutputType(MEDIASUBTYPE_RGB24, 176, -144, 24);
    // An RGB24 picture here takes 528 * 144 = 76032 bytes, which fits the provider's buffers. The
    // type is converted, so the decoder's target is the codec's source picture, which is reused
    // from call to call.
    ASSERT_EQ(codec.SetMediaType(PINDIR_OUTPUT, &rgb), S_OK);
    codec.script.drain = {UMC::UMC_OK, UMC::UMC_ERR_END_OF_STREAM};
    provider.delivered.clear();
    EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
    EXPECT_EQ(provider.delivered.size(), 1u);
    EXPECT_TRUE(provider.AllBuffersFree());
}

TEST_F(DecodeLoopTest, EndOfStreamWithoutSamplesDoesNothing) {
    codec.script.drain = {UMC::UMC_OK};
    // S_FALSE without a sample ends the drain before the decoder is asked, so the held picture
    // stays where it is. The end of the stream is still answered with S_OK, as it is without a
    // provider.
    provider.bufferAnswers = {S_FALSE};
    EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
    EXPECT_EQ(codec.script.drain.size(), 1u);
    EXPECT_EQ(codec.EndOfStream(nullptr), S_OK);
}

TEST_F(DecodeLoopTest, EndOfStreamLeavesOutThePicturesOfPrerollInputItStillHolds) {
    // Preroll samples whose pictures the decoder still holds at the end: those pictures are left
    // out wherever they come in the drain, the others delivered.
    const struct {
        size_t held;
        std::set<int> marked;
        std::vector<BYTE> delivered; // the picture numbers that reach downstream
    } cases[] = {
        {4, {1, 2}, {3, 4}},
        {1, {1}, {}},
        {3, {2}, {1, 3}},
        {2, {}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held);
        codec.script.pictures = 0;
        codec.script.drain.assign(c.held, UMC::UMC_OK);
        codec.script.prerollPictures = c.marked;
        provider.dropped = 0;
        provider.delivered.clear();
        EXPECT_EQ(codec.EndOfStream(&provider), S_OK);
        EXPECT_TRUE(codec.script.drain.empty());
        EXPECT_EQ(provider.dropped, static_cast<int>(c.marked.size()));
        std::vector<BYTE> delivered;
        for (const std::vector<BYTE>& picture : provider.delivered)
            delivered.push_back(picture.at(0));
        EXPECT_EQ(delivered, c.delivered);
        EXPECT_TRUE(provider.AllBuffersFree());
    }
}

TEST_F(DecodeLoopTest, EndFlushDiscardsEveryHeldPictureIntoTheOwnPicture) {
    codec.script.drain = {UMC::UMC_OK, UMC::UMC_OK, UMC::UMC_OK};
    EXPECT_EQ(codec.EndFlush(), S_OK);
    // A flush has no provider to deliver to, yet the decoder must be emptied, or old pictures
    // would turn up after the flush.
    EXPECT_TRUE(codec.script.drain.empty());
    for (UMC::MediaData* target : codec.script.targets)
        EXPECT_EQ(target, codec.GetPictureUnit().GetOwnPicture());
    EXPECT_TRUE(provider.bufferCalls.empty());
}

TEST_F(DecodeLoopTest, RunningTimeMovesByOneFrameAndStartsAgainWithStreaming) {
    // Nothing is scripted and the results are ignored: the clock moves by 0.04 for each sample
    // whatever the decoder answers.
    Decode();
    Decode();
    EXPECT_NEAR(codec.GetRunningTime(), 0.08, 1e-12);
    ASSERT_EQ(codec.StartStreaming(), S_OK);
    EXPECT_EQ(codec.GetRunningTime(), 0.0);
}

} // namespace
