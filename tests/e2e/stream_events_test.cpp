// Scripted streams through the real decoder, found by the graph manager between the test source
// and the test sink: output times with and without a frame duration, seeking, a media type that
// changes inside the stream, and damaged streams.
#include <chrono>
#include <random>
#include <thread>

#include "decoder/h264_test_streams.h"
#include "e2e_support.h"
#include "support/com_ptr.h"
#include "support/test_sink.h"
#include "support/test_source.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using decoder_test::AccessUnit;
using e2e::Bytes;
using korvan::testing::ComPtr;
using korvan::testing::CTestSink;
using korvan::testing::CTestSource;
using korvan::testing::SourceStep;

// REFERENCE_TIME counts units of 100 ns, so a frame lasts 40 ms, which is 25 pictures a second.
constexpr REFERENCE_TIME kFrame = 400000;
// YV12 has one luma byte per pixel and two chroma planes of a quarter of that each: 25344 + 2 *
// 6336 = 38016 bytes. Every received sample is held to this size, also when the coded picture is
// larger.
constexpr size_t kQcifYv12 = 176 * 144 * 3 / 2;

korvan::host::H264StreamInfo QcifInfo(REFERENCE_TIME frameDuration) {
    korvan::host::H264StreamInfo info;
    info.width = 176;
    info.height = 144;
    info.frameDuration = frameDuration;
    return info;
}

// A duration of 0 builds the type for the tests in which pictures must take their times from the
// input samples.
CMediaType AnnexBType(REFERENCE_TIME frameDuration = kFrame) {
    return korvan::host::H264SourceTypes(QcifInfo(frameDuration)).front();
}

// avc1 (or, as the decoder registers it, H264) in an MPEG2VIDEOINFO with the parameter sets of
// the stream's first access unit, 4-byte length fields.
CMediaType Avc1Type(const AccessUnit& first, bool h264Subtype = false) {
    korvan::host::H264StreamInfo info = QcifInfo(kFrame);
    info.framing = korvan::host::NalFraming::LengthPrefixed;
    for (const Bytes& unit : first.units) {
        if ((unit[0] & 0x1F) == 7)
            info.sps.push_back(unit);
        if ((unit[0] & 0x1F) == 8)
            info.pps.push_back(unit);
    }
    const std::vector<CMediaType> types = korvan::host::H264SourceTypes(info);
    return h264Subtype ? types.back() : types.front();
}

std::vector<AccessUnit> AccessUnits(const std::string& fixture) {
    return decoder_test::SplitAccessUnits(decoder_test::ReadFixture(fixture));
}

// Puts the unit in the k-th slot of a 25 fps timeline, the end of one slot being the start of the
// next: k = 3 gives 1200000 to 1600000.
SourceStep Unit(const Bytes& bytes, int k, bool sync) {
    return SourceStep::Sample(bytes, k * kFrame, (k + 1) * kFrame, sync);
}

