// What Ctrl-C (SIGINT) and SIGTERM do to a run of this program, once InstallInterruptHandlers has
// run (before that they end it, as by default).
//
// The first asks the run to end early: InterruptRequested turns true, the graph's source stops
// delivering and ends the stream, and the run finishes its files with the pictures so far, then
// exits with kInterruptedExitCode. The second (or any later one) ends the process at once with
// that code: every path armed in CAbortCleanup is removed (the temporary files of outputs not yet
// whole), one line goes to stderr, and nothing else runs. Files under their own names are never
// touched there.
//
// The handler reads flags and a table filled beforehand and calls only unlink, write and _exit,
// all async-signal-safe; it runs on whichever thread the signal reaches. Handlers are installed
// with SA_RESTART, so reads and writes of the streaming threads go on undisturbed.
#pragma once

#include <string>

namespace korvan::host {

// The exit status of an interrupted run, as shells give a process that SIGINT ended.
constexpr int kInterruptedExitCode = 130;

// Installs the handlers of SIGINT and SIGTERM (again: no harm).
void InstallInterruptHandlers();

// Whether SIGINT or SIGTERM came since the handlers were installed (any thread).
bool InterruptRequested();

// A path the second signal removes. Arm it once the file exists; Disarm (or the destructor) once
// it is gone or has become whole under its own name. The table has a fixed number of entries,
// each used once; when it is full a path is simply not armed (the object still works).
class CAbortCleanup {
public:
    CAbortCleanup() = default;
    ~CAbortCleanup() { Disarm(); }
    CAbortCleanup(const CAbortCleanup&) = delete;
    CAbortCleanup& operator=(const CAbortCleanup&) = delete;

    void Arm(const std::string& path);
    void Disarm();

private:
    int m_slot = -1;
};

} // namespace korvan::host
