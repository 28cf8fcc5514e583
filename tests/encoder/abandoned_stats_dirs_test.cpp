// The engine shell's private statistics folders that killed processes leave behind: a later open
// removes those, and nothing else that looks like them.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/avc_encoder.h"
#include "encoder_test_support.h"

namespace {

using korvan::test::DefaultParams;
using korvan::test::FileExists;
using korvan::test::ScopedTempDir;
using korvan::test::SyntheticPictures;

// Forks a process that runs a first pass, kills it in mid-pass, then opens a first pass of its own
// in the same directory and checks which entries survive. FirstPassChild holds the child's process
// id and learns through a pipe that pictures were encoded, so the child's folder is looked for
// only once it exists. FoldersOf finds folders by the id in their names and MakeFolderWithFile
// plants decoys. The child has to be killed and reaped before the second open, because the folder
// of a running process is expected to stay.
constexpr int kWidth = 160;
constexpr int kHeight = 96;

// Keeps the stats pointer without taking ownership, so the file object must outlive the open
// engine. Macroblock tree is off because libx264 would otherwise write a second statistics file
// for it.
AVCEncoderParams FirstPassParams(CAVCPassStatsFile* stats) {
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    params.x264.rc.i_rc_method = X264_RC_ABR;
    params.x264.rc.i_bitrate = 300;
    params.x264.rc.b_mb_tree = 0;
    params.x264.rc.b_stat_write = 1;
    params.pStatsFile = stats;
    return params;
}

// A child process in the middle of a first pass into statsPath, killed when the object goes.
class FirstPassChild {
public:
    // Blocks until the child reports or ends. A failed pipe or fork, or a child that could not
    // encode, leaves Running() false, so callers check that before using Pid().
    explicit FirstPassChild(const std::string& statsPath) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(ready[0]);
            // The child ends in an endless pause, so it would outlive a test process that crashed
            // before Kill() ran.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            RunFirstPass(statsPath, ready[1]);
            _exit(1);
        }
        // The parent's copy of the write end must go before the read: while it stayed open, a
        // child that exited early would give no end of file and the read would hang.
        close(ready[1]);
        char byte = 0;
        m_bRunning = m_pid > 0 && read(ready[0], &byte, 1) == 1;
        close(ready[0]);
    }
    ~FirstPassChild() { Kill(); }
    FirstPassChild(const FirstPassChild&) = delete;
    FirstPassChild& operator=(const FirstPassChild&) = delete;

    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_bRunning; }
    // SIGKILL, and the child reaped: its process id no longer names a process.
    void Kill() {
        // Makes a second call harmless, as when the destructor follows an explicit Kill(). It also
        // keeps -1 away from kill(), where it would mean every process this user may signal.
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        // Until it is reaped, the dead child stays a zombie whose id still exists, and kill(gone,
        // 0) in the test would succeed.
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_bRunning = false;
    }

private:
    // Opens the pass, encodes a few pictures, tells the parent and waits to be killed.
    static void RunFirstPass(const std::string& statsPath, int ready) {
        CAVCEncoder shell;
        const std::u16string wide(statsPath.begin(), statsPath.end());
        if (shell.StatsFile().Open(1, wide.c_str()) != S_OK)
            return;
        AVCEncoderParams params = FirstPassParams(&shell.StatsFile());
        if (shell.Open(&params) != S_OK)
            return;
        SyntheticPictures pictures(kWidth, kHeight);
        x264_nal_t* nals;
        int n;
        x264_picture_t out;
        for (int i = 0; i < 5; ++i)
            if (shell.Encode(&nals, &n, pictures.Next(), &out) != S_OK)
                return;
        if (write(ready, "r", 1) != 1)
            return;
        // Never returning keeps the shell's destructor from running, so SIGKILL finds the folder
        // still in place.
        for (;;)
            pause();
    }

    pid_t m_pid = -1;
    bool m_bRunning = false;
};