class StreamEventsTest : public ::testing::Test {
protected:
    // largestSample: the source's buffers hold at least that many bytes.
    void Build(CMediaType sourceType, size_t largestSample = 0) {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
        ASSERT_EQ(m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx), S_OK);
        m_source = new CTestSource({sourceType});
        // The raw pointer owns a reference of its own besides the graph's, so the filter can still
        // be inspected after the graph has let go of it. TearDown gives it back.
        m_source->AddRef();
        // This has to be set before the pins connect, because the buffer size is agreed on during
        // the connection.
        if (largestSample > 0)
            m_source->SetAllocatorRequest({2, static_cast<LONG>(largestSample), 1, 0});
        m_sink = new CTestSink();
        m_sink->AddRef();
        CMediaType yv12(&MEDIATYPE_Video);
        yv12.SetSubtype(&MEDIASUBTYPE_YV12);
        m_sink->AcceptTypes({yv12});
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
        // The sink takes no H.264: the graph manager must put the registered decoder between.
        ASSERT_EQ(m_graph->Connect(m_source->GetPin(0), m_sink->GetPin(0)), S_OK);
    }
    // Also called in mid-test by the tests that build several graphs, so it copes with members
    // that were never set. It leaves m_source and m_sink pointing at the released filters: a
    // caller that goes on must null them, or the next TearDown would release them again.
    void TearDown() override {
        // Streaming has to end before the filters are let go. The pointer is null when Build
        // stopped early or never ran.
        if (m_control)
            m_control->Stop();
        m_control.Reset();
        m_events.Reset();
        // The graph holds references to both filters and must be gone first, or the releases below
        // could not return 0. A count above 0 here means that something, such as a connected pin,
        // kept a reference.
        m_graph.Reset();
        if (m_source) {
            EXPECT_EQ(m_source->Release(), 0u);
        }
        if (m_sink) {
            EXPECT_EQ(m_sink->Release(), 0u);
        }
    }
    // Plays the script and end of stream; the graph's completion code, 0 when none came.
    LONG Play(std::vector<SourceStep> script) {
        // Without the end of stream the graph would never signal EC_COMPLETE, and the wait below
        // would run its full 30 seconds.
        script.push_back(SourceStep::EndOfStream());
        m_source->SetScript(std::move(script));
        // Only S_OK counts as started, and anything else gives -1. Callers can thus tell a graph
        // that did not run (-1) from one that did not finish in time (0) and from a real event
        // code.
        if (m_control->Run() != S_OK)
            return -1;
        LONG code = 0;
        return m_events->WaitForCompletion(30000, &code) == S_OK ? code : 0;
    }
    // The pictures received after the last flush (all when there was none), as ffmpeg hashes
    // them.
    std::vector<std::string> PictureMd5s(bool afterFlush = false) {
        // The type is read after playing, so one layout, that of the connection as it stands now,
        // is used for all samples, including those received before a format change.
        AM_MEDIA_TYPE connected{};
        EXPECT_EQ(m_sink->InputPin()->ConnectionMediaType(&connected), S_OK);
        korvan::host::PictureLayout layout;
        EXPECT_TRUE(korvan::host::DescribePicture(connected, &layout));
        // ConnectionMediaType allocates the format block for the caller. The layout has been taken
        // from it by now.
        FreeMediaType(connected);
        const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
        size_t first = 0;
        bool flushed = false;
        for (const korvan::testing::SinkEvent& e : m_sink->Events()) {
            if (!afterFlush)
                break;
            // Should no picture follow the flush, first stays at the end and the result is empty.
            // Otherwise the next sample event moves it to that sample's index, and a later flush
            // starts the search again. With five samples before the flush, first becomes 5.
            if (e.kind == korvan::testing::SinkEvent::kEndFlush) {
                flushed = true;
                first = samples.size();
            } else if (e.kind == korvan::testing::SinkEvent::kSample && flushed) {
                first = e.sample;
                flushed = false;
            }
        }
        std::vector<std::string> md5s;
        for (size_t i = first; i < samples.size(); ++i) {
            EXPECT_EQ(samples[i].data.size(), kQcifYv12);
            md5s.push_back(e2e::Md5(e2e::ShownBytes(layout, samples[i].data.data())));
        }
        return md5s;
    }

    // Members are destroyed in reverse order, so the module declared first outlives the interface
    // pointers below it.
    e2e::RegisteredModule m_module;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    // Each of these raw pointers stands for one reference, taken in Build and released in
    // TearDown.
    CTestSource* m_source = nullptr;
    CTestSink* m_sink = nullptr;
};

