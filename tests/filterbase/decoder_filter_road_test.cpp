// The decoder filter's sample road in real graphs: time stamps and media times of delivered
// pictures, the wait for a sync point, the flags of each buffer request, in-stream and
// downstream format changes, allocator recovery, drops, end of stream and stream errors.
#include "decoder_graph_fixture.h"

#include <vector>

namespace {

using namespace korvan::testing;

// Runs scripted samples through a graph of test source, decoder filter and recording sink, and
// checks what sink, codec and graph events report. A test chooses the codec's timing mode, then
// either calls Play for a whole script or, when it must act in between, connects, sets the script
// and runs the graph itself. Pictures(n, v) makes the codec deliver n pictures filled with v, v +
// 1 and so on, so a picture's bytes tell where it came from. Times count 100 ns units: 400000 is
// one picture at 25 per second.
std::vector<BYTE> Filled(const CMediaType& type, BYTE value) {
    // The cast needs a type whose format block starts with a VIDEOINFOHEADER. All planes get the
    // same value, so one byte describes the whole picture.
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    return std::vector<BYTE>(vih->bmiHeader.biSizeImage, value);
}

class DecoderRoadTest : public DecoderGraphTest {
protected:
    void ExpectTimingKeptAcrossAFormatChange(LONG mode);
};

TEST_F(DecoderRoadTest, PicturesGetTheFiltersOwnTimesMediaTimesAndFlags) {
    Codec().SetTimingMode(1);
    // The three samples carry four pictures, the middle one two. The input gaps of 4000000 must
    // not show in the output, where the clock moves by 400000 for each picture.
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 10), 1000000, 1000100),
                    SourceStep::Sample(Pictures(2, 20), 5000000, 5000100, false),
                    SourceStep::Sample(Pictures(1, 30), 9000000, 9000100)}),
              EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 4u);
    // A running clock from the first input start, one frame duration per picture.
    const REFERENCE_TIME starts[] = {1000000, 1400000, 1800000, 2200000};
    const BYTE values[] = {10, 20, 21, 30};
    const CMediaType yv12 = Yv12Type(32, 16);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(samples[i].timeResult, S_OK);
        EXPECT_EQ(samples[i].start, starts[i]);
        EXPECT_EQ(samples[i].stop, starts[i] + 400000);
        EXPECT_EQ(samples[i].mediaTimeResult, S_OK);
        // Media times count pictures and not time: picture i spans i + 1 to i + 2, so the first
        // runs from 1 to 2.
        EXPECT_EQ(samples[i].mediaStart, static_cast<LONGLONG>(i + 1));
        EXPECT_EQ(samples[i].mediaStop, static_cast<LONGLONG>(i + 2));
        // Output pictures are all marked as sync points, also the two from the input sample that
        // was none.
        EXPECT_TRUE(samples[i].syncPoint);
        EXPECT_FALSE(samples[i].preroll);
        EXPECT_EQ(samples[i].discontinuity, i == 0);
        EXPECT_EQ(samples[i].data, Filled(yv12, values[i]));
    }
    EXPECT_EQ(m_filter->GetTiming().GetMode(), 1);
}

TEST_F(DecoderRoadTest, InputTimesAreUsedInArrivalOrderInTheirOwnMode) {
    Codec().SetTimingMode(3);
    // The third start, 300, lies before the second, 500. Mode 3 hands the times out as they came,
    // so the output steps back as well; sorting would give 100, 300, 500.
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 100, 500),
                    SourceStep::Sample(Pictures(1, 2), 500, 900),
                    SourceStep::Sample(Pictures(1, 3), 300, 700)}),
              EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].start, 100);
    EXPECT_EQ(samples[1].start, 500);
    EXPECT_EQ(samples[2].start, 300);
    EXPECT_EQ(samples[2].stop, 700);
}

TEST_F(DecoderRoadTest, InputBeforeTheFirstSyncPointIsSkipped) {
    Codec().SetTimingMode(1);
    // Tag 3 is the first sync point, so tags 1 and 2 are dropped. Tag 4 is no sync point but is
    // decoded, because the wait is already over.
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100, false),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 3), 800000, 800100, true),
                    SourceStep::Sample(Pictures(1, 4), 1200000, 1200100, false)}),
              EC_COMPLETE);
    // Skipped samples are accepted upstream and produce no picture and no time.
    EXPECT_EQ(m_source->SamplesAccepted(), 4);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({3, 4}));
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    // The clock begins at the first decoded sample, 800000, and not at the first one received, 0.
    EXPECT_EQ(samples[0].start, 800000);
    EXPECT_EQ(samples[0].mediaStart, 1);
    EXPECT_TRUE(samples[0].discontinuity);
}

