// How a run that SIGINT or SIGTERM ended early reports itself: one line on stderr, and the exit
// status shells give a process that such a signal ended.
#pragma once

#include <cstdint>
#include <string>

#include "commands/host_commands.h"
#include "graph/interrupt_signals.h"

namespace korvan::host {

// "interrupted after N pictures" followed by outcome (what became of the output, punctuation
// first); answers kInterruptedExitCode.
inline int ReportInterrupted(int64_t pictures, const std::string& outcome) {
    PrintError("interrupted after " + std::to_string(pictures) +
               (pictures == 1 ? " picture" : " pictures") + outcome);
    return kInterruptedExitCode;
}

} // namespace korvan::host
