// korvan-graph's command line as a user meets it: the help, asked for in every usual way, the
// usage line after a wrong command line, and the files it reads and writes (named ones: "-" is
// refused, and an input is opened once, so that a pipe's pictures are all read).
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>

#include "host_test_support.h"
#include "support/temp_registry.h"

namespace {

using host_test::ProcessRun;

class CommandLineTest : public ::testing::Test {
protected:
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return host_test::RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }
    bool Exists(const std::string& path) const { return access(path.c_str(), F_OK) == 0; }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    host_test::TempDir m_dir;
};

const char* const kCommands[] = {"decode", "encode", "settings", "register", "unregister", "help"};

// The options each command's parser takes: every one must be described in its help.
const struct {
    const char* command;
    std::vector<std::string> options;
} kOptions[] = {
    {"decode", {"--format"}},
    {"encode", {"--settings", "--two-pass", "--input-format", "--top-down", "--size", "--fps"}},
};

std::string UsageOf(const std::string& help) {
    // The usage line, with the lines it continues on (indented by 8).
    std::string usage = help.substr(0, help.find('\n') + 1);
    for (size_t at = usage.size(); help.compare(at, 8, std::string(8, ' ')) == 0;) {
        const size_t end = help.find('\n', at) + 1;
        usage += help.substr(at, end - at);
        at = end;
    }
    return usage;
}

TEST_F(CommandLineTest, HelpIsOnStandardOutputInEveryUsualForm) {
    const ProcessRun whole = Program({"help"});
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.err, "");
    for (const char* form : {"--help", "-h"}) {
        SCOPED_TRACE(form);
        const ProcessRun run = Program({form});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.out, whole.out);
        EXPECT_EQ(run.err, "");
    }
    for (const char* command : kCommands) {
        SCOPED_TRACE(command);
        const ProcessRun own = Program({command, "--help"});
        EXPECT_EQ(own.exitCode, 0);
        EXPECT_EQ(own.err, "");
        EXPECT_EQ(own.out.rfind(std::string("usage: korvan-graph ") + command, 0), 0u) << own.out;
        // The top-level help holds each command's own, word for word.
        EXPECT_NE(whole.out.find("\n" + own.out), std::string::npos) << own.out;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{command, "-h"}, std::vector<std::string>{"help", command}}) {
            const ProcessRun again = Program(args);
            EXPECT_EQ(again.exitCode, 0);
            EXPECT_EQ(again.out, own.out);
        }
    }
    // An option after the files asks for help too, and nothing runs.
    const ProcessRun late = Program({"decode", Path("in.264"), Path("out.y4m"), "--help"});
    EXPECT_EQ(late.exitCode, 0);
    EXPECT_EQ(late.out, Program({"decode", "--help"}).out);
    EXPECT_FALSE(Exists(Path("out.y4m")));
    // Help needs no module and registers none.
    EXPECT_FALSE(Exists(m_registry.Path())) << "the help registered the module";
}

TEST_F(CommandLineTest, EveryOptionIsInTheUsageLineAndDescribed) {
    for (const auto& c : kOptions) {
        const std::string help = Program({c.command, "--help"}).out;
        const std::string usage = UsageOf(help);
        const std::vector<std::string> lines = host_test::Lines(help.substr(usage.size()));
        for (const std::string& option : c.options) {
            SCOPED_TRACE(std::string(c.command) + " " + option);
            EXPECT_NE(usage.find(option), std::string::npos) << usage;
            // A line of the description column names it and says what it is.
            const auto described = std::find_if(lines.begin(), lines.end(), [&](const auto& l) {
                const size_t at = l.find_first_not_of(' ');
                return l.compare(at, option.size() + 1, option + " ") == 0 &&
                       l.find_first_not_of(' ', l.find("  ", at)) != std::string::npos;
            });
            EXPECT_NE(described, lines.end()) << help;
        }
    }
}

