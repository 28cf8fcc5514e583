// Flushes in the encoder's graph: a seek back after the end of the stream, an early flush while
// the engine still holds the stream's first access unit, and a flush after a stream error. The
// streams that follow are checked with ffmpeg.
#include <algorithm>
#include <chrono>
#include <thread>

#include "encoder_graph_fixture.h"

namespace {

using namespace korvan::test;
using korvan::testing::CTestSourcePin;
using korvan::testing::SinkEvent;
using Bytes = std::vector<uint8_t>;

class EncoderFlush : public EncoderGraphTest {
protected:
    // Runs script to its end and waits until downstream has seen ends ends of stream.
    bool PlayThrough(std::vector<SourceStep> script, int ends) {
        if (!m_encoder->GetPin(1)->IsConnected() && FAILED(Connect()))
            return false;
        m_source->SetScript(std::move(script));
        if (m_control->Run() != S_OK || !m_source->WaitUntilDone(20000))
            return false;
        for (int i = 0; i < 400 && m_sink->EndOfStreamCount() < ends; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        return m_sink->EndOfStreamCount() >= ends;
    }

    // The samples delivered after the last flush (all of them without one).
    std::vector<ReceivedSample> SamplesAfterFlush() {
        const std::vector<SinkEvent> events = m_sink->Events();
        const std::vector<ReceivedSample> samples = m_sink->Samples();
        size_t seen = 0;
        size_t first = 0;
        for (const SinkEvent& event : events) {
            if (event.kind == SinkEvent::kEndFlush)
                first = seen;
            seen += event.kind == SinkEvent::kSample;
        }
        return std::vector<ReceivedSample>(samples.begin() + first, samples.end());
    }

    static Bytes Join(const std::vector<ReceivedSample>& samples) {
        Bytes stream;
        for (const ReceivedSample& sample : samples)
            stream.insert(stream.end(), sample.data.begin(), sample.data.end());
        return stream;
    }

    std::string StatsPath() const { return testing::TempDir() + "/encoder-flush.stats"; }
    void UseFirstPass() {
        const std::string stats = StatsPath();
        Block().eMode = kRCModeABRFirstPass;
        Block().wsIntermeiateFile.Assign(std::u16string(stats.begin(), stats.end()));
    }
    // Picture entries in the first pass's statistics file.
    int StatisticsPictures() {
        const std::string text = ReadStatisticsText(StatsPath());
        return static_cast<int>(std::count(text.begin(), text.end(), ';'));
    }
};

TEST_F(EncoderFlush, SeekBackAfterTheEndEncodesANewStream) {
    for (const bool bframes : {false, true}) {
        SCOPED_TRACE(bframes ? "B-frames" : "no B-frames");
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().bUseBFrames = bframes;
        Block().iNumberOfBFrames = 2;
        std::vector<SourceStep> script = Pictures(12);
        script.push_back(SourceStep::EndOfStream(false));
        script.push_back(SourceStep::Flush());
        const std::vector<SourceStep> again = Pictures(9);
        script.insert(script.end(), again.begin(), again.end());
        script.push_back(SourceStep::EndOfStream());
        ASSERT_TRUE(PlayThrough(script, 2));
        EXPECT_FALSE(FindEvent(EC_ERRORABORT));
        EXPECT_EQ(m_source->LastError(), S_OK);

        ASSERT_EQ(m_sink->Samples().size(), 21u) << "every picture, before the end and after it";
        const std::vector<ReceivedSample> after = SamplesAfterFlush();
        ASSERT_EQ(after.size(), 9u);
        EXPECT_EQ(after[0].start, 0) << "a new stream, timed from 0";
        EXPECT_TRUE(after[0].syncPoint);
        const std::vector<Nal> first = SplitAnnexB(after[0].data);
        ASSERT_FALSE(first.empty());
        EXPECT_TRUE(IsVersionSei(first[0])) << "the new stream begins with its message";
        const FfmpegView view = FfmpegLook(Join(after));
        EXPECT_EQ(view.pictures, 9) << view.errors;
        EXPECT_EQ(view.errors, "");
        m_control->Stop();
    }
}

TEST_F(EncoderFlush, FirstPassAfterTheEndBeginsItsStatisticsAnew) {
    // A first pass that is sought back after its end describes the stream that follows; a seek
    // back with nothing after it leaves the statistics of the stream before it.
    // Without B-frames the first pass holds no picture, with them the end drains the engine.
    const struct {
        int after;
        int statistics;
        BYTE bframes;
    } cases[] = {{6, 6, 0}, {6, 6, 1}, {0, 10, 0}, {0, 10, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.after << " pictures after the flush, B-frames " << int{c.bframes});
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        UseFirstPass();
        Block().bUseBFrames = c.bframes;
        Block().iNumberOfBFrames = 2;
        std::vector<SourceStep> script = Pictures(10);
        script.push_back(SourceStep::EndOfStream(false));
        script.push_back(SourceStep::Flush());
        const std::vector<SourceStep> again = Pictures(c.after);
        script.insert(script.end(), again.begin(), again.end());
        script.push_back(SourceStep::EndOfStream());
        ASSERT_TRUE(PlayThrough(script, 2));
        EXPECT_FALSE(FindEvent(EC_ERRORABORT));
        EXPECT_EQ(m_sink->Samples().size(), size_t(10 + c.after));
        ASSERT_EQ(m_control->Stop(), S_OK);
        EXPECT_EQ(StatisticsPictures(), c.statistics);
    }
}

TEST_F(EncoderFlush, EarlyFlushKeepsTheStreamsMessageAndHeaders) {
    // The look-ahead holds the first pictures, so the flush comes before any access unit.
    for (const BYTE repeatHeaders : {BYTE{1}, BYTE{0}}) {
        SCOPED_TRACE(repeatHeaders ? "repeated headers" : "headers once");
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().bRepeatHeaders = repeatHeaders;
        std::vector<SourceStep> script = Pictures(4);
        script.push_back(SourceStep::Flush());
        const std::vector<SourceStep> after = Pictures(10);
        script.insert(script.end(), after.begin(), after.end());
        ASSERT_EQ(Play(script), EC_COMPLETE);
        const std::vector<ReceivedSample> samples = m_sink->Samples();
        ASSERT_EQ(SamplesAfterFlush().size(), samples.size()) << "nothing came out before it";
        ASSERT_EQ(samples.size(), 10u);
        const std::vector<Nal> first = SplitAnnexB(samples[0].data);
        ASSERT_GE(first.size(), 3u);
        EXPECT_TRUE(IsVersionSei(first[0]));
        EXPECT_EQ(first[1].type, kNalSps);
        EXPECT_EQ(first[2].type, kNalPps);
        const Bytes stream = Stream();
        EXPECT_EQ(CountUnits(stream, kNalSei), 1);
        const FfmpegView view = FfmpegLook(stream);
        EXPECT_EQ(view.pictures, 10) << view.errors;
        EXPECT_EQ(view.width, kWidth);
        m_control->Stop();
    }
}

TEST_F(EncoderFlush, FlushClearsAStreamError) {
    ASSERT_EQ(Connect(), S_OK);
    m_source->SetScript(Pictures(2, kWidth * kHeight)); // pictures a third short
    ASSERT_EQ(m_control->Run(), S_OK);
    ASSERT_TRUE(m_source->WaitUntilDone(5000));
    ASSERT_TRUE(FindEvent(EC_ERRORABORT));
    ASSERT_TRUE(m_sink->WaitForEndOfStream(2000));

    // The application seeks: a flush from its own thread, then the source delivers again.
    CTestSourcePin* pin = m_source->OutputPin();
    ASSERT_EQ(pin->DeliverBeginFlush(), S_OK);
    ASSERT_EQ(pin->DeliverEndFlush(), S_OK);
    const std::vector<SourceStep> pictures = Pictures(5);
    for (const SourceStep& step : pictures) {
        IMediaSample* sample = nullptr;
        ASSERT_EQ(pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0), S_OK);
        BYTE* data = nullptr;
        sample->GetPointer(&data);
        std::copy(step.data.begin(), step.data.end(), data);
        sample->SetActualDataLength(static_cast<LONG>(step.data.size()));
        EXPECT_EQ(pin->Deliver(sample), S_OK);
        sample->Release();
    }
    ASSERT_EQ(pin->DeliverEndOfStream(), S_OK);
    EXPECT_EQ(m_sink->Samples().size(), 5u) << "the stream after the flush is encoded";
    EXPECT_EQ(FfmpegLook(Stream()).pictures, 5);
}

} // namespace