TEST_F(DecoderRoadTest, AStreamThatStartsWithASyncPointLosesNothing) {
    Codec().SetTimingMode(1);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100, true),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 3), 800000, 800100, false)}),
              EC_COMPLETE);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({1, 2, 3}));
    EXPECT_EQ(m_sink->Samples().size(), 3u);
}

TEST_F(DecoderRoadTest, BufferRequestsCarryTheSyncAndSkipFlags) {
    Codec().SetTimingMode(1);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(2, 1), 0, 100, true),
                    SourceStep::Sample(Pictures(2, 3), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 5), 800000, 800100, true)},
                   true),
              EC_COMPLETE);
    // One request for the probe and one for each of the five pictures make six entries. The skip
    // flag stays only until the first picture has been stamped. Among the pictures, the not-sync
    // flag is missing only on the first one of a sync sample.
    const DWORD skip = AM_GBF_PREVFRAMESKIPPED;
    const DWORD notSync = AM_GBF_NOTASYNCPOINT;
    const std::vector<DWORD> expected = {
        AM_GBF_NODDSURFACELOCK | skip, // the probe before the first sample
        skip,                          // first picture of a sync sample, nothing stamped yet
        notSync,                       // the second picture of that sample
        notSync,                       // pictures of a sample that is no sync point
        notSync,
        0, // first picture of the next sync sample
    };
    EXPECT_EQ(m_recorder->Flags(), expected);
    EXPECT_EQ(m_sink->Samples().size(), 5u);
}

TEST_F(DecoderRoadTest, EndOfStreamDrainsTheCodecThenGoesDownstream) {
    Codec().SetTimingMode(1);
    // The codec gives out two more pictures when the stream ends, so one input sample leads to
    // three pictures and, with the probe, four buffer requests.
    Codec().m_heldAtEnd = 2;
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100)}, true), EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[1].data[0], 0xE0);
    // Drained pictures use the same clock as the others: 0 + 2 * 400000 = 800000, with media time
    // 3.
    EXPECT_EQ(samples[2].start, 800000);
    EXPECT_EQ(samples[2].mediaStart, 3);
    const std::vector<DWORD> flags = m_recorder->Flags();
    ASSERT_EQ(flags.size(), 4u);
    EXPECT_EQ(flags[2], static_cast<DWORD>(AM_GBF_NOTASYNCPOINT));
    EXPECT_EQ(Codec().m_endOfStreams, 1);
    const std::vector<SinkEvent> events = m_sink->Events();
    // The end must be the last event: sent before draining, it would leave the two held pictures
    // behind it.
    EXPECT_EQ(events.back().kind, SinkEvent::kEndOfStream);
}

TEST_F(DecoderRoadTest, PrerollAndUntimedInputDropALaterPicture) {
    Codec().SetTimingMode(1);
    SourceStep preroll = SourceStep::Sample(Pictures(1, 2), 400000, 400100);
    preroll.preroll = true;
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100), preroll,
                    SourceStep::UntimedSample(Pictures(1, 3)),
                    SourceStep::Sample(Pictures(1, 4), 1200000, 1200100)}),
              EC_COMPLETE);
    // Each of the two samples raised the drop count; the next two pictures were discarded.
    EXPECT_EQ(Codec().m_dropped, 2);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].data[0], 1);
    EXPECT_EQ(samples[1].data[0], 4);
    // Discarded pictures do not move the clock: tag 4 gets the second slot, 400000, although its
    // sample came in with 1200000.
    EXPECT_EQ(samples[1].start, 400000);
}

TEST_F(DecoderRoadTest, ATypeArrivingWithASampleRestartsStreamingInIt) {
    Codec().SetTimingMode(1);
    SourceStep changed = SourceStep::Sample(Pictures(1, 2), 400000, 400100, false);
    changed.mediaType = TestInputType(64, 32, 200000);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100), changed,
                    SourceStep::Sample(Pictures(1, 3), 600000, 600100, false)}),
              EC_COMPLETE);
    const std::vector<CMediaType> inputs = Codec().InputTypes();
    ASSERT_EQ(inputs.size(), 2u);
    EXPECT_TRUE(inputs[1] == TestInputType(64, 32, 200000));
    // Run started the codec once, and the new type stopped and started it again. The graph has not
    // been stopped when this is read, so its own final stop is not counted.
    EXPECT_EQ(Codec().m_starts, 2);
    EXPECT_EQ(Codec().m_stops, 1);
    // The restart began the timing again: a new clock from the sample's start with the new
    // frame duration, media times from 1, a discontinuity; and a sample that is no sync point
    // after the restart waited for one.
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({1}));
    EXPECT_EQ(m_filter->GetTiming().GetFrameDuration(), 200000);
}

