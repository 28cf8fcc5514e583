// korvan-graph: builds and runs filter graphs with the module's filters.
#include <cstdio>
#include <string>

#include "commands/command_usage.h"
#include "commands/host_commands.h"

namespace {

using korvan::host::HostCommand;

const HostCommand kCommands[] = {
    {"decode", korvan::host::RunDecodeCommand},
    {"encode", korvan::host::RunEncodeCommand},
    {"settings", korvan::host::RunSettingsCommand},
    {"register", korvan::host::RunRegisterCommand},
    {"unregister", korvan::host::RunUnregisterCommand},
};

// korvan-graph help [COMMAND]: the whole help, or one command's, on stdout.
int Help(const korvan::host::Arguments& args) {
    if (args.empty()) {
        korvan::host::PrintHelp(stdout);
        return 0;
    }
    if (args.size() == 1 && korvan::host::PrintCommandHelp(
                                korvan::host::IsHelpRequest(args[0]) ? "help" : args[0], stdout))
        return 0;
    korvan::host::PrintError(args.size() == 1 ? "unknown command \"" + args[0] + "\""
                                              : std::string("help takes at most one command"));
    korvan::host::PrintUsageHint("help");
    return 2;
}

// "-" as a file (alone or as an option's value): ffmpeg and the x264 tool read standard input or
// write standard output there, which this program does not offer.
bool NamesAStandardStream(const std::string& argument) {
    return argument == "-" || (argument.rfind("--", 0) == 0 && argument.size() > 3 &&
                               argument.compare(argument.size() - 2, 2, "=-") == 0);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        korvan::host::PrintUsageHint("");
        return 2;
    }
    const std::string name = argv[1];
    const korvan::host::Arguments args(argv + 2, argv + argc);
    if (name == "help")
        return Help(args);
    if (korvan::host::IsHelpRequest(name)) {
        korvan::host::PrintHelp(stdout);
        return 0;
    }
    for (const HostCommand& command : kCommands) {
        if (name != command.name)
            continue;
        for (const std::string& argument : args)
            if (korvan::host::IsHelpRequest(argument)) {
                korvan::host::PrintCommandHelp(name, stdout);
                return 0;
            }
        for (const std::string& argument : args)
            if (NamesAStandardStream(argument)) {
                korvan::host::PrintError("\"-\" (standard input or output) is not offered: "
                                         "name the input and output files");
                return 2;
            }
        return command.run(args);
    }
    korvan::host::PrintError("unknown command \"" + name + "\"");
    korvan::host::PrintUsageHint("");
    return 2;
}
