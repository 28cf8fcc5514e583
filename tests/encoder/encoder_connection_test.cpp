// What an output connection opened serves every run on it: settings changed afterwards, input
// reconnections, output types asked for later, disconnection, and a second pass across refused
// connection attempts.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "encoder_graph_fixture.h"

namespace {

using namespace korvan::test;

// Runs the encoder filter in a graph between a test source and a sink, and changes settings or
// pins between connecting, running, stopping and disconnecting. Connecting the output opens the
// engine, disconnecting it closes the engine, and runs in between keep the settings taken at the
// connection. SetPass writes the shared settings block, so a change takes effect only if made
// before the output connects. Results are judged by the sink's samples, by decoding the stream and
// by the statistics file, whose folder the fixture creates on first use and removes after the
// graph is taken down.
class EncoderConnection : public EncoderGraphTest {
protected:
    void TearDown() override {
        for (CTestSource* source : m_others) {
            // Filters are taken out of a stopped graph, and a test that failed half way may have
            // left it running.
            if (m_control)
                m_control->Stop();
            m_graph->RemoveFilter(source);
            // After the removal the test holds the last reference; any other count means that a
            // pin or the graph still keeps the source.
            EXPECT_EQ(source->Release(), 0u);
        }
        m_others.clear();
        // The folder goes after the base class's teardown, since a connected encoder can have its
        // statistics open there.
        EncoderGraphTest::TearDown();
        std::error_code ignored;
        std::filesystem::remove_all(m_statsDir, ignored);
    }

    // A second source in the graph offering type, with room for its largest picture.
    CTestSource* OtherSource(const CMediaType& type) {
        CTestSource* source = NewSource(type);
        EXPECT_TRUE(SUCCEEDED(m_graph->AddFilter(source, u"other source")));
        m_others.push_back(source);
        return source;
    }

    // Fails without touching anything when the input is not connected, because ConnectedTo then
    // reports an error.
    HRESULT DisconnectInput() {
        IPin* upstream = nullptr;
        const HRESULT hr = m_encoder->GetPin(0)->ConnectedTo(&upstream);
        if (FAILED(hr))
            return hr;
        // The graph's Disconnect breaks one side only, so it is called for both pins. The upstream
        // pin came with a reference, which is released once it is no longer needed.
        m_graph->Disconnect(upstream);
        upstream->Release();
        return m_graph->Disconnect(m_encoder->GetPin(0));
    }
    HRESULT DisconnectOutput() {
        // Both sides again; only the encoder's result is returned, as that is the one under test.
        m_graph->Disconnect(m_sink->GetPin(0));
        return m_graph->Disconnect(m_encoder->GetPin(1));
    }
    HRESULT ConnectOutput() {
        return m_graph->ConnectDirect(m_encoder->GetPin(1), m_sink->GetPin(0), nullptr);
    }

    // A statistics file in a folder of the test's own.
    std::string StatsPath() {
        // The folder is made once and its name kept, so every call in a test gives the same path,
        // even after the test has deleted the folder itself.
        if (m_statsDir.empty()) {
            std::string pattern = testing::TempDir() + "/encoder-connection-XXXXXX";
            // mkdtemp writes the final name over the X characters, so it needs the string's own
            // buffer.
            EXPECT_NE(mkdtemp(pattern.data()), nullptr);
            m_statsDir = pattern;
        }
        return m_statsDir + "/pass.stats";
    }
    void SetPass(LONG mode) {
        const std::string stats = StatsPath();
        Block().eMode = mode;
        Block().iSecondPassBitrate = 300;
        Block().wsIntermeiateFile.Assign(std::u16string(stats.begin(), stats.end()));
    }

    // True for an empty list as well, like NoneEmpty, so callers first assert how many samples
    // arrived. With a mixture of samples both are false.
    static bool AllEmpty(const std::vector<ReceivedSample>& samples) {
        return std::all_of(samples.begin(), samples.end(),
                           [](const ReceivedSample& s) { return s.data.empty(); });
    }
    static bool NoneEmpty(const std::vector<ReceivedSample>& samples) {
        return std::none_of(samples.begin(), samples.end(),
                            [](const ReceivedSample& s) { return s.data.empty(); });
    }

