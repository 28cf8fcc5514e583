// korvan-graph register / unregister: the module's classes in the registry hive.
#include <cstdio>

#include "commands/command_usage.h"
#include "commands/host_commands.h"
#include "graph/module_registration.h"
#include "platform/win32/registry.h"

namespace korvan::host {
namespace {

// Does the work of both commands; registering chooses the direction of the call and the words
// printed.
int Registration(const Arguments& args, bool registering) {
    if (!args.empty()) {
        const char* name = registering ? "register" : "unregister";
        PrintError(std::string(name) + " takes no arguments");
        PrintUsageHint(name);
        return 2;
    }
    std::string module, error;
    // The chain stops at the first failure, so the entry is called only for a module that was
    // found, and one PrintError serves both steps.
    if (!FindModule(&module, &error) || !CallRegistrationEntry(module, registering, &error)) {
        PrintError(error);
        return 1;
    }
    std::printf("%s %s %s %s\n", registering ? "registered" : "unregistered", module.c_str(),
                registering ? "in" : "from", KorvanRegistryPath().c_str());
    return 0;
}

} // namespace

// Other commands reach this through host_commands.h. The message is an argument and not the
// format, so a % in a path prints as it stands.
void PrintError(const std::string& message) {
    std::fprintf(stderr, "korvan-graph: %s\n", message.c_str());
}

int RunRegisterCommand(const Arguments& args) {
    return Registration(args, true);
}

int RunUnregisterCommand(const Arguments& args) {
    return Registration(args, false);
}

} // namespace korvan::host
