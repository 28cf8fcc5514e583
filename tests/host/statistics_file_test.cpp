// Two-pass statistics files that cannot serve, as korvan-graph encode meets them: each refused in
// one line that names the file and what is wrong with it, before the encoder opens (and, for a
// second pass, consumes) it; a damaged file is not encoded with as if it were whole.
#include <sys/stat.h>

#include "encode/settings_document.h"
#include "program_test.h"
#include "settings_test_support.h"

namespace {

using host_test::ProcessRun;

const char kClip[] = "testsrc_64x48.y4m";
constexpr size_t kClipPictureBytes = 64 * 48 * 3 / 2;

// The start defaults with the rate-control mode and statistics file of a pass, and B-frames when
// asked.
std::string PassSettings(LONG mode, const std::string& statistics, bool bFrames = false) {
    const std::string document = bFrames
                                     ? host_test::StartDefaultsWithCells(
                                           {{"bBFUseBFrames", "true"}, {"iBFNumberOfBFrames", "2"}})
                                     : host_test::StartDefaults();
    std::string text, error;
    EXPECT_TRUE(korvan::host::RewritePassSettings(document, mode, KorvanToWide(CP_UTF8, statistics),
                                                  &text, &error))
        << error;
    return text;
}

// The clip's first n pictures, or its pictures at another size (blank), as a YUV4MPEG2 file.
std::string ClipPictures(size_t n) {
    const std::string clip = host_test::ReadAll(host_test::FixturePath(kClip));
    const size_t header = clip.find('\n') + 1;
    return clip.substr(0, header + n * (6 + kClipPictureBytes));
}
std::string BlankPictures(int width, int height, int n) {
    std::string text = "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
                       " F25:1 Ip A1:1 C420jpeg\n";
    for (int i = 0; i < n; ++i)
        text += "FRAME\n" + std::string(static_cast<size_t>(width * height * 3 / 2), '\x80');
    return text;
}

class StatisticsFileTest : public host_test::ProgramTest {
protected:
    // A first pass over input into the statistics file stats; its bytes.
    std::string FirstPass(const std::string& input, const std::string& stats,
                          bool bFrames = false) {
        Write("first.xml", PassSettings(300, stats, bFrames));
        const ProcessRun run =
            Program({"encode", input, Path("unused.264"), "--settings", Path("first.xml")});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return host_test::ReadAll(stats);
    }
};

TEST_F(StatisticsFileTest, ASecondPassRefusesFilesThatCannotServeAndSaysWhy) {
    const std::string clip = host_test::FixturePath(kClip);
    const std::string good = FirstPass(clip, Path("good.stats"));
    ASSERT_GT(good.size(), 200u);
    // The first record's length field, and a record whose count field asks for more than a
    // record can carry.
    std::string negative = good, undecodable = good;
    negative[20] = negative[21] = negative[22] = negative[23] = '\xFF';
    undecodable.replace(24, 8, "00099999");
    const std::string smaller =
        FirstPass(Write("small.y4m", BlankPictures(32, 32, 10)), Path("small.stats"));
    const std::string fewer = FirstPass(Write("five.y4m", ClipPictures(5)), Path("five.stats"));

    const struct {
        const char* name;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"empty", "", "is empty"},
        {"foreign", "#options: 64x48 fps=25/1\nin:0 out:0 type:I\n",
         "is not a statistics file of this encoder"},
        {"header only", good.substr(0, 16), "holds no statistics (only its header)"},
        {"cut in a record", good.substr(0, good.size() - 40), "is damaged: record "},
        {"negative length", negative, "is damaged: record 1 states a length below 0"},
        {"undecodable", undecodable, "is damaged: record 1 of "},
        {"other size", smaller, "is of pictures of 32x32; the input's are 64x48"},
        {"other count", fewer, "holds the statistics of 5 pictures; the input has 10"},
    };
    const std::string stats = Path("pass.stats");
    Write("second.xml", PassSettings(400, stats));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Write("pass.stats", c.bytes);
        const ProcessRun run =
            Program({"encode", clip, Path("out.264"), "--settings", Path("second.xml")});
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_EQ(run.err.rfind("korvan-graph: the statistics file " + stats + " " + c.says, 0), 0u)
            << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(host_test::ReadAll(stats), c.bytes) << "the file was consumed";
        EXPECT_NE(access(Path("out.264").c_str(), F_OK), 0) << "an output was written";
    }

    // Statistics of other settings: only the encoder can tell, and it is named as the cause.
    Write("pass.stats", FirstPass(clip, Path("b.stats"), true));
    ProcessRun other = Program({"encode", clip, Path("out.264"), "--settings", Path("second.xml")});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find(": it does not take the statistics file " + stats +
                             " (made by a first pass with other settings)"),
              std::string::npos)
        << other.err;

    // The whole file serves, and the second pass consumes it.
    Write("pass.stats", good);
    const ProcessRun run =
        Program({"encode", clip, Path("out.264"), "--settings", Path("second.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(access(stats.c_str(), F_OK), 0);
}

TEST_F(StatisticsFileTest, AFirstPassRefusesAFileItCannotCreate) {
    // A copy of the clip as the input, so that a first pass that wrote into it shows.
    const std::string clipCopy =
        Write("clip.y4m", host_test::ReadAll(host_test::FixturePath(kClip)));
    const std::string clip = clipCopy;
    ASSERT_EQ(mkdir(Path("folder.stats").c_str(), 0755), 0);
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"--settings", Write("missing.xml", PassSettings(300, Path("no/such/pass.stats")))},
         "cannot create the statistics file " + Path("no/such/pass.stats") +
             ": No such file or directory"},
        {{"--settings", Write("folder.xml", PassSettings(350, Path("folder.stats")))},
         "cannot write the statistics file " + Path("folder.stats") + ": it is a folder"},
        {{"--two-pass", "--settings", Path("missing.xml")},
         "cannot create the statistics file " + Path("no/such/pass.stats")},
        {{"--settings", Write("unnamed.xml", PassSettings(300, ""))},
         "asks for a first pass but names no statistics file"},
        {{"--two-pass", "--settings", Write("input.xml", PassSettings(300, clipCopy))},
         "the statistics file " + clipCopy + " is the input or the settings file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        std::vector<std::string> args = {"encode", clip, Path("out.mp4")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessRun run = Program(args);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(access(Path("out.mp4").c_str(), F_OK), 0) << "an output was written";
    }
    EXPECT_NE(access(Path("no").c_str(), F_OK), 0);
    EXPECT_EQ(host_test::ReadAll(clipCopy), host_test::ReadAll(host_test::FixturePath(kClip)));
}

} // namespace