// A wrong command line: one error line, then the usage line the help shows, on stderr; exit 2.
TEST_F(CommandLineTest, WrongUsageGivesTheHelpsUsageLineOnStandardError) {
    const struct {
        std::vector<std::string> args;
        const char* usageOf; // the command whose usage follows; empty: every command's
    } cases[] = {
        {{"decode", Path("in.264")}, "decode"},
        {{"decode", Path("in.264"), Path("out.yuv"), "--bogus"}, "decode"},
        {{"encode", Path("in.y4m"), Path("out.264"), "--input-format", "nv12"}, "encode"},
        {{"settings", "--bogus"}, "settings"},
        {{"register", "now"}, "register"},
        {{"unregister", "now"}, "unregister"},
        {{"help", "transcode"}, "help"},
        {{"transcode"}, ""},
    };
    const std::string whole = Program({"help"}).out;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args.back());
        const ProcessRun run = Program(c.args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        ASSERT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
        const std::string after = run.err.substr(run.err.find('\n') + 1);
        if (*c.usageOf) {
            const std::string usage = UsageOf(Program({c.usageOf, "--help"}).out);
            EXPECT_EQ(after.rfind(usage, 0), 0u) << run.err;
        } else {
            // The usage lines of the whole help.
            const size_t from = whole.find("usage:\n"), to = whole.find("\n\n", from);
            EXPECT_EQ(after.rfind(whole.substr(from, to - from + 1), 0), 0u) << run.err;
        }
    }
    const ProcessRun bare = Program({});
    EXPECT_EQ(bare.exitCode, 2);
    EXPECT_EQ(bare.out, "");
    EXPECT_EQ(bare.err.rfind("usage:\n", 0), 0u) << bare.err;
}

// ffmpeg and the x264 tool read standard input or write standard output for "-"; here it is
// refused in one line, before anything is read or written (no file named "-" either).
TEST_F(CommandLineTest, AStandardStreamIsRefusedInOneLine) {
    const std::string clip = host_test::FixturePath("testsrc_64x48.y4m");
    const std::string stream = host_test::FixturePath("small_100x60.264");
    ASSERT_FALSE(Exists("-")) << "a file named \"-\" lies in the test's folder";
    const std::vector<std::string> cases[] = {
        {"decode", stream, "-"},
        {"decode", "-", Path("out.y4m")},
        {"encode", clip, "-"},
        {"encode", "-", Path("out.264")},
        {"encode", clip, Path("out.264"), "--settings", "-"},
        {"encode", clip, Path("out.264"), "--settings=-"},
    };
    for (const std::vector<std::string>& args : cases) {
        SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
        const ProcessRun run = Program(args);
        EXPECT_EQ(run.exitCode, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err,
                  "korvan-graph: \"-\" (standard input or output) is not offered: name the input "
                  "and output files\n");
        EXPECT_FALSE(Exists("-")) << "a file named \"-\" was written";
        unlink("-");
        EXPECT_FALSE(Exists(Path("out.y4m")) || Exists(Path("out.264")));
    }
}

// A named pipe feeding the encoder: one opening reads every picture; two passes, which read the
// input twice, are refused in one line.
TEST_F(CommandLineTest, APipeIsReadOnceAndTwoPassesOverItAreRefused) {
    const std::string clip = host_test::ReadAll(host_test::FixturePath("testsrc_64x48.y4m"));
    size_t pictures = 0;
    for (size_t at = clip.find("FRAME"); at != std::string::npos; at = clip.find("FRAME", at + 5))
        ++pictures;
    ASSERT_GT(pictures, 1u);
    const std::string pipe = Path("pipe.y4m");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // The clip into the pipe from another process, which ends with the reader or with its last
    // byte.
    auto feed = [&]() {
        const pid_t writer = fork();
        if (writer == 0) {
            // Only system calls from here: the test process may have other threads.
            const int fd = open(pipe.c_str(), O_WRONLY);
            for (size_t done = 0; fd >= 0 && done < clip.size();) {
                const ssize_t n = write(fd, clip.data() + done, clip.size() - done);
                if (n <= 0)
                    _exit(1);
                done += static_cast<size_t>(n);
            }
            _exit(0);
        }
        return writer;
    };
    auto stop = [](pid_t writer) {
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
    };

    // Within a time limit: a program that opened the pipe a second time would wait for a writer
    // forever.
    auto limited = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"timeout", "-s", "KILL", "60", KORVAN_GRAPH_PROGRAM});
        return host_test::RunProcess(std::move(args), m_dir);
    };
    pid_t writer = feed();
    ASSERT_GT(writer, 0);
    const ProcessRun run = limited({"encode", pipe, Path("out.264")});
    stop(writer);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(host_test::ProbeFrameTimes(Path("out.264"), m_dir).size(), pictures);

    writer = feed();
    ASSERT_GT(writer, 0);
    const ProcessRun twice = limited({"encode", pipe, Path("twice.264"), "--two-pass"});
    stop(writer);
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_EQ(twice.out, "");
    EXPECT_EQ(twice.err, "korvan-graph: " + pipe +
                             " cannot be read twice (a pipe is read only once), and --two-pass "
                             "reads it twice: give a file\n");
    EXPECT_FALSE(Exists(Path("twice.264")));
    EXPECT_FALSE(Exists(Path("twice.264.stats")));
}

} // namespace
