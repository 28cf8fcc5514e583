// Output time stamps in the four modes, the 100/101 boundary of every duration test, the drop
// count, resets, and peer time stamps whose arithmetic would overflow.
#include "filterbase/sample_timing.h"

#include "test_samples.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace {

using korvan::testing::TestSamples;
using Times = std::pair<REFERENCE_TIME, REFERENCE_TIME>;

// The format block is zeroed before the frame time is set; in the other order the memset would
// erase it. Apart from the type GUIDs, avg is thus what tells these types apart.
CEMMediaType InputWithFrameTime(REFERENCE_TIME avg) {
    CEMMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    mt.SetSubtype(&MEDIASUBTYPE_H264);
    mt.SetFormatType(&FORMAT_VideoInfo);
    std::memset(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)), 0, sizeof(VIDEOINFOHEADER));
    mt.SetAvgTimePerFrame(avg);
    return mt;
}

class SampleTimingTest : public ::testing::Test {
protected:
    // Feeds one sample and releases it.
    HRESULT Feed(IMediaSample* sample) {
        // The reference that Timed or Untimed handed out ends here whatever the result, so a test
        // must not touch a sample after feeding it. A null sample cannot go through Feed for the
        // same reason.
        const HRESULT hr = m_timing.OnInputSample(sample);
        sample->Release();
        return hr;
    }
    HRESULT FeedTimed(REFERENCE_TIME start, REFERENCE_TIME stop) {
        return Feed(m_samples.Timed(start, stop));
    }
    // Stops at the first result that is not S_OK. Tests ask for more pictures than they expect, so
    // that a surplus time stamp would show up in the list.
    std::vector<Times> Next(int n) {
        std::vector<Times> out;
        for (int i = 0; i < n; ++i) {
            // The -1 start values would appear in the result if a call answered S_OK without
            // writing its times.
            REFERENCE_TIME a = -1, b = -1;
            if (m_timing.GetNextOutputTimes(&a, &b) != S_OK)
                break;
            out.emplace_back(a, b);
        }
        return out;
    }

    TestSamples m_samples;
    CVeltoSampleTiming m_timing;
};

TEST_F(SampleTimingTest, InitChoosesTheModeAtTheHundredUnitBoundary) {
    struct Case {
        LONG mode;
        REFERENCE_TIME avg; // kNoTime: a type without a video block
        LONG expectedMode;
        REFERENCE_TIME expectedDuration;
    } cases[] = {
        {0, 400000, 1, 400000},   {1, 400000, 1, 400000},  {0, 101, 1, 101},
        {1, 100, 2, kNoTime},     {0, 100, 2, kNoTime},    {0, 0, 2, kNoTime},
        {1, kNoTime, 2, kNoTime}, {2, 400000, 2, kNoTime}, {3, 400000, 3, kNoTime},
    };
    // One object serves all rows, so each Init must also replace what the row before it left.
    // After {0, 101}, for instance, the row {1, 100} has to turn mode 1 into 2 and the duration
    // 101 back into kNoTime.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " avg " << c.avg);
        CEMMediaType mt = c.avg == kNoTime ? CEMMediaType() : InputWithFrameTime(c.avg);
        ASSERT_EQ(m_timing.Init(&mt, c.mode), S_OK);
        EXPECT_EQ(m_timing.GetMode(), c.expectedMode);
        EXPECT_EQ(m_timing.GetFrameDuration(), c.expectedDuration);
        EXPECT_TRUE(m_timing.GetInputType().IsEqual(&mt));
    }
    EXPECT_EQ(m_timing.Init(nullptr, 1), E_POINTER);
}

TEST_F(SampleTimingTest, FrameDurationClockRunsFromTheFirstInputStart) {
    CEMMediaType mt = InputWithFrameTime(400000);
    ASSERT_EQ(m_timing.Init(&mt, 1), S_OK);
    ASSERT_EQ(FeedTimed(1000000, 1400000), S_OK);
    // Picture n starts at the first input start plus n times the frame time: picture 2 at 1000000
    // + 2 * 400000 = 1800000. Following this sample instead would give a start of 9000000.
    ASSERT_EQ(FeedTimed(9000000, 9000001), S_OK); // later input times do not matter
    EXPECT_EQ(Next(3),
              (std::vector<Times>{{1000000, 1400000}, {1400000, 1800000}, {1800000, 2200000}}));
    EXPECT_EQ(m_timing.GetStampedCount(), 3);
}