TEST_F(StreamEventsTest, AFrameDurationGivesARunningClockFromTheFirstInputTime) {
    Build(AnnexBType(kFrame));
    std::vector<SourceStep> script;
    const std::vector<AccessUnit> units = AccessUnits("high_qcif.264");
    for (size_t k = 0; k < units.size(); ++k) // input times that a running clock ignores
        script.push_back(SourceStep::Sample(units[k].bytes, 1000000 + 333333 * k,
                                            1000000 + 333333 * (k + 1), units[k].idr));
    ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
    const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 10u);
    for (size_t k = 0; k < samples.size(); ++k) {
        // The clock takes only its start from the input and then steps by the frame duration. The
        // fourth picture came in at 1999999 but must go out at 1000000 + 3 * 400000 = 2200000.
        EXPECT_EQ(samples[k].start, static_cast<REFERENCE_TIME>(1000000 + kFrame * k)) << k;
        EXPECT_EQ(samples[k].stop, static_cast<REFERENCE_TIME>(1000000 + kFrame * (k + 1))) << k;
        // Media times number the pictures from 1, not from 0.
        EXPECT_EQ(samples[k].mediaStart, static_cast<LONGLONG>(k + 1));
        EXPECT_TRUE(samples[k].syncPoint);
        // Only the first picture after the start is a discontinuity; a flag on a later one would
        // mean that the decoder had restarted.
        EXPECT_EQ(samples[k].discontinuity, k == 0);
    }
    EXPECT_EQ(PictureMd5s(), e2e::ReferenceMd5s("high_qcif.264"));
}

TEST_F(StreamEventsTest, WithoutAFrameDurationPicturesTakeTheInputTimesInArrivalOrder) {
    // With no duration in the type there is no step for a running clock, so the input times are
    // all the decoder has.
    Build(AnnexBType(0));
    std::vector<SourceStep> script;
    const std::vector<AccessUnit> units = AccessUnits("bframes_qcif.264");
    for (size_t k = 0; k < units.size(); ++k)
        script.push_back(
            SourceStep::Sample(units[k].bytes, 500000 * k + 7, 500000 * k + 500007, units[k].idr));
    ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
    const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), units.size());
    for (size_t k = 0; k < samples.size(); ++k) {
        // Units arrive in decoding order and pictures leave in display order, so with B pictures a
        // picture need not carry the time of its own unit: the k-th one out takes the k-th time
        // in. The odd 7 makes times that were merely counted up from 0 fail.
        EXPECT_EQ(samples[k].start, static_cast<REFERENCE_TIME>(500000 * k + 7)) << k;
        EXPECT_EQ(samples[k].stop, static_cast<REFERENCE_TIME>(500000 * k + 500007)) << k;
    }
    EXPECT_EQ(PictureMd5s(), e2e::ReferenceMd5s("bframes_qcif.264"));
}

TEST_F(StreamEventsTest, SeekingFlushesAndDecodesOnFromTheNewSegment) {
    Build(AnnexBType());
    const std::vector<AccessUnit> units = AccessUnits("second_idr_qcif.264");
    ASSERT_EQ(units.size(), 8u);
    // The seek below depends on this: decoding can restart at unit 4 only if it is an IDR picture.
    ASSERT_TRUE(units[4].idr);
    std::vector<SourceStep> script;
    for (int k = 0; k < 6; ++k)
        script.push_back(Unit(units[k].bytes, k, units[k].idr));
    // Back to the second IDR, whose parameter sets only the first access unit carried.
    script.push_back(SourceStep::Flush());
    // The segment begins at the fifth picture's place, 1600000, while the samples after it are
    // timed from its start. That is why they are sent with k - 4.
    script.push_back(SourceStep::NewSegment(4 * kFrame, 8 * kFrame));
    for (int k = 4; k < 8; ++k)
        script.push_back(Unit(units[k].bytes, k - 4, units[k].idr));
    ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);

    const std::vector<std::string> reference = e2e::ReferenceMd5s("second_idr_qcif.264");
    const std::vector<std::string> afterSeek = PictureMd5s(true);
    EXPECT_EQ(afterSeek, std::vector<std::string>(reference.begin() + 4, reference.end()));
    const std::vector<std::string> all = PictureMd5s();
    const size_t beforeSeek = all.size() - afterSeek.size();
    // The flush throws away what the decoder still held, so how many of the six pictures got out
    // is not fixed. Those that did must be the first ones, in order and without a gap.
    EXPECT_LE(beforeSeek, 6u);
    EXPECT_TRUE(std::equal(all.begin(), all.begin() + beforeSeek, reference.begin()));
    // Times start again at 0 with the new segment.
    const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
    // Index beforeSeek is the first sample after the flush. Units 4 to 7 take slots 0 to 3, so the
    // last one starts at 1200000.
    EXPECT_EQ(samples[beforeSeek].start, 0);
    EXPECT_EQ(samples.back().start, 3 * kFrame);
}

