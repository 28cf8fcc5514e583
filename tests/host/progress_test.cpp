// Progress and summaries as a user sees them: on a terminal the progress line gives the total, a
// percentage and the time left, per pass, and clears what it overwrites; on no terminal there is
// none. The encode summary states the file's size and the stream's profile and level (checked
// with ffprobe), and a line says when that level is below what the pictures need.
#include <regex>

#include "commands/progress_text.h"
#include "program_test.h"
#include "settings_test_support.h"

// After the platform's headers: <fcntl.h> defines LOCK_WRITE, a name IStream's lock types use.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

namespace {

using host_test::ProcessRun;

// Runs argv with its standard error on a new pseudo-terminal (standard output into a file of
// dir), and returns everything the terminal received.
ProcessRun RunOnTerminal(std::vector<std::string> args, const host_test::TempDir& dir) {
    ProcessRun run;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        ADD_FAILURE() << "no pseudo-terminal";
        return run;
    }
    const std::string slave = ptsname(master);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string out = dir.Path(".terminal.out");
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls from here to the exec: the test process may have other threads.
        const int err = open(slave.c_str(), O_RDWR | O_NOCTTY);
        const int in = open("/dev/null", O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || in < 0 || outFd < 0 || dup2(in, 0) < 0 || dup2(outFd, 1) < 0 ||
            dup2(err, 2) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    // Read while the program runs: a full terminal would stop it.
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 100) > 0) {
            char buffer[4096];
            const ssize_t n = read(master, buffer, sizeof(buffer));
            if (n > 0) {
                run.err.append(buffer, static_cast<size_t>(n));
                continue;
            }
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            char buffer[4096];
            ssize_t n;
            while (poll(&p, 1, 0) > 0 && (n = read(master, buffer, sizeof(buffer))) > 0)
                run.err.append(buffer, static_cast<size_t>(n));
            break;
        }
    }
    close(master);
    run.out = host_test::ReadAll(out);
    return run;
}

// The progress lines a terminal was shown: the texts between a carriage return and the erase to
// the end of the line.
std::vector<std::string> ProgressLines(const std::string& terminal) {
    std::vector<std::string> lines;
    const std::regex line("\r([^\r\n\x1b]+)\x1b\\[K");
    for (std::sregex_iterator i(terminal.begin(), terminal.end(), line), end; i != end; ++i)
        lines.push_back((*i)[1]);
    return lines;
}

// Settings that make the engine slow enough for the progress line to show on a small clip:
// an exhaustive motion search over many references with the finest refinement.
std::string SlowSettings() {
    return host_test::StartDefaultsWithCells({{"eMEType", "3"},
                                              {"iMEMESearchRange", "32"},
                                              {"eMESubPelRefinement", "7"},
                                              {"iMEMaxRefFrames", "16"},
                                              {"bSCUseCabac", "true"},
                                              {"eRCTrellisMode", "2"}});
}

class ProgressTest : public host_test::ProgramTest {
protected:
    ProcessRun OnTerminal(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return RunOnTerminal(std::move(args), m_dir);
    }
    void Ffmpeg(std::vector<std::string> args) {
        args.insert(args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
        const ProcessRun run = host_test::RunProcess(std::move(args), m_dir);
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
};

TEST(ProgressText, GivesTotalPercentageAndTimeLeftWhenTheTotalIsKnown) {
    using korvan::host::ProgressText;
    EXPECT_EQ(ProgressText("first pass: ", 30, 120, 2.0, ", 700 kbit/s"),
              "first pass: 30/120 pictures (25%), 15.0 fps, 700 kbit/s, 0:00:06 left");
    EXPECT_EQ(ProgressText("", 1, 90001, 1.0), "1/90001 pictures (0%), 1.0 fps, 25:00:00 left");
    EXPECT_EQ(ProgressText("", 0, 50, 0.25), "0/50 pictures (0%), 0.0 fps");
    // No total, or an estimate passed: the pictures so far.
    EXPECT_EQ(ProgressText("", 30, 0, 2.0), "30 pictures, 15.0 fps");
    EXPECT_EQ(ProgressText("", 61, 60, 2.0), "61 pictures, 30.5 fps");
}

TEST_F(ProgressTest, TwoPassesShowTheirProgressEachOnTheTerminalOnly) {
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=352x288:rate=25", "-frames:v", "80", "-pix_fmt",
            "yuv420p", Path("cif.y4m")});
    host_test::WriteAll(Path("slow.xml"), SlowSettings());
    const std::vector<std::string> args = {"encode",     Path("cif.y4m"), Path("cif.mp4"),
                                           "--two-pass", "--settings",    Path("slow.xml")};
    const ProcessRun terminal = OnTerminal(args);
    ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
    const std::vector<std::string> lines = ProgressLines(terminal.err);
    const std::regex first("first pass: [0-9]+/80 pictures \\([0-9]+%\\), [0-9.]+ fps, "
                           "[0-9]+:[0-9]{2}:[0-9]{2} left");
    const std::regex second("second pass: [0-9]+/80 pictures \\([0-9]+%\\), [0-9.]+ fps, "
                            "[0-9]+ kbit/s, [0-9]+:[0-9]{2}:[0-9]{2} left");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return std::regex_match(l, first);
    })) << terminal.err;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
        return std::regex_match(l, second);
    })) << terminal.err;
    // The last thing on the terminal wipes the line.
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\x1b[K") << terminal.err;

    const ProcessRun file = Program(args);
    ASSERT_EQ(file.exitCode, 0) << file.err;
    EXPECT_EQ(file.err, "");
}

