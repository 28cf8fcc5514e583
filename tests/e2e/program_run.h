// korvan-graph run as a separate process with the test's environment, its output streams caught.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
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

// Runs the program with args; its standard output and error go through files in folder (which
// must exist). extraEnvironment entries ("NAME=value") replace or add to this process's ones.
// user (when not -1) is the user and group id the program runs as, which needs root.
inline ProgramRun RunProgram(std::vector<std::string> args, const std::string& folder,
                             const std::vector<std::string>& extraEnvironment = {}, int user = -1) {
    args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment = EnvironmentWith(extraEnvironment);
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string out = folder + "/program.out", err = folder + "/program.err";
    ProgramRun run;
    const pid_t pid = fork();
    if (pid == 0) {
        // Only system calls from here to the exec: the test process may have other threads.
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (outFd < 0 || errFd < 0 || dup2(outFd, 1) < 0 || dup2(errFd, 2) < 0)
            _exit(127);
        if (user != -1 && (setgroups(0, nullptr) != 0 || setgid(static_cast<gid_t>(user)) != 0 ||
                           setuid(static_cast<uid_t>(user)) != 0))
            _exit(127);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    if (pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    run.out = ReadWholeFile(out);
    run.err = ReadWholeFile(err);
    unlink(out.c_str());
    unlink(err.c_str());
    return run;
}

} // namespace e2e