TEST_F(StreamEventsTest, AMediaTypeThatChangesInsideTheStreamKeepsDecoding) {
    Build(AnnexBType());
    const std::vector<AccessUnit> units = AccessUnits("second_idr_qcif.264");
    std::vector<SourceStep> script;
    for (int k = 0; k < 4; ++k)
        script.push_back(Unit(units[k].bytes, k, units[k].idr));
    // From the second IDR on, the splitter delivers length-prefixed units under avc1.
    for (int k = 4; k < 8; ++k) {
        // The four-byte length fields must match what Avc1Type declares. Times run on with k, as
        // there is neither a flush nor a new segment here.
        SourceStep step = Unit(decoder_test::LengthPrefixed(units[k].units, 4), k, units[k].idr);
        // The type goes with the first sample it applies to and holds for those after it. Its
        // parameter sets come from unit 0, since unit 4 brings none.
        if (k == 4)
            step.mediaType = Avc1Type(units[0]);
        script.push_back(step);
    }
    ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
    const std::vector<std::string> reference = e2e::ReferenceMd5s("second_idr_qcif.264");
    const std::vector<std::string> md5s = PictureMd5s();
    // Guards the unsigned subtraction below, which would wrap with fewer than four pictures.
    ASSERT_GE(md5s.size(), 4u);
    // Pictures still in the decoder when the type changed are gone with it; the rest arrive.
    const size_t before = md5s.size() - 4;
    EXPECT_TRUE(std::equal(md5s.begin(), md5s.begin() + before, reference.begin()));
    EXPECT_EQ(std::vector<std::string>(md5s.begin() + before, md5s.end()),
              std::vector<std::string>(reference.begin() + 4, reference.end()));
}

// Two streams one after the other, each sending its parameter sets once: the second stream's
// IDRs must get its own sets, not the first stream's. Pictures of another size than the
// connection's arrive cut (or padded) to it, as ffmpeg's cropped to it.
TEST_F(StreamEventsTest, ParameterSetsSentOnceForEachOfTwoStreamsDecodeAsFfmpeg) {
    for (const char* fixture : {"baseline_then_high_qcif.264", "qcif_then_cif.264"}) {
        SCOPED_TRACE(fixture);
        // SetUp does not build a graph, so on the first pass this finds nothing to release; on the
        // second it takes down the graph of the first fixture.
        TearDown();
        m_source = nullptr;
        m_sink = nullptr;
        const std::vector<AccessUnit> units = AccessUnits(fixture);
        size_t largest = 0;
        for (const AccessUnit& unit : units)
            largest = std::max(largest, unit.bytes.size());
        // The source's buffers are sized by the largest unit of the whole fixture, so the second
        // stream's units fit although the connection is made for QCIF.
        Build(AnnexBType(), largest);
        std::vector<SourceStep> script;
        for (size_t k = 0; k < units.size(); ++k)
            script.push_back(Unit(units[k].bytes, static_cast<int>(k), units[k].idr));
        ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
        EXPECT_EQ(PictureMd5s(), e2e::ReferenceMd5s(fixture));
    }
}

