// What korvan-graph leaves under an output's name: the whole output of a run that ended well, and
// nothing else. Runs that fail (an input cut mid-picture, statistics the encoder refuses, a file
// too large for the process's limit, a registry that cannot be read) leave no file, and an
// existing one as it was, with no temporary file beside it. A new output gets the permissions a
// plain create gives it; a replaced one keeps its own; outputs that are no regular file are
// written in place.
#include "host_test_support.h"
#include "platform/win32/code_pages.h"
#include "running_program.h"
#include "start_defaults.h"
#include "support/temp_registry.h"

#include <sys/stat.h>

namespace {

using host_test::ProcessRun;

const char kEarlier[] = "an earlier output";

// The start defaults in a rate-control mode of two-pass encoding with its statistics file.
std::string PassSettings(LONG mode, const std::string& statistics) {
    const std::u16string path = KorvanToWide(CP_UTF8, statistics);
    return host_test::StartDefaultsWith([&](KorvanAVCEncoderEUProfile& p) {
        p.eRCRateControlMode.value = mode;
        p.eRCRateControlMode.flag = 1;
        p.wsRCIntermeiateFile.value = path;
        p.wsRCIntermeiateFile.flag = 1;
    });
}

class WholeOutputsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(Program({"register"}).exitCode, 0); }
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return host_test::RunProcess(std::move(args), m_dir);
    }
    // The program run by sh after the shell commands in setup (a limit, a umask).
    ProcessRun ProgramAfter(const std::string& setup, std::vector<std::string> args) {
        args.insert(args.begin(),
                    {"sh", "-c", setup + "; exec \"$0\" \"$@\"", KORVAN_GRAPH_PROGRAM});
        return host_test::RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    std::string Folder() const { return Path(""); }
    int Mode(const std::string& name) const {
        struct stat st;
        return stat(Path(name).c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
    }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    host_test::TempDir m_dir;
};

TEST_F(WholeOutputsTest, AFailedRunLeavesNoOutputAndAnEarlierOneAsItWas) {
    const std::string clip = host_test::FfmpegClip(m_dir, "clip.y4m", "160x96", 50);
    // Cut inside the 30th picture.
    const std::string whole = host_test::ReadAll(clip);
    host_test::WriteAll(Path("cut.y4m"), whole.substr(0, whole.size() * 59 / 100));
    // A second pass whose statistics the encoder refuses.
    host_test::WriteAll(Path("bad.stats"), "no statistics of a first pass");
    host_test::WriteAll(Path("second.xml"), PassSettings(400, Path("bad.stats")));
    const std::string stream = host_test::FfmpegClip(m_dir, "in.264", "176x144", 20);
    // Files of at most 2 KiB (512-byte blocks), writes past that failing with EFBIG.
    const std::string smallFiles = "ulimit -f 4; trap '' XFSZ";
    struct Case {
        const char* output;
        std::string setup; // shell commands before the program, if any
        std::vector<std::string> args;
        const char* says; // empty: any one line
    } cases[] = {
        {"out.mp4", "", {"encode", Path("cut.y4m")}, ""},
        {"out.264", "", {"encode", Path("cut.y4m")}, ""},
        {"out.mp4", "", {"encode", clip, "--settings", Path("second.xml")}, ""},
        {"out.264", smallFiles, {"encode", clip}, "File too large"},
        {"out.mp4", smallFiles, {"encode", clip}, "File too large"},
        {"out.mkv", smallFiles, {"encode", clip}, "File too large"},
        {"out.y4m", smallFiles, {"decode", stream}, "File too large"},
        {"out.rgb", smallFiles, {"decode", stream, "--format", "rgb24"}, "File too large"},
    };
    for (const Case& c : cases) {
        for (bool earlier : {false, true}) {
            SCOPED_TRACE(c.args[0] + " " + c.args[1] + " " + c.output + " " + c.setup +
                         (earlier ? " over an earlier file" : ""));
            unlink(Path(c.output).c_str());
            if (earlier)
                host_test::WriteAll(Path(c.output), kEarlier);
            std::vector<std::string> args = c.args;
            args.insert(args.begin() + 2, Path(c.output));
            const ProcessRun run = c.setup.empty() ? Program(args) : ProgramAfter(c.setup, args);
            EXPECT_EQ(run.exitCode, 1) << run.err;
            EXPECT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
            if (*c.says) { // the output by its own name, and the cause
                EXPECT_EQ(run.err,
                          "korvan-graph: cannot write " + Path(c.output) + ": " + c.says + "\n");
            }
            if (earlier) {
                EXPECT_EQ(host_test::ReadAll(Path(c.output)), kEarlier);
            } else {
                EXPECT_NE(access(Path(c.output).c_str(), F_OK), 0) << "the output was left";
            }
            EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), c.output).empty());
        }
    }
    EXPECT_EQ(host_test::ReadAll(clip), whole);
}

