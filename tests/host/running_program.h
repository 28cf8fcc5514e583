// What the tests of interrupted and failing runs share: a program started as a child process
// that a test watches and sends signals to while it runs, clips made by ffmpeg, and what a run
// leaves beside its output (the hidden temporary files an output is written through).
#pragma once

#include <chrono>
#include <csignal>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/program_run.h"
#include "host_test_support.h"
#include <dirent.h>

namespace host_test {

class CRunningProgram {
public:
    // Starts args[0] (a path, or a name looked up in PATH) with no standard input, its output
    // and errors into files in dir, with extraEnvironment's "NAME=value" entries added to (or
    // replacing) this process's.
    CRunningProgram(std::vector<std::string> args, const TempDir& dir,
                    const std::vector<std::string>& extraEnvironment = {})
        : m_out(dir.Path(".running.out")), m_err(dir.Path(".running.err")) {
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> environment = e2e::EnvironmentWith(extraEnvironment);
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&files, 1, m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&files, 2, m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        if (posix_spawnp(&m_pid, argv[0], &files, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&files);
        EXPECT_GT(m_pid, 0) << "cannot start " << args[0];
    }
    ~CRunningProgram() {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            Wait();
        }
        unlink(m_out.c_str());
        unlink(m_err.c_str());
    }
    CRunningProgram(const CRunningProgram&) = delete;
    CRunningProgram& operator=(const CRunningProgram&) = delete;

    // Whether the child has not ended yet.
    bool Running() {
        if (m_pid <= 0 || m_ended)
            return false;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) != m_pid)
            return true;
        Ended(status);
        return false;
    }

    // Waits until ready() answers true while the child runs (true), or the child ends or
    // timeoutMs pass first (false).
    bool WaitWhileRunning(const std::function<bool()>& ready, int timeoutMs = 20000) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Running() && std::chrono::steady_clock::now() < until) {
            if (ready())
                return Running();
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        return false;
    }

    void Signal(int signal) {
        if (m_pid > 0 && !m_ended)
            kill(m_pid, signal);
    }

    // Waits for the end: the exit code (128 + the signal when one ended it) and what it wrote.
    ProcessRun Wait() {
        if (m_pid > 0 && !m_ended) {
            int status = 0;
            waitpid(m_pid, &status, 0);
            Ended(status);
        }
        m_run.out = ReadAll(m_out);
        m_run.err = ReadAll(m_err);
        return m_run;
    }

private:
    void Ended(int status) {
        m_ended = true;
        m_run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    std::string m_out, m_err;
    pid_t m_pid = -1;
    bool m_ended = false;
    ProcessRun m_run;
};

// The names in folder that begin with prefix.
inline std::vector<std::string> NamesStartingWith(const std::string& folder,
                                                  const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (const dirent* entry = readdir(dir))
            if (std::string(entry->d_name).rfind(prefix, 0) == 0)
                names.push_back(entry->d_name);
        closedir(dir);
    }
    return names;
}

// The temporary files that an output called name in folder is written through.
inline std::vector<std::string> TemporaryFilesOf(const std::string& folder,
                                                 const std::string& name) {
    return NamesStartingWith(folder, "." + name + ".");
}

// A testsrc2 clip made by ffmpeg in dir: pictures of size ("WxH") at 25 a second, as
// YUV4MPEG2, or encoded by libx264 without B-frames when name ends in .264. Its path.
inline std::string FfmpegClip(const TempDir& dir, const std::string& name, const char* size,
                              int pictures) {
    std::vector<std::string> args = {"ffmpeg",    "-nostdin",
                                     "-v",        "error",
                                     "-f",        "lavfi",
                                     "-i",        std::string("testsrc2=size=") + size + ":rate=25",
                                     "-frames:v", std::to_string(pictures),
                                     "-pix_fmt",  "yuv420p"};
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".264") == 0)
        args.insert(args.end(), {"-c:v", "libx264", "-bf", "0"});
    args.push_back(dir.Path(name));
    const ProcessRun run = RunProcess(args, dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return dir.Path(name);
}

inline long long FileSize(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

} // namespace host_test
