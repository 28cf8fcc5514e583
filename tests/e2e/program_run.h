// korvan-graph run as a separate process with the test's environment, its output streams caught.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace e2e {

struct ProgramRun {
    int exitCode = -1; // 128 + the signal when killed
    std::string out;
    std::string err;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// This process's environment with extraEnvironment's "NAME=value" entries added to it, or in
// place of its own entries of those names.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extraEnvironment) {
    std::vector<std::string> environment(extraEnvironment);
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        bool replaced = false;
        for (const std::string& extra : extraEnvironment)
            replaced |= entry.compare(0, extra.find('=') + 1, extra, 0, extra.find('=') + 1) == 0;
        if (!replaced)
            environment.push_back(entry);
    }
    return environment;
}

// The arguments and environment of one run of the program, ready for execve.
class ProgramCall {
public:
    ProgramCall(std::vector<std::string> args, const std::vector<std::string>& extraEnvironment)
        : m_args(std::move(args)) {
        m_args.insert(m_args.begin(), KORVAN_GRAPH_PROGRAM);
        m_environment = EnvironmentWith(extraEnvironment);
        for (std::string& a : m_args)
            m_argv.push_back(a.data());
        m_argv.push_back(nullptr);
        for (std::string& e : m_environment)
            m_envp.push_back(e.data());
        m_envp.push_back(nullptr);
    }
    ProgramCall(const ProgramCall&) = delete;
    ProgramCall& operator=(const ProgramCall&) = delete;

    // In a forked child: standard output and error into out and err, then the program (user,
    // when not -1, the user and group id it runs as). Only system calls: the test process may
    // have other threads.
    [[noreturn]] void Exec(const std::string& out, const std::string& err, int user = -1) {
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
            _exit(127);
        if (user != -1 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
                           setuid(static_cast<uid_t>(user)) != 0))
            _exit(127);
        execve(m_argv[0], m_argv.data(), m_envp.data());
        _exit(127);
    }

private:
    std::vector<std::string> m_args;
    std::vector<std::string> m_environment;
    std::vector<char*> m_argv;
    std::vector<char*> m_envp;
};

inline int ExitCodeOf(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs the program with args; its standard output and error go through files in folder (which
// must exist). extraEnvironment entries ("NAME=value") replace or add to this process's ones.
// user (when not -1) is the user and group id the program runs as, which needs root.
inline ProgramRun RunProgram(std::vector<std::string> args, const std::string& folder,
                             const std::vector<std::string>& extraEnvironment = {}, int user = -1) {
    ProgramCall call(std::move(args), extraEnvironment);
    const std::string out = folder + "/program.out", err = folder + "/program.err";
    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0)
        call.Exec(out, err, user);
    run.exitCode = ExitCodeOf(pid);
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

// Runs the program once for each argument list, all started at one moment: every process is
// forked first and waits, and all are let go together. Results in the order of runs.
inline std::vector<ProgramRun>
RunProgramsTogether(const std::vector<std::vector<std::string>>& runs, const std::string& folder,
                    const std::vector<std::string>& extraEnvironment = {}) {
    std::vector<std::unique_ptr<ProgramCall>> calls;
    for (const auto& args : runs)
        calls.push_back(std::make_unique<ProgramCall>(args, extraEnvironment));
    int start[2];
    if (pipe(start) != 0)
        return std::vector<ProgramRun>(runs.size());
    std::vector<pid_t> pids;
    for (size_t i = 0; i < calls.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string out = folder + "/program" + n + ".out";
        const std::string err = folder + "/program" + n + ".err";
        const pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            char byte;
            while (read(start[0], &byte, 1) < 0) {
            }
            close(start[0]);
            calls[i]->Exec(out, err);
        }
        pids.push_back(pid);
    }
    close(start[0]);
    close(start[1]); // every process reads the end of the pipe now
    std::vector<ProgramRun> results(runs.size());
    for (size_t i = 0; i < pids.size(); ++i) {
        const std::string n = std::to_string(i);
        const std::string out = folder + "/program" + n + ".out";
        const std::string err = folder + "/program" + n + ".err";
        results[i].exitCode = ExitCodeOf(pids[i]);
        results[i].out = ReadWholeFile(out);
        results[i].err = ReadWholeFile(err);
        unlink(out.c_str());
        unlink(err.c_str());
    }
    return results;
}

} // namespace e2e