TEST_F(DecoderRoadTest, ATypeArrivingWithASyncSampleRestartsTheTiming) {
    Codec().SetTimingMode(1);
    SourceStep changed = SourceStep::Sample(Pictures(1, 2), 4000000, 4000100, true);
    changed.mediaType = TestInputType(32, 16, 200000);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100), changed,
                    SourceStep::Sample(Pictures(1, 3), 4200000, 4200100, false)}),
              EC_COMPLETE);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    // The clock restarts at the sample's own start and takes the new duration: 4000000 + 200000 =
    // 4200000, which is also where the third picture starts.
    EXPECT_EQ(samples[1].start, 4000000);
    EXPECT_EQ(samples[1].stop, 4200000);
    EXPECT_EQ(samples[1].mediaStart, 1);
    EXPECT_TRUE(samples[1].discontinuity);
    EXPECT_EQ(samples[2].start, 4200000);
    EXPECT_FALSE(samples[2].discontinuity);
}

TEST_F(DecoderRoadTest, DownstreamFormatChangeSetsTheOutputAndSkipsTheSyncWait) {
    Codec().SetTimingMode(1);
    Connect();
    const CMediaType larger = Yv12Type(64, 32);
    // Attached before Run, so that the first request, the probe, is the one that meets the type.
    m_sink->Allocator()->AttachTypeToNextBuffer(larger);
    // Neither sample is a sync point. Without the format change both would be skipped, as in
    // InputBeforeTheFirstSyncPointIsSkipped.
    m_source->SetScript({SourceStep::Sample(Pictures(1, 1), 0, 100, false),
                         SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                         SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The probe met the new type: the output took it without a restart of streaming, and the
    // first sample, no sync point, was decoded all the same.
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == larger);
    EXPECT_TRUE(Codec().OutputType() == larger);
    EXPECT_EQ(Codec().m_stops, 0);
    EXPECT_EQ(Codec().m_starts, 1);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({1, 2}));
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[0].data, Filled(larger, 1));
}

// A change in the middle of the stream, met after the current sample was timed: its picture and
// the later ones keep the times they would have had, from the running clock (mode 1) or the
// queued input times (mode 3).
void DecoderRoadTest::ExpectTimingKeptAcrossAFormatChange(LONG mode) {
    Codec().SetTimingMode(mode);
    Connect();
    // The samples follow each other without gaps, and each lasts 400000, one picture. Both timing
    // modes must therefore give the same times, and one set of checks serves both.
    m_source->SetScript(
        {SourceStep::Sample(Pictures(1, 1), 1000000, 1400000), SourceStep::WaitForGo(),
         SourceStep::Sample(Pictures(1, 2), 1400000, 1800000, false),
         SourceStep::Sample(Pictures(1, 3), 1800000, 2200000, false), SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Run(), S_OK);
    // The source holds after the first sample. Waiting for that picture at the sink puts its
    // buffer request in the past, so the type attached next, before the source goes on, can only
    // meet a later one.
    ASSERT_TRUE(m_sink->WaitForSamples(1, 5000));
    const CMediaType larger = Yv12Type(64, 32);
    m_sink->Allocator()->AttachTypeToNextBuffer(larger);
    m_source->Go();
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == larger);
    EXPECT_EQ(Codec().m_starts, 1); // the run's own start only
    EXPECT_EQ(Codec().m_stops, 0);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 3u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        // For i = 2 this gives 1800000 to 2200000. A restart of the timing would also number media
        // times from 1 again and mark a discontinuity.
        EXPECT_EQ(samples[i].start, static_cast<REFERENCE_TIME>(1000000 + 400000 * i));
        EXPECT_EQ(samples[i].stop, static_cast<REFERENCE_TIME>(1400000 + 400000 * i));
        EXPECT_EQ(samples[i].mediaStart, static_cast<LONGLONG>(i + 1));
        EXPECT_EQ(samples[i].discontinuity, i == 0);
    }
    EXPECT_EQ(samples[1].data, Filled(larger, 2));
    EXPECT_EQ(samples[2].data, Filled(larger, 3));
}

