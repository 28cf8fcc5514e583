// The host program's commands. Each takes the arguments after its name and answers the process
// exit code: 0 done, 1 failed (a one-line error was printed), 2 wrong usage.
#pragma once

#include <string>
#include <vector>

namespace korvan::host {

using Arguments = std::vector<std::string>;

struct HostCommand {
    const char* name;
    const char* usage; // the arguments, as the help line shows them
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