    std::vector<CTestSource*> m_others;
    std::string m_statsDir;
};

TEST_F(EncoderConnection, EveryRunUsesWhatTheConnectionOpened) {
    // The settings change while stopped, before the first run or between two runs; the
    // connection keeps encoding as it was opened to.
    const struct {
        const char* what;
        LONG opened;
        LONG later;
        bool betweenRuns;
    } cases[] = {
        {"encoding, then a first pass asked before the run", kRCModeAverageBitrate,
         kRCModeABRFirstPass, false},
        {"encoding, then a first pass asked between runs", kRCModeAverageBitrate,
         kRCModeABRFirstPass, true},
        {"a first pass, then encoding asked before the run", kRCModeABRFirstPass,
         kRCModeAverageBitrate, false},
        {"a first pass, then encoding asked between runs", kRCModeABRFirstPass,
         kRCModeAverageBitrate, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        SetPass(c.opened);
        ASSERT_EQ(Connect(), S_OK);
        if (c.betweenRuns) {
            ASSERT_EQ(Play(Pictures(5)), EC_COMPLETE);
            ASSERT_EQ(m_control->Stop(), S_OK);
            m_sink->ClearRecords();
            // Removes what the first run wrote, so the checks below see the second run alone: ten
            // records in a first pass, no file otherwise.
            std::remove(StatsPath().c_str());
        }
        // Changes the block while the output is still connected. The expectations below therefore
        // follow c.opened, not c.later.
        SetPass(c.later);
        ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
        const std::vector<ReceivedSample> samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), 10u);
        ASSERT_EQ(m_control->Stop(), S_OK);
        if (c.opened == kRCModeABRFirstPass) {
            EXPECT_TRUE(AllEmpty(samples)) << "a first pass delivers empty samples";
            const std::string all = ReadStatisticsText(StatsPath());
            // Each picture's record ends in a semicolon, so ten pictures give ten of them.
            EXPECT_EQ(std::count(all.begin(), all.end(), ';'), 10) << "its statistics";
        } else {
            EXPECT_TRUE(NoneEmpty(samples));
            EXPECT_FALSE(FileExists(StatsPath())) << "no statistics are written";
            EXPECT_EQ(FfmpegLook(Stream()).pictures, 10);
        }
    }
}

TEST_F(EncoderConnection, RunFailsWhenTheEngineCannotOpenAgain) {
    SetPass(kRCModeABRFirstPass);
    ASSERT_EQ(Play(Pictures(3)), EC_COMPLETE);
    ASSERT_EQ(m_control->Stop(), S_OK);
    // The first pass's file cannot be written any more.
    std::error_code ignored;
    std::filesystem::remove_all(m_statsDir, ignored);
    // A new run on the same connection opens the engine again, which fails here because the
    // statistics file has no folder to go in.
    EXPECT_TRUE(FAILED(m_control->Run()));
    // A failed Run can leave some filters started, so the graph is stopped before it is used
    // again.
    m_control->Stop();
    // With its folder back, the same connection runs again.
    ASSERT_EQ(mkdir(m_statsDir.c_str(), 0700), 0);
    m_sink->ClearRecords();
    EXPECT_EQ(Play(Pictures(3)), EC_COMPLETE);
    EXPECT_EQ(m_sink->Samples().size(), 3u);
}

TEST_F(EncoderConnection, InputOfOtherPicturesIsRefusedWhileTheOutputIsConnected) {
    ASSERT_EQ(Connect(), S_OK);
    const struct {
        const char* what;
        CMediaType type;
        bool accepted;
    } cases[] = {
        {"twice the size", VideoType(kI420, 12, kWidth * 2, kHeight * 2, kFrame), false},
        {"another height", VideoType(kI420, 12, kWidth, kHeight + 16, kFrame), false},
        {"another frame rate", VideoType(kI420, 12, kWidth, kHeight, kFrame / 2), false},
        {"the same pictures as YV12", VideoType(kYV12, 12, kWidth, kHeight, kFrame), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the input is broken. The output connection, and with it the picture size and rate
        // the engine was opened for, stays and limits what the input may accept.
        ASSERT_EQ(DisconnectInput(), S_OK);
        CTestSource* other = OtherSource(c.type);
        const HRESULT hr = m_graph->ConnectDirect(other->GetPin(0), m_encoder->GetPin(0), nullptr);
        EXPECT_EQ(SUCCEEDED(hr), c.accepted) << std::hex << hr;
        if (SUCCEEDED(hr)) {
            // An accepted source occupies the input pin, which must be free before the first
            // source can come back.
            ASSERT_EQ(DisconnectInput(), S_OK);
        }
        // Restoring the first source after each case gives the next one the same start and leaves
        // the graph ready for the run below.
        ASSERT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_encoder->GetPin(0), nullptr), S_OK);
    }
    // The stream states the pictures' size and the output type's.
    ASSERT_EQ(Play(Pictures(5)), EC_COMPLETE);
    const FfmpegView view = FfmpegLook(Stream());
    EXPECT_EQ(view.pictures, 5);
    EXPECT_EQ(view.width, kWidth);
    EXPECT_EQ(view.height, kHeight);
    AM_MEDIA_TYPE type{};
    ASSERT_EQ(m_encoder->GetPin(1)->ConnectionMediaType(&type), S_OK);
    EXPECT_EQ(VideoInfo(type)->bmiHeader.biWidth, kWidth);
    EXPECT_EQ(VideoInfo(type)->bmiHeader.biHeight, kHeight);
    // ConnectionMediaType hands out a copy whose format block the caller has to free.
    FreeMediaType(type);
}