TEST_F(SampleTimingTest, MeasuredDurationCountsOnlyAboveOneHundred) {
    CEMMediaType mt = InputWithFrameTime(0);
    ASSERT_EQ(m_timing.Init(&mt, 2), S_OK);
    // 5101 - 5000 = 101 is just above the limit, so mode 2 stays and the measured value becomes
    // the step: the second picture runs from 5101 to 5101 + 101 = 5202.
    ASSERT_EQ(FeedTimed(5000, 5101), S_OK);
    EXPECT_EQ(m_timing.GetMode(), 2);
    EXPECT_EQ(Next(2), (std::vector<Times>{{5000, 5101}, {5101, 5202}}));

    ASSERT_EQ(m_timing.Init(&mt, 2), S_OK);
    // The sample that causes the switch to mode 3 is queued too, which is why the list below
    // begins with 5000. Three pictures are asked for and two pairs are there.
    ASSERT_EQ(FeedTimed(5000, 5100), S_OK); // exactly 100: the input's own times from now on
    EXPECT_EQ(m_timing.GetMode(), 3);
    ASSERT_EQ(FeedTimed(5100, 5200), S_OK);
    EXPECT_EQ(Next(3), (std::vector<Times>{{5000, 5100}, {5100, 5200}}));
}

TEST_F(SampleTimingTest, InputTimesAreQueuedOnlyWhenProper) {
    CEMMediaType mt = InputWithFrameTime(400000);
    ASSERT_EQ(m_timing.Init(&mt, 3), S_OK);
    ASSERT_EQ(FeedTimed(0, 10), S_OK);
    // Improper times are left out of the queue but the call still succeeds, and they do not count
    // as drops. The drop count of 1 below comes from the preroll sample alone.
    ASSERT_EQ(FeedTimed(20, 20), S_OK); // stop not above start
    ASSERT_EQ(FeedTimed(40, 30), S_OK);
    IMediaSample* preroll = m_samples.Timed(50, 60);
    preroll->SetPreroll(TRUE);
    EXPECT_EQ(Feed(preroll), S_FALSE);
    ASSERT_EQ(FeedTimed(-20, -10), S_OK); // signed comparison
    // The pairs come out in the order of arrival, not sorted by time.
    EXPECT_EQ(Next(5), (std::vector<Times>{{0, 10}, {-20, -10}}));
    EXPECT_EQ(m_timing.GetDropCount(), 1);

    // An empty queue gives no times and does not count a picture.
    REFERENCE_TIME a = 7, b = 7;
    // The 7s show that a failing call writes zeros to both times instead of leaving them alone.
    EXPECT_EQ(m_timing.GetNextOutputTimes(&a, &b), E_FAIL);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    // The two pairs taken by Next are counted; its failing third call and the failing call above
    // are not.
    EXPECT_EQ(m_timing.GetStampedCount(), 2);
}

TEST_F(SampleTimingTest, UntimedAndPrerollSamplesRaiseTheDropCount) {
    CEMMediaType mt = InputWithFrameTime(400000);
    ASSERT_EQ(m_timing.Init(&mt, 1), S_OK);
    EXPECT_EQ(Feed(m_samples.Untimed()), S_FALSE);
    IMediaSample* preroll = m_samples.Timed(0, 400000);
    preroll->SetPreroll(TRUE);
    EXPECT_EQ(Feed(preroll), S_FALSE);
    EXPECT_EQ(m_timing.GetDropCount(), 2);
    // Neither started the clock: the first timed sample does.
    ASSERT_EQ(FeedTimed(800000, 1200000), S_OK);
    EXPECT_EQ(Next(1), (std::vector<Times>{{800000, 1200000}}));
    // Three reports against a count of two: the count stops at 0 and does not go to -1.
    m_timing.FrameDropped();
    m_timing.FrameDropped();
    m_timing.FrameDropped();
    EXPECT_EQ(m_timing.GetDropCount(), 0);
    EXPECT_EQ(m_timing.OnInputSample(nullptr), E_POINTER);
}