TEST_F(DecoderRoadTest, ADownstreamFormatChangeInTheStreamKeepsTheRunningClock) {
    ExpectTimingKeptAcrossAFormatChange(1);
}

TEST_F(DecoderRoadTest, ADownstreamFormatChangeInTheStreamKeepsTheQueuedInputTimes) {
    ExpectTimingKeptAcrossAFormatChange(3);
}

TEST_F(DecoderRoadTest, AnUnusableOrUnchangedDownstreamTypeIsIgnored) {
    // The 4x4 type is refused, and the 32x16 one is what the output already uses. Neither may
    // alter the output type.
    for (const CMediaType& type : {Yv12Type(4, 4), Yv12Type(32, 16)}) {
        SCOPED_TRACE(reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat)->bmiHeader.biWidth);
        m_sink->Allocator()->AttachTypeToNextBuffer(type);
        Codec().SetTimingMode(1);
        if (!m_filter->InputPin()->IsConnected())
            Connect();
        m_source->SetScript(
            {SourceStep::Sample(Pictures(1, 1), 0, 100), SourceStep::EndOfStream()});
        ASSERT_EQ(m_control->Run(), S_OK);
        LONG code = 0;
        ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
        EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == Yv12Type(32, 16));
        // Stopping ends the round, so the next Run starts the codec anew and the count reaches 2.
        ASSERT_EQ(m_control->Stop(), S_OK);
    }
    EXPECT_EQ(Codec().m_starts, 2); // once per run, never for a format change
}

TEST_F(DecoderRoadTest, AnAllocatorWhoseSizeIsNotSetIsRecovered) {
    Codec().SetTimingMode(1);
    Connect();
    // Paused, the allocator is committed; then it loses its properties before any sample.
    m_source->SetScript({SourceStep::WaitForGo(), SourceStep::Sample(Pictures(1, 1), 0, 100),
                         SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Pause(), S_OK);
    // Read after connecting and pausing, so calls made by the negotiation are in the baseline and
    // the check below sees only the one made by the recovery.
    const int calls = m_sink->Allocator()->SetPropertiesCalls();
    m_sink->Allocator()->ForgetProperties();
    ASSERT_EQ(m_control->Run(), S_OK);
    m_source->Go();
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_EQ(m_sink->Allocator()->SetPropertiesCalls(), calls + 1);
    ALLOCATOR_PROPERTIES props{};
    ASSERT_EQ(m_sink->Allocator()->GetProperties(&props), S_OK);
    EXPECT_EQ(props.cbBuffer, m_filter->GetRequestedAllocatorProperties().cbBuffer);
    EXPECT_EQ(m_sink->Samples().size(), 1u);
}

TEST_F(DecoderRoadTest, TheSampleAfterARecoveryStillFollowsADownstreamFormat) {
    Codec().SetTimingMode(1);
    Connect();
    m_source->SetScript({SourceStep::WaitForGo(), SourceStep::Sample(Pictures(1, 1), 0, 100),
                         SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Pause(), S_OK);
    // The lost size and the attached type are both in place before the first sample. Repairing the
    // allocator must not lose the type, or the picture would arrive in the old 32x16 format.
    m_sink->Allocator()->ForgetProperties();
    const CMediaType larger = Yv12Type(64, 32);
    m_sink->Allocator()->AttachTypeToNextBuffer(larger);
    ASSERT_EQ(m_control->Run(), S_OK);
    m_source->Go();
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_TRUE(m_filter->OutputPin()->CurrentMediaType() == larger);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].data, Filled(larger, 1));
}

TEST_F(DecoderRoadTest, AnUncommittedAllocatorDropsThePictureWithoutAnError) {
    Codec().SetTimingMode(1);
    Connect();
    // The probe and the first picture find the allocator decommitted.
    m_sink->Allocator()->FailGetBuffer(2, VFW_E_NOT_COMMITTED);
    m_source->SetScript({SourceStep::Sample(Pictures(1, 1), 0, 100),
                         SourceStep::Sample(Pictures(1, 2), 400000, 400100),
                         SourceStep::EndOfStream()});
    ASSERT_EQ(m_control->Run(), S_OK);
    LONG code = 0;
    ASSERT_EQ(m_events->WaitForCompletion(5000, &code), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    // The codec learns of the picture's missing buffer but not of the probe's, hence 1 and not 2.
    EXPECT_EQ(Codec().m_noBuffer, 1);
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].data[0], 2);
    // The lost picture took no slot on the clock, or this would be 400000.
    EXPECT_EQ(samples[0].start, 0); // the first picture stamped
}