TEST_F(EncoderConnection, OutputAcceptsOnlyTypesItDelivers) {
    ASSERT_EQ(Connect(), S_OK);
    AM_MEDIA_TYPE connected{};
    ASSERT_EQ(m_encoder->GetPin(1)->ConnectionMediaType(&connected), S_OK);
    // CMediaType makes a deep copy, so the original can be freed at once.
    const CMediaType same(connected);
    FreeMediaType(connected);
    CMediaType otherFormat = same;
    // Changes the format type alone; the format block and everything else still match the
    // connected type.
    otherFormat.SetFormatType(&FORMAT_VideoInfo2);
    const struct {
        const char* what;
        CMediaType type;
        HRESULT answer;
    } cases[] = {
        {"the connected type", same, S_OK},
        {"twice the size", VideoType(kX264, 24, kWidth * 2, kHeight * 2, kFrame), S_FALSE},
        {"another FourCC", VideoType(MakeFourCC('A', 'V', 'C', '1'), 24, kWidth, kHeight, kFrame),
         S_FALSE},
        {"uncompressed pictures", VideoType(kI420, 12, kWidth, kHeight, kFrame), S_FALSE},
        {"another format type", otherFormat, S_FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Compared exactly because S_FALSE, the refusal, is a success code and would pass a
        // SUCCEEDED check.
        EXPECT_EQ(m_encoder->GetPin(1)->QueryAccept(&c.type), c.answer);
    }
    // A buffer that states the connected type again carries on.
    m_sink->Allocator()->AttachTypeToNextBuffer(same);
    EXPECT_EQ(Play(Pictures(3)), EC_COMPLETE);
    EXPECT_EQ(m_sink->Samples().size(), 3u);
}

TEST_F(EncoderConnection, FailedOutputConnectionLeavesTheEngineClosed) {
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_TRUE(Codec().IsOpen());
    ASSERT_EQ(DisconnectOutput(), S_OK);
    // Downstream refuses every type: the encoder's output type was set, then undone.
    m_sink->AcceptTypes({VideoType(kI420, 12, 8, 8, kFrame)});
    EXPECT_TRUE(FAILED(ConnectOutput()));
    EXPECT_FALSE(Codec().IsOpen());
    EXPECT_EQ(Codec().OutputHeader(), nullptr);
}

TEST_F(EncoderConnection, DisconnectingTheOutputClosesTheEngineAndItsStatistics) {
    SetPass(kRCModeABRFirstPass);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_TRUE(Codec().IsOpen());
    ASSERT_EQ(DisconnectOutput(), S_OK);
    EXPECT_FALSE(Codec().IsOpen());
    EXPECT_EQ(Codec().OutputHeader(), nullptr);
    EXPECT_FALSE(Codec().StatsFile().IsOpen());
    // The file holds its options line, every record written.
    const std::string text = ReadStatisticsText(StatsPath());
    // rfind with position 0 can match only at the start, so this checks a prefix. No picture was
    // encoded, yet the options line with the size is there.
    EXPECT_EQ(text.rfind("#options: 160x96", 0), 0u) << text;
}

TEST_F(EncoderConnection, SecondPassSurvivesARefusedConnectionAttempt) {
    SetPass(kRCModeABRFirstPass);
    ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
    ASSERT_EQ(m_control->Stop(), S_OK);
    // Disconnecting closes the engine and its statistics, which completes the file for the second
    // pass.
    ASSERT_EQ(DisconnectOutput(), S_OK);
    ASSERT_TRUE(FileExists(StatsPath()));

    // Set while the output is disconnected, so the next attempt to connect already opens a second
    // pass.
    SetPass(kRCModeABRSecondPass);
    m_sink->AcceptTypes({VideoType(kI420, 12, 8, 8, kFrame)});
    EXPECT_TRUE(FAILED(ConnectOutput()));
    EXPECT_FALSE(FileExists(StatsPath())) << "the first attempt consumed the file";
    // An empty list lifts the sink's restriction.
    m_sink->AcceptTypes({});
    ASSERT_EQ(ConnectOutput(), S_OK) << "the text read at that attempt serves this one";

    // Two runs on the connection: the second opens the engine again from the same text.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        m_sink->ClearRecords();
        ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
        // A completed run could still have reported an abort on the way, so that event is looked
        // for separately.
        EXPECT_FALSE(FindEvent(EC_ERRORABORT));
        ASSERT_EQ(m_sink->Samples().size(), 10u);
        EXPECT_EQ(FfmpegLook(Stream()).pictures, 10);
        ASSERT_EQ(m_control->Stop(), S_OK);
    }
    // The connection was made: a later one finds no statistics.
    ASSERT_EQ(DisconnectOutput(), S_OK);
    // The mode still asks for a second pass, but the file was consumed and the text kept from it
    // went with the connection, so the engine cannot open.
    EXPECT_TRUE(FAILED(ConnectOutput()));
}

} // namespace
