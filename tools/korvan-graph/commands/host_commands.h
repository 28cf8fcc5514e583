// The host program's commands. Each takes the arguments after its name and answers the process
// exit code: 0 done, 1 failed (a one-line error was printed), 2 wrong usage (the error and the
// usage hint of command_usage.h were printed).
#pragma once

#include <string>
#include <vector>

namespace korvan::host {

using Arguments = std::vector<std::string>;

// A command by its name (its files and options are described in command_usage.h).
struct HostCommand {
    const char* name;
    int (*run)(const Arguments& args);
};

int RunDecodeCommand(const Arguments& args);
int RunEncodeCommand(const Arguments& args);
int RunSettingsCommand(const Arguments& args);
int RunRegisterCommand(const Arguments& args);
int RunUnregisterCommand(const Arguments& args);

// One line on stderr, "korvan-graph: " first.
void PrintError(const std::string& message);

} // namespace korvan::host