TEST_F(DecoderRoadTest, ADecodingErrorAbortsTheStreamAndEndsItDownstream) {
    Codec().SetTimingMode(1);
    Connect();
    m_source->SetScript({SourceStep::Sample(Pictures(1, 1), 0, 100),
                         SourceStep::Sample(Pictures(kFailDecoding, 2), 400000, 400100),
                         SourceStep::Sample(Pictures(1, 3), 800000, 800100)});
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(m_source->WaitUntilDone(5000));
    // The decoding error travels three ways: back to the source as the result of its delivery, to
    // the graph as EC_ERRORABORT with the code in its parameter, and to the sink as an end of
    // stream.
    EXPECT_EQ(m_source->LastError(), E_FAIL);
    LONG_PTR param = 0;
    EXPECT_TRUE(FindEvent(EC_ERRORABORT, &param));
    EXPECT_EQ(static_cast<HRESULT>(param), E_FAIL);
    EXPECT_TRUE(m_sink->WaitForEndOfStream(1000));
    EXPECT_EQ(m_sink->Samples().size(), 1u);
}

TEST_F(DecoderRoadTest, ANewSegmentRestartsTheClockAndTheSyncWait) {
    Codec().SetTimingMode(1);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 1000000, 1000100),
                    SourceStep::NewSegment(0, 10000000),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 3), 800000, 800100, true)}),
              EC_COMPLETE);
    EXPECT_EQ(Codec().m_newSegments, 1);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({1, 3}));
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 2u);
    // Timed from 0 after the segment, the clock having started before it.
    EXPECT_EQ(samples[1].start, 0);
    EXPECT_EQ(samples[1].mediaStart, 1);
    // A new segment restarts clock and media times but, unlike a restart of streaming, marks no
    // discontinuity.
    EXPECT_FALSE(samples[1].discontinuity);
}

// Where decoding can start is the codec's to say: a sample that is no sync point ends the wait
// when the codec can start at it, after a start and after a new segment alike.
TEST_F(DecoderRoadTest, TheCodecSaysWhereDecodingCanStart) {
    Codec().SetTimingMode(1);
    // No sample in this script is a sync point, so the codec's answer for tag 2 alone ends the
    // wait, once in each segment. Tags 1 and 4 come before it and are skipped; 3 and 5 follow it
    // and are decoded.
    Codec().m_startTag = 2;
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100, false),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 3), 800000, 800100, false),
                    SourceStep::NewSegment(0, 10000000),
                    SourceStep::Sample(Pictures(1, 4), 0, 100, false),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100, false),
                    SourceStep::Sample(Pictures(1, 5), 800000, 800100, false)}),
              EC_COMPLETE);
    EXPECT_EQ(Codec().DecodedTags(), std::vector<BYTE>({2, 3, 2, 5}));
    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), 4u);
    // The clock first takes the start of the first decoded sample, but after the segment it begins
    // at 0, even though tag 2 arrives again with 400000.
    EXPECT_EQ(samples[0].start, 400000);
    EXPECT_EQ(samples[2].start, 0);
}

TEST_F(DecoderRoadTest, FlushingReachesTheCodecAndDownstream) {
    Codec().SetTimingMode(1);
    ASSERT_EQ(Play({SourceStep::Sample(Pictures(1, 1), 0, 100), SourceStep::Flush(),
                    SourceStep::Sample(Pictures(1, 2), 400000, 400100)}),
              EC_COMPLETE);
    EXPECT_EQ(Codec().m_beginFlushes, 1);
    EXPECT_EQ(Codec().m_endFlushes, 1);
    std::vector<SinkEvent::Kind> kinds;
    for (const SinkEvent& e : m_sink->Events())
        kinds.push_back(e.kind);
    // A sample on each side of the flush shows that the first picture got through before it and
    // that delivery goes on after it. Only the kinds of event are compared, so their order is what
    // counts.
    EXPECT_EQ(kinds, (std::vector<SinkEvent::Kind>{SinkEvent::kSample, SinkEvent::kBeginFlush,
                                                   SinkEvent::kEndFlush, SinkEvent::kSample,
                                                   SinkEvent::kEndOfStream}));
}

} // namespace