TEST_F(WholeOutputsTest, ADecodeWhoseRegistryFailsLeavesAnEarlierOutputAsItWas) {
    host_test::WriteAll(Path("out.y4m"), kEarlier);
    host_test::WriteAll(Path("broken.hive"), "this is no registry hive\n");
    host_test::CRunningProgram program(
        {KORVAN_GRAPH_PROGRAM, "decode", host_test::FixturePath("high_qcif.264"), Path("out.y4m")},
        m_dir, {"KORVAN_REGISTRY=" + Path("broken.hive")});
    const ProcessRun run = program.Wait();
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(host_test::ReadAll(Path("out.y4m")), kEarlier);
    EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), "out.y4m").empty());
}

TEST_F(WholeOutputsTest, PermissionsAreThoseOfAPlainCreateOrOfTheFileReplaced) {
    const std::string clip = host_test::FixturePath("testsrc_64x48.y4m");
    const std::string stream = host_test::FixturePath("high_qcif.264");
    // A first pass on its own writes only its statistics file.
    host_test::WriteAll(Path("first.xml"), PassSettings(300, Path("first.stats")));
    struct Case {
        const char* output; // the file whose permissions count
        std::vector<std::string> args;
    } cases[] = {
        {"out.mp4", {"encode", clip, Path("out.mp4")}},
        {"out.264", {"encode", clip, Path("out.264"), "--two-pass"}},
        {"out.y4m", {"decode", stream, Path("out.y4m")}},
        {"first.stats", {"encode", clip, Path("unwritten.264"), "--settings", Path("first.xml")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        unlink(Path(c.output).c_str());
        ProcessRun run = ProgramAfter("umask 027", c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Mode(c.output), 0640);
        // Written again over a file of other permissions, which it keeps.
        ASSERT_EQ(chmod(Path(c.output).c_str(), 0604), 0);
        run = ProgramAfter("umask 077", c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(Mode(c.output), 0604);
        EXPECT_GT(host_test::FileSize(Path(c.output)), 0);
        EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), c.output).empty());
    }
}

TEST_F(WholeOutputsTest, OutputsThatAreNoRegularFileAreWrittenInPlace) {
    const std::string stream = host_test::FixturePath("high_qcif.264");
    ProcessRun run = Program({"decode", stream, "/dev/null"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(host_test::TemporaryFilesOf("/dev", "null").empty());

    // A link to a regular file is followed: the link stays, its target gets the pictures.
    host_test::WriteAll(Path("target.y4m"), kEarlier);
    ASSERT_EQ(symlink(Path("target.y4m").c_str(), Path("link.y4m").c_str()), 0);
    run = Program({"decode", stream, Path("link.y4m")});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    struct stat st;
    ASSERT_EQ(lstat(Path("link.y4m").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(host_test::ReadAll(Path("target.y4m")).rfind("YUV4MPEG2 W176 H144 ", 0), 0u);
    EXPECT_TRUE(host_test::TemporaryFilesOf(Folder(), "target.y4m").empty());
}

} // namespace