std::vector<std::string> FoldersOf(const ScopedTempDir& tmp, pid_t pid) {
    // The closing dash keeps a shorter id from matching a longer one: the lead for 12 does not fit
    // korvan-stats-123-abcdef.
    const std::string lead = "korvan-stats-" + std::to_string(pid) + "-";
    std::vector<std::string> found;
    for (const std::string& name : tmp.Entries())
        if (name.compare(0, lead.size(), lead) == 0)
            found.push_back(name);
    return found;
}

void MakeFolderWithFile(const std::string& path) {
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0) << path;
    std::FILE* file = std::fopen((path + "/stats.temp").c_str(), "wb");
    ASSERT_TRUE(file);
    std::fclose(file);
}

TEST(AbandonedStatsFolders, ALaterOpenRemovesOnlyThoseOfKilledProcesses) {
    ScopedTempDir tmp;
    const std::string base = tmp.Path() + "/";
    FirstPassChild child(base + "child.stats");
    ASSERT_TRUE(child.Running());
    const pid_t gone = child.Pid();
    const std::vector<std::string> left = FoldersOf(tmp, gone);
    ASSERT_EQ(left.size(), 1u) << "the folder's name carries the process id";
    EXPECT_TRUE(FileExists(base + left[0] + "/stats.temp"));
    child.Kill();
    ASSERT_EQ(kill(gone, 0), -1) << "the child's process id names no process now";
    EXPECT_EQ(FoldersOf(tmp, gone), left) << "a killed process removes nothing itself";

    // Names that are not exactly the shell's pattern, a link and a file of the pattern, the
    // folder of a process that runs, and (where this user may give one away) another user's.
    const std::string dead = "korvan-stats-" + std::to_string(gone);
    const std::string alive = "korvan-stats-" + std::to_string(getpid()) + "-alive1";
    // Near misses, each wrong in one respect: no suffix, a suffix of seven or five characters
    // instead of six, a zero before the id, an underscore in the suffix, a letter after the id, an
    // empty id, letters for an id. The last one fits the pattern, but its process is this one.
    std::vector<std::string> kept = {dead,
                                     dead + "-abcdefg",
                                     dead + "-abcde",
                                     "korvan-stats-0" + std::to_string(gone) + "-abcdef",
                                     dead + "-ab_def",
                                     dead + "x-abcdef",
                                     "korvan-stats--abcdef",
                                     "korvan-stats-abc123",
                                     alive};
    for (const std::string& name : kept)
        MakeFolderWithFile(base + name);
    MakeFolderWithFile(base + "target");
    ASSERT_EQ(symlink((base + "target").c_str(), (base + dead + "-link01").c_str()), 0);
    std::FILE* file = std::fopen((base + dead + "-file01").c_str(), "wb");
    ASSERT_TRUE(file);
    std::fclose(file);
    const std::string other = dead + "-other1";
    MakeFolderWithFile(base + other);
    // Giving a folder away normally needs privileges. Where chown fails, the folder is simply
    // another one of the dead process, and the test checks nothing about it.
    if (chown((base + other).c_str(), 65534, 65534) == 0)
        kept.push_back(other);

    CAVCEncoder shell;
    const std::u16string wide = std::u16string(base.begin(), base.end()) + u"next.stats";
    ASSERT_EQ(shell.StatsFile().Open(1, wide.c_str()), S_OK);
    AVCEncoderParams params = FirstPassParams(&shell.StatsFile());
    ASSERT_EQ(shell.Open(&params), S_OK);

    EXPECT_FALSE(FileExists(base + left[0])) << "the killed process's folder is gone";
    for (const std::string& name : kept)
        EXPECT_TRUE(FileExists(base + name + "/stats.temp")) << name << " stays whole";
    EXPECT_TRUE(FileExists(base + dead + "-link01"));
    EXPECT_TRUE(FileExists(base + "target/stats.temp")) << "a link is never followed";
    EXPECT_TRUE(FileExists(base + dead + "-file01"));
    EXPECT_EQ(FoldersOf(tmp, getpid()).size(), 2u) << "this process's own, and the decoy";
    shell.Close();
    EXPECT_EQ(FoldersOf(tmp, getpid()), std::vector<std::string>{alive});
}

} // namespace
