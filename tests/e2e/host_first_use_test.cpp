// korvan-graph's first use of a hive: processes started together on a fresh hive all find the
// module registered whole (one registers it, the others use it), registrations and removals at
// the same moment all end well, and the registering run says which hive it wrote.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>

#include "graph/module_registration.h"
#include "program_run.h"
#include "support/temp_registry.h"

namespace {

class HostFirstUseTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-graph-first-use-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    // Removes the hive, so that the next run meets a fresh one.
    void FreshHive() const {
        unlink(m_registry.Path().c_str());
        unlink((m_registry.Path() + ".lock").c_str());
    }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    std::string m_dir;
};

std::string Fixture(const std::string& name) {
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + name;
}

off_t FileSize(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Batch jobs on a fresh machine: every run of a batch started at once succeeds, whichever of
// them registers the module.
TEST_F(HostFirstUseTest, ProcessesStartedTogetherOnAFreshHiveAllSucceed) {
    constexpr int kRounds = 8;
    constexpr int kProcesses = 10;
    constexpr off_t kPictureBytes = 6 * (100 * 60 + 2 * 50 * 30);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        FreshHive();
        std::vector<std::vector<std::string>> runs;
        for (int i = 0; i < kProcesses; ++i) {
            if (i == kProcesses - 1) // the encoder's class, through COM alone
                runs.push_back({"settings", "KorvanEncoderPropertyPageControlStartDefaults"});
            else
                runs.push_back({"decode", Fixture("small_100x60.264"),
                                Path("pictures" + std::to_string(i) + ".yuv")});
        }
        const std::vector<e2e::ProgramRun> results = e2e::RunProgramsTogether(runs, m_dir);
        int registering = 0;
        for (size_t i = 0; i < results.size(); ++i) {
            const e2e::ProgramRun& run = results[i];
            EXPECT_EQ(run.exitCode, 0) << runs[i][0] << ": " << run.err;
            registering += run.err.find("registered ") != std::string::npos;
            if (runs[i][0] == "decode") {
                EXPECT_EQ(FileSize(runs[i][2]), kPictureBytes) << run.err;
            } else {
                EXPECT_NE(run.out.find("<KorvanEncoderPropertyPageControl "), std::string::npos)
                    << run.err;
            }
        }
        EXPECT_EQ(registering, 1) << "one run registers the module, the others use it";
        if (HasFailure())
            break;
    }
    EXPECT_EQ(korvan::host::RegisteredDecoderModule(), KORVAN_MODULE_PATH);
}

// Registrations and removals at one moment take turns: each ends well, and the hive holds the
// one of the last of them.
TEST_F(HostFirstUseTest, RegistrationsAndRemovalsAtOneMomentAllEndWell) {
    constexpr int kRounds = 4;
    constexpr int kProcesses = 8;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::vector<std::string>> runs;
        for (int i = 0; i < kProcesses; ++i)
            runs.push_back({i % 2 == 0 ? "register" : "unregister"});
        const std::vector<e2e::ProgramRun> results = e2e::RunProgramsTogether(runs, m_dir);
        for (size_t i = 0; i < results.size(); ++i) {
            EXPECT_EQ(results[i].exitCode, 0) << runs[i][0] << ": " << results[i].err;
            EXPECT_EQ(results[i].err, "");
        }
        if (HasFailure())
            break;
    }
    // Whatever the order was, the hive holds a whole registration or none.
    const e2e::ProgramRun registration = e2e::RunProgram({"register"}, m_dir);
    ASSERT_EQ(registration.exitCode, 0) << registration.err;
    const e2e::ProgramRun decode =
        e2e::RunProgram({"decode", Fixture("small_100x60.264"), Path("pictures.yuv")}, m_dir);
    EXPECT_EQ(decode.exitCode, 0) << decode.err;
    EXPECT_EQ(decode.err, "");
}

// The run that registers the module names the hive it wrote, wherever the environment puts it;
// the folders of the default places are made, $HOME too.
TEST_F(HostFirstUseTest, TheRegisteringRunNamesTheHive) {
    const std::string home = Path("home/user"), config = Path("config");
    const std::string clip = Fixture("testsrc_64x48.y4m");
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> environment;
        std::string hive;
    } cases[] = {
        {{"decode", Fixture("small_100x60.264"), Path("pictures.yuv")},
         {"KORVAN_REGISTRY=", "XDG_CONFIG_HOME=", "HOME=" + home},
         home + "/.config/korvan/registry"},
        {{"encode", clip, Path("stream.264")},
         {"KORVAN_REGISTRY=", "XDG_CONFIG_HOME=" + config, "HOME=" + home},
         config + "/korvan/registry"},
        {{"settings", "KorvanEncoderPropertyPageControlStartDefaults"},
         {"KORVAN_REGISTRY=" + Path("own-hive")},
         Path("own-hive")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0]);
        const e2e::ProgramRun run = e2e::RunProgram(c.args, m_dir, c.environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err, std::string("korvan-graph: registered ") + KORVAN_MODULE_PATH + " in " +
                               c.hive + "\n");
        EXPECT_NE(e2e::ReadWholeFile(c.hive).find(KORVAN_MODULE_PATH), std::string::npos);
        // Registered now: the next run there says nothing of it.
        EXPECT_EQ(e2e::RunProgram(c.args, m_dir, c.environment).err, "");
    }
}

// A program that does not take the hive's lock (here: one that replaces the hive by an empty one
// again and again) deletes the keys a registration is writing: the line says so in words.
TEST_F(HostFirstUseTest, AKeyDeletedUnderARegistrationIsNamedInWords) {
    const std::string hive = m_registry.Path();
    const std::string empty = Path("empty"), staged = Path("staged");
    std::ofstream(empty).flush();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the test process may have other threads. A rename over
        // the same file (the hive still the empty one) does nothing and leaves staged behind.
        for (;;) {
            unlink(staged.c_str());
            if (link(empty.c_str(), staged.c_str()) != 0 ||
                rename(staged.c_str(), hive.c_str()) != 0)
                _exit(1);
        }
    }
    e2e::ProgramRun failed;
    for (int attempt = 0; attempt < 20 && failed.exitCode <= 0; ++attempt) {
        const e2e::ProgramRun run = e2e::RunProgram({"register"}, m_dir);
        if (run.exitCode != 0)
            failed = run;
    }
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_EQ(failed.exitCode, 1) << "no registration met a deleted key";
    EXPECT_EQ(std::count(failed.err.begin(), failed.err.end(), '\n'), 1) << failed.err;
    EXPECT_NE(failed.err.find("failed (0x800703FA): another program deleted a key of the "
                              "module's while this one wrote it"),
              std::string::npos)
        << failed.err;
}

} // namespace