// The access units of bframes_qcif.264 from time 0 on, the first two (the IDR picture and the P
// picture behind it) preroll when asked: the samples a stream copy into MP4 makes of it.
std::vector<SourceStep> BFrameUnits(bool firstTwoPreroll) {
    const std::vector<AccessUnit> units = AccessUnits("bframes_qcif.264");
    std::vector<SourceStep> steps;
    for (size_t k = 0; k < units.size(); ++k) {
        SourceStep step = Unit(units[k].bytes, static_cast<int>(k), units[k].idr);
        step.preroll = firstTwoPreroll && k < 2;
        steps.push_back(step);
    }
    return steps;
}

// The pictures left out are those of the preroll samples, which with B pictures are not the
// first ones shown, after a flush and at a new segment as at the start: pictures of the
// segment before, which the decoder gives out only while it decodes the next one's preroll
// samples, are shown.
TEST_F(StreamEventsTest, PicturesOfPrerollSamplesAreLeftOutAcrossFlushesAndSegments) {
    const std::vector<std::string> all = e2e::ReferenceMd5s("bframes_qcif.264");
    const std::vector<std::string> copied = e2e::ReferenceMd5s("bframes_copy_qcif.mp4");
    ASSERT_EQ(copied.size(), 10u);
    for (const bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flush" : "new segment");
        TearDown();
        m_source = nullptr;
        m_sink = nullptr;
        Build(AnnexBType());
        std::vector<SourceStep> script = BFrameUnits(false);
        if (flush) {
            script.resize(6);
            script.push_back(SourceStep::Flush());
        }
        script.push_back(SourceStep::NewSegment(0, 12 * kFrame));
        for (const SourceStep& step : BFrameUnits(true))
            script.push_back(step);
        ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
        if (flush) {
            EXPECT_EQ(PictureMd5s(true), copied);
        } else {
            std::vector<std::string> expected = all;
            expected.insert(expected.end(), copied.begin(), copied.end());
            EXPECT_EQ(PictureMd5s(), expected);
        }
    }
}

// A stream that brings neither an IDR picture nor a recovery point (none of its samples is a
// sync point) starts at its first I picture, as ffmpeg does, in start-code and in
// length-prefixed form, and so it does again after a seek back to its start.
TEST_F(StreamEventsTest, AStreamWithoutSyncPointsStartsAtItsFirstIPicture) {
    const std::vector<AccessUnit> units = AccessUnits("i_picture_cut_qcif.264");
    ASSERT_EQ(units.size(), 20u);
    const std::vector<std::string> reference = e2e::ReferenceMd5s("i_picture_cut_qcif.264");
    for (const bool lengthPrefixed : {false, true}) {
        SCOPED_TRACE(lengthPrefixed ? "length-prefixed" : "start codes");
        TearDown();
        m_source = nullptr;
        m_sink = nullptr;
        Build(lengthPrefixed ? Avc1Type(units[3], true) : AnnexBType());
        std::vector<SourceStep> script;
        for (const size_t count : {size_t{12}, units.size()}) {
            if (count == units.size()) {
                script.push_back(SourceStep::Flush());
                script.push_back(SourceStep::NewSegment(0, 20 * kFrame));
            }
            for (size_t k = 0; k < count; ++k)
                script.push_back(Unit(lengthPrefixed
                                          ? decoder_test::LengthPrefixed(units[k].units, 4)
                                          : units[k].bytes,
                                      static_cast<int>(k), false));
        }
        ASSERT_EQ(Play(std::move(script)), EC_COMPLETE);
        EXPECT_EQ(PictureMd5s(true), reference);
        const std::vector<std::string> all = PictureMd5s();
        ASSERT_GT(all.size(), reference.size());
        const size_t beforeSeek = all.size() - reference.size();
        EXPECT_GE(beforeSeek, 1u);
        EXPECT_TRUE(std::equal(all.begin(), all.begin() + beforeSeek, reference.begin()));
    }
}

