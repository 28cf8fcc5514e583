// A first pass whose statistics do not reach the disk fails where the graph sees it: at the
// output connection when the options line cannot be stored, with EC_ERRORABORT when a later
// record or the close fails. The file system runs out of room for real: the process's file-size
// limit stops every write past it (with SIGXFSZ ignored the write fails with EFBIG).
#include <signal.h>
#include <sys/resource.h>

#include <string>

#include "encoder_graph_fixture.h"

namespace {

using namespace korvan::test;

// Regular files of this process grow to at most bytes while the object lives.
class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes) {
        m_bInstalled = getrlimit(RLIMIT_FSIZE, &m_old) == 0;
        if (!m_bInstalled)
            return;
        m_oldHandler = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        m_bInstalled = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~ScopedFileSizeLimit() {
        if (m_bInstalled)
            setrlimit(RLIMIT_FSIZE, &m_old);
        signal(SIGXFSZ, m_oldHandler);
    }
    ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
    ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;
    bool Installed() const { return m_bInstalled; }

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = SIG_DFL;
    bool m_bInstalled = false;
};

class FirstPassStorage : public EncoderGraphTest {
protected:
    static constexpr int kPictures = 30;

    void SetUp() override {
        EncoderGraphTest::SetUp();
        m_stats = m_tmp.Path() + "/first.stats";
    }
    void TearDown() override {
        EncoderGraphTest::TearDown();
        for (const std::string& name : m_tmp.Entries())
            EXPECT_EQ(name, "first.stats") << "no private folder of the engine stays behind";
    }

    // A new graph whose encoder runs a first pass into path.
    void BuildFirstPass(const std::string& path) {
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().eMode = kRCModeABRFirstPass;
        Block().wsIntermeiateFile.Assign(std::u16string(path.begin(), path.end()));
    }
    size_t StatsBytes() const { return ReadFileBytes(m_stats).size(); }

    ScopedTempDir m_tmp;
    std::string m_stats;
};

TEST_F(FirstPassStorage, OptionsLineThatCannotBeStoredRefusesTheConnection) {
    BuildFirstPass(m_stats);
    {
        // Room for the 16 header bytes only.
        ScopedFileSizeLimit limit(16);
        ASSERT_TRUE(limit.Installed());
        EXPECT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), m_encoder->GetPin(0), nullptr), S_OK);
        EXPECT_TRUE(
            FAILED(m_graph->ConnectDirect(m_encoder->GetPin(1), m_sink->GetPin(0), nullptr)));
    }
    EXPECT_FALSE(m_encoder->GetPin(1)->IsConnected());
    EXPECT_EQ(Codec().OutputHeader(), nullptr);
    EXPECT_FALSE(Codec().IsOpen());
    EXPECT_FALSE(Codec().StatsFile().IsOpen()) << "the refused start closes the file";
    EXPECT_EQ(StatsBytes(), 16u);
}

TEST_F(FirstPassStorage, RecordsThatCannotBeStoredFailTheStream) {
    // The sizes of a whole first pass, and of its file at the start of streaming.
    BuildFirstPass(m_stats);
    ASSERT_EQ(Connect(), S_OK);
    const size_t started = StatsBytes();
    ASSERT_EQ(Play(Pictures(kPictures)), EC_COMPLETE);
    const size_t whole = StatsBytes();
    EXPECT_GT(started, 16u) << "the options line is stored at the start";
    ASSERT_GT(whole, started + 4096) << "the picture records outgrow the file's buffer";

    // Room for every record, then for fewer: the first picture record that does not fit, a
    // record in the middle, and the last bytes, which only the close writes.
    const struct {
        size_t room;
        LONG code;
    } cases[] = {
        {whole, EC_COMPLETE},
        {started, EC_ERRORABORT},
        {(started + whole) / 2, EC_ERRORABORT},
        {whole - 1, EC_ERRORABORT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.room);
        BuildFirstPass(m_stats);
        ASSERT_EQ(Connect(), S_OK);
        LONG code = 0;
        {
            ScopedFileSizeLimit limit(c.room);
            ASSERT_TRUE(limit.Installed());
            code = Play(Pictures(kPictures));
        }
        EXPECT_EQ(code, c.code);
        if (c.code == EC_ERRORABORT) {
            LONG_PTR error = 0;
            EXPECT_TRUE(FindEvent(EC_ERRORABORT, &error));
            EXPECT_EQ(error, E_FAIL);
            EXPECT_TRUE(m_sink->WaitForEndOfStream(2000)) << "downstream learns of the end";
        }
        EXPECT_FALSE(Codec().StatsFile().IsOpen()) << "the end of the stream closes the file";
        EXPECT_LE(StatsBytes(), c.room);
        ASSERT_EQ(m_control->Stop(), S_OK);
    }
}

TEST_F(FirstPassStorage, StatisticsTheEngineCouldNotStoreFailTheStream) {
    // The system's records go where nothing runs out of room; the engine's own statistics file
    // in the private folder is cut short.
    BuildFirstPass("/dev/null");
    ASSERT_EQ(Connect(), S_OK);
    LONG code = 0;
    {
        ScopedFileSizeLimit limit(2000);
        ASSERT_TRUE(limit.Installed());
        code = Play(Pictures(kPictures));
    }
    EXPECT_EQ(code, EC_ERRORABORT);
    LONG_PTR error = 0;
    EXPECT_TRUE(FindEvent(EC_ERRORABORT, &error));
    EXPECT_EQ(error, E_FAIL);
    ASSERT_EQ(m_control->Stop(), S_OK);
}

TEST_F(FirstPassStorage, WholeStatisticsAreOnDiskWhenTheStreamCompletes) {
    BuildFirstPass(m_stats);
    ASSERT_EQ(Play(Pictures(kPictures)), EC_COMPLETE);
    // Read before the stop: the completed stream's file is already whole.
    const std::string all = ReadStatisticsText(m_stats);
    EXPECT_EQ(std::count(all.begin(), all.end(), ';'), kPictures);
}

} // namespace