TEST_F(ProgressTest, ADecodeShowsTheContainersPictureCount) {
    // Lossless 4:4:4 noise: slow enough to decode for the line to show.
    Ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25,noise=alls=60:allf=t", "-frames:v",
            "60", "-c:v", "libx264", "-preset", "ultrafast", "-qp", "0", "-pix_fmt", "yuv444p",
            Path("noisy.mp4")});
    const ProcessRun terminal = OnTerminal({"decode", Path("noisy.mp4"), "/dev/null"});
    ASSERT_EQ(terminal.exitCode, 0) << terminal.err;
    const std::regex line("[0-9]+/60 pictures \\([0-9]+%\\), [0-9.]+ fps(, [0-9:]+ left)?");
    const std::vector<std::string> lines = ProgressLines(terminal.err);
    ASSERT_FALSE(lines.empty()) << terminal.err;
    for (const std::string& l : lines)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    EXPECT_EQ(terminal.err.substr(terminal.err.size() - 4), "\r\x1b[K") << terminal.err;
}

TEST_F(ProgressTest, TheSummaryStatesTheFilesSizeAndTheStreamsProfileAndLevel) {
    const std::string clip = host_test::FixturePath("testsrc_64x48.y4m");
    for (const char* output : {"clip.mp4", "clip.mkv", "clip.264"}) {
        SCOPED_TRACE(output);
        const ProcessRun run = Program({"encode", clip, Path(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        struct stat st;
        ASSERT_EQ(stat(Path(output).c_str(), &st), 0);
        EXPECT_NE(run.out.find(", " + std::to_string(st.st_size) + " bytes, "), std::string::npos)
            << run.out;
        const ProcessRun probe = host_test::RunProcess(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=profile,level", "-of", "csv=p=0", Path(output)},
            m_dir);
        ASSERT_EQ(probe.exitCode, 0) << probe.err;
        const std::vector<std::string> fields = host_test::Fields(host_test::Lines(probe.out)[0]);
        ASSERT_EQ(fields.size(), 2u) << probe.out;
        const int level = std::atoi(fields[1].c_str());
        const std::string stated = "(H.264 " + fields[0] + " profile, level " +
                                   std::to_string(level / 10) +
                                   (level % 10 ? "." + std::to_string(level % 10) : "") + ", ";
        EXPECT_NE(run.out.find(stated), std::string::npos) << run.out << stated;
    }
}

TEST_F(ProgressTest, ALevelBelowWhatThePicturesNeedIsNamedInOneLine) {
    const std::string clip = host_test::ReadAll(host_test::FixturePath("testsrc_64x48.y4m"));
    std::string fast = clip;
    fast.replace(fast.find(" F25:1 "), 7, " F1000:1 ");
    host_test::WriteAll(Path("fast.y4m"), fast);
    std::string wide = "YUV4MPEG2 W512 H256 F25:1 Ip A1:1\n";
    for (int i = 0; i < 2; ++i)
        wide += "FRAME\n" + std::string(512 * 256 * 3 / 2, '\x80');
    host_test::WriteAll(Path("wide.y4m"), wide);
    const struct {
        const char* input;
        std::string says; // empty: no warning
    } cases[] = {
        {"wide.y4m", "the stream states level 1.3, below what 512x256 at 25/1 fps needs (level "
                     "2.1): 512 macroblocks a picture (32x16), where it allows 396; 12800 "
                     "macroblocks a second, where it allows 11880"},
        {"fast.y4m", "the stream states level 1.3, below what 64x48 at 1000/1 fps needs (level "
                     "2.1): 12000 macroblocks a second, where it allows 11880"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const ProcessRun run = Program({"encode", Path(c.input), Path("out.264")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, "korvan-graph: warning: " + Path("out.264") + ": " + c.says + "\n");
    }
    const ProcessRun fits =
        Program({"encode", host_test::FixturePath("testsrc_64x48.y4m"), Path("out.264")});
    ASSERT_EQ(fits.exitCode, 0) << fits.err;
    EXPECT_EQ(fits.err, "");
}

} // namespace