// The connected output type of the decoder in a VIDEOINFOHEADER instead of its
// VIDEOINFOHEADER2: the same pictures in another format block, as a renderer may ask for.
CMediaType WithVideoInfoHeader(const AM_MEDIA_TYPE& connected) {
    // An EXPECT, because a fatal assertion cannot be used in a function that returns a value.
    EXPECT_TRUE(IsEqualGUID(connected.formattype, FORMAT_VideoInfo2));
    const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(connected.pbFormat);
    // Zeroed first, so the bit rate fields stay 0. The interlace flags and aspect ratio of the
    // larger header have no place here and are dropped.
    VIDEOINFOHEADER vih{};
    vih.rcSource = vih2->rcSource;
    vih.rcTarget = vih2->rcTarget;
    vih.AvgTimePerFrame = vih2->AvgTimePerFrame;
    vih.bmiHeader = vih2->bmiHeader;
    CMediaType type(&connected.majortype);
    type.SetSubtype(&connected.subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    // SetFormat copies the block, so the local header may go out of scope and the caller may free
    // the connected type.
    type.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    type.SetSampleSize(connected.lSampleSize);
    return type;
}

// Downstream asks for another output format before the fifth access unit of high_qcif.264,
// when the decoder holds parameter sets, references and pictures in flight.
class FormatChangeTest : public StreamEventsTest {
protected:
    void PlayWithAChangeBeforeTheFifthUnit(REFERENCE_TIME frameDuration) {
        Build(AnnexBType(frameDuration));
        const std::vector<AccessUnit> units = AccessUnits("high_qcif.264");
        ASSERT_EQ(units.size(), 10u);
        std::vector<SourceStep> script;
        for (size_t k = 0; k < units.size(); ++k) {
            // Holds the source after exactly four units, which gives the test a fixed point at
            // which to ask for the new format.
            if (k == 4)
                script.push_back(SourceStep::WaitForGo());
            script.push_back(SourceStep::Sample(units[k].bytes, 1000000 + 500000 * k,
                                                1000000 + 500000 * (k + 1), units[k].idr));
        }
        script.push_back(SourceStep::EndOfStream());
        m_source->SetScript(std::move(script));
        ASSERT_EQ(m_control->Run(), S_OK);
        // Polls for about three seconds at least; the assertion after the loop tells a timeout
        // from success.
        for (int wait = 0; m_source->SamplesAccepted() < 4 && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(m_source->SamplesAccepted(), 4);
        AM_MEDIA_TYPE connected{};
        ASSERT_EQ(m_sink->InputPin()->ConnectionMediaType(&connected), S_OK);
        m_changed = WithVideoInfoHeader(connected);
        FreeMediaType(connected);
        // The request travels on the next buffer the decoder gets from the sink's allocator. It
        // must be in place before Go, or the fifth unit could be decoded into a buffer that still
        // has the old type.
        m_sink->Allocator()->AttachTypeToNextBuffer(m_changed);
        m_source->Go();
        LONG code = 0;
        ASSERT_EQ(m_events->WaitForCompletion(30000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
    }
    // The type the decoder's output pin is connected with now.
    CMediaType OutputType() {
        CMediaType type;
        IPin* decoderOut = nullptr;
        // ConnectedTo hands out a reference, which is released below; left held, it would keep the
        // decoder alive past the graph.
        EXPECT_EQ(m_sink->InputPin()->ConnectedTo(&decoderOut), S_OK);
        if (decoderOut) {
            EXPECT_EQ(decoderOut->ConnectionMediaType(&type), S_OK);
            decoderOut->Release();
        }
        return type;
    }
    CMediaType m_changed;
};

TEST_F(FormatChangeTest, AnOutputFormatChangeLosesNoPictureAndKeepsTheRunningClock) {
    PlayWithAChangeBeforeTheFifthUnit(kFrame);
    EXPECT_TRUE(OutputType() == m_changed);
    EXPECT_EQ(PictureMd5s(), e2e::ReferenceMd5s("high_qcif.264"));
    const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 10u);
    for (size_t k = 0; k < samples.size(); ++k) {
        // The fifth picture must start at 1000000 + 4 * 400000 = 2600000. A clock started again
        // from that unit's input time would give 3000000.
        EXPECT_EQ(samples[k].start, static_cast<REFERENCE_TIME>(1000000 + kFrame * k)) << k;
        EXPECT_EQ(samples[k].mediaStart, static_cast<LONGLONG>(k + 1)) << k;
        EXPECT_EQ(samples[k].discontinuity, k == 0) << k;
    }
}

TEST_F(FormatChangeTest, AnOutputFormatChangeKeepsTheQueuedInputTimes) {
    PlayWithAChangeBeforeTheFifthUnit(0);
    EXPECT_EQ(PictureMd5s(), e2e::ReferenceMd5s("high_qcif.264"));
    const std::vector<korvan::testing::ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 10u);
    for (size_t k = 0; k < samples.size(); ++k) {
        // The times of units that were still in the decoder at the change must survive it: picture
        // 4 runs from 3000000 to 3500000. A lost or repeated time would shift every later picture.
        EXPECT_EQ(samples[k].start, static_cast<REFERENCE_TIME>(1000000 + 500000 * k)) << k;
        EXPECT_EQ(samples[k].stop, static_cast<REFERENCE_TIME>(1500000 + 500000 * k)) << k;
    }
}

// Damage of every kind: flipped bytes, access units cut short or dropped, noise.
std::vector<SourceStep> DamagedStream(unsigned seed) {
    // The generator's sequence is fixed by the standard, so a seed that fails gives the same
    // damage again.
    std::mt19937 rng(seed);
    std::vector<SourceStep> script;
    const std::vector<AccessUnit> units = AccessUnits("bframes_qcif.264");
    for (size_t k = 0; k < units.size(); ++k) {
        Bytes bytes = units[k].bytes;
        switch (rng() % 4) {
        case 0:
            // The first four bytes are spared. The XOR value is 1 to 255, never 0, so each step
            // really changes a byte, though two steps may hit the same one.
            for (int flips = 0; flips < 8; ++flips)
                bytes[4 + rng() % (bytes.size() - 4)] ^= static_cast<BYTE>(1 + rng() % 255);
            break;
        case 1:
            // Keeps between one byte and the whole unit, never none.
            bytes.resize(1 + rng() % bytes.size());
            break;
        case 2:
            // The first unit is never dropped, though it can be flipped or cut like the others.
            // Later units keep their own slot k, so a dropped one leaves a gap in the times.
            if (k > 0)
                continue; // lost
            break;
        default:
            break;
        }
        script.push_back(Unit(bytes, static_cast<int>(k), units[k].idr));
    }
    Bytes noise(3000);
    for (BYTE& b : noise)
        b = static_cast<BYTE>(rng());
    // The noise is marked as a sync point and takes the slot after the last unit, so it is the
    // last thing the decoder gets before the end of stream.
    script.push_back(Unit(noise, static_cast<int>(units.size()), true));
    return script;
}

TEST_F(StreamEventsTest, DamagedStreamsEndWithAnErrorOrWithWholePictures) {
    av_log_set_level(AV_LOG_QUIET); // libavcodec in the module reports every damaged unit
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        TearDown();
        m_source = nullptr;
        m_sink = nullptr;
        Build(AnnexBType());
        const LONG code = Play(DamagedStream(seed));
        // Either ending will do, but 0 (nothing within 30 seconds) and -1 (the graph did not run)
        // fail, so a hang is caught too.
        EXPECT_TRUE(code == EC_COMPLETE || code == EC_ERRORABORT) << code;
        for (const korvan::testing::ReceivedSample& sample : m_sink->Samples())
            EXPECT_EQ(sample.data.size(), kQcifYv12);
    }
}

} // namespace
