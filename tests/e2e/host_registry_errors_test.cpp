// korvan-graph when the registry hive cannot be used: one line that names the hive file and the
// cause, a non-zero exit, and the hive as it was.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include <gtest/gtest.h>

#include "program_run.h"
#include "support/temp_registry.h"

namespace {

class HostRegistryErrorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan-graph-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { rmdir(m_dir.c_str()); }

    // Runs the program and checks the one line that it must print.
    void ExpectOneLineNaming(const std::vector<std::string>& args, const std::string& hive,
                             const std::string& cause,
                             const std::vector<std::string>& environment = {}) {
        const e2e::ProgramRun run = e2e::RunProgram(args, m_dir, environment);
        EXPECT_EQ(run.exitCode, 1) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_NE(run.err.find(hive), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(cause), std::string::npos) << run.err;
    }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    std::string m_dir;
};

TEST_F(HostRegistryErrorsTest, EachHiveFailureIsOneLineNamingTheHiveAndTheCause) {
    const std::string hive = m_registry.Path();
    const std::string folder = hive.substr(0, hive.rfind('/'));
    const std::string missing = folder + "/missing/registry";
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string hiveText; // written first unless empty
        mode_t hiveMode;      // 0: the hive is made by a registration first
        std::string path;     // the hive the program uses
        const char* cause;
    } cases[] = {
        {"corrupt", {"register"}, "not a hive\n", 0644, hive, "not a registry hive"},
        {"read-only file", {"unregister"}, "", 0444, hive, "read-only"},
        {"missing folder", {"register"}, "", 0644, missing, "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(hive.c_str());
        if (!c.hiveText.empty())
            std::ofstream(hive, std::ios::binary) << c.hiveText;
        else
            ASSERT_EQ(e2e::RunProgram({"register"}, m_dir).exitCode, 0);
        ASSERT_EQ(chmod(hive.c_str(), c.hiveMode), 0);
        const std::string before = e2e::ReadWholeFile(hive);
        ExpectOneLineNaming(c.args, c.path, c.cause, {"KORVAN_REGISTRY=" + c.path});
        EXPECT_EQ(e2e::ReadWholeFile(hive), before) << "the hive was changed";
        chmod(hive.c_str(), 0644);
    }
}

// Root may create files in any folder; as root the program runs as "nobody" here, in a folder
// of that user's.
TEST_F(HostRegistryErrorsTest, AReadOnlyFolderIsNamedWithTheCause) {
    constexpr int kNobody = 65534;
    const int user = geteuid() == 0 ? kNobody : -1;
    const std::string hive = m_registry.Path();
    const std::string folder = hive.substr(0, hive.rfind('/'));
    if (user != -1) {
        ASSERT_EQ(chown(folder.c_str(), kNobody, kNobody), 0);
    }
    const e2e::ProgramRun first = e2e::RunProgram({"register"}, m_dir, {}, user);
    if (user != -1 && first.exitCode != 0) {
        GTEST_SKIP() << "the program cannot run as user " << user << " here: " << first.err;
    }
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const std::string before = e2e::ReadWholeFile(hive);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    const e2e::ProgramRun run = e2e::RunProgram({"unregister"}, m_dir, {}, user);
    chmod(folder.c_str(), 0700);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("korvan-graph: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(hive + ": "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("Permission denied"), std::string::npos) << run.err;
    EXPECT_EQ(e2e::ReadWholeFile(hive), before);
}

} // namespace