TEST_F(SampleTimingTest, ModeWithoutDurationGivesNoTimes) {
    // The type has no frame time and no sample has been fed, so mode 2 has neither a given nor a
    // measured duration to step by.
    CEMMediaType mt = InputWithFrameTime(0);
    ASSERT_EQ(m_timing.Init(&mt, 2), S_OK);
    REFERENCE_TIME a, b;
    EXPECT_EQ(m_timing.GetNextOutputTimes(&a, &b), E_FAIL);
    EXPECT_EQ(m_timing.GetStampedCount(), 0);
}

TEST_F(SampleTimingTest, ResetsClearCountsAndQueueButSegmentsKeepTheClockStarted) {
    CEMMediaType mt = InputWithFrameTime(400000);
    ASSERT_EQ(m_timing.Init(&mt, 1), S_OK);
    ASSERT_EQ(FeedTimed(1000000, 1400000), S_OK);
    // Two stamped pictures and one untimed sample make both counters non-zero, so the zeros after
    // the reset mean something.
    ASSERT_EQ(Next(2).size(), 2u);
    EXPECT_EQ(Feed(m_samples.Untimed()), S_FALSE);

    // A new segment times from 0, as a sample was already timed since streaming started.
    m_timing.ResetForSegment();
    EXPECT_EQ(m_timing.GetStampedCount(), 0);
    EXPECT_EQ(m_timing.GetDropCount(), 0);
    // The start of 5000000 is ignored because the clock already counts as started; it merely went
    // back to 0.
    ASSERT_EQ(FeedTimed(5000000, 5400000), S_OK);
    EXPECT_EQ(Next(1), (std::vector<Times>{{0, 400000}}));
    EXPECT_EQ(m_timing.GetStampedCount(), 1);

    // A new start waits for the next sample again.
    m_timing.ResetForStreaming();
    // Mode and duration come from Init and survive the reset, so no new Init is needed before
    // feeding again.
    EXPECT_EQ(m_timing.GetMode(), 1);
    EXPECT_EQ(m_timing.GetFrameDuration(), 400000);
    ASSERT_EQ(FeedTimed(7000000, 7400000), S_OK);
    EXPECT_EQ(Next(1), (std::vector<Times>{{7000000, 7400000}}));

    CEMMediaType queued = InputWithFrameTime(0);
    ASSERT_EQ(m_timing.Init(&queued, 3), S_OK);
    // Leaves one pair waiting. If the reset kept the queue, the call below would return {1, 2}.
    ASSERT_EQ(FeedTimed(1, 2), S_OK);
    m_timing.ResetForStreaming();
    REFERENCE_TIME a, b;
    EXPECT_EQ(m_timing.GetNextOutputTimes(&a, &b), E_FAIL);
}

TEST_F(SampleTimingTest, PeerTimesThatWouldOverflowAreRefused) {
    // A measured duration that does not fit 64 bits is no duration above 100.
    CEMMediaType mt = InputWithFrameTime(0);
    ASSERT_EQ(m_timing.Init(&mt, 2), S_OK);
    // The difference is 2^64 - 6, although start lies properly below stop. Wrapped to 64 bits it
    // would read as -6.
    ASSERT_EQ(FeedTimed(INT64_MIN + 5, INT64_MAX), S_OK);
    EXPECT_EQ(m_timing.GetMode(), 3);
    EXPECT_EQ(m_timing.GetFrameDuration(), kNoTime);

    // A clock that starts near the end of time stops before it wraps.
    CEMMediaType fixed = InputWithFrameTime(400000);
    ASSERT_EQ(m_timing.Init(&fixed, 1), S_OK);
    ASSERT_EQ(FeedTimed(INT64_MAX - 500000, INT64_MAX), S_OK);
    // The first stop is INT64_MAX - 100000. Another step of 400000 would end 300000 past the
    // largest value, so the second picture gets no times and is not counted.
    EXPECT_EQ(Next(3), (std::vector<Times>{{INT64_MAX - 500000, INT64_MAX - 100000}}));
    EXPECT_EQ(m_timing.GetStampedCount(), 1);
}

} // namespace
