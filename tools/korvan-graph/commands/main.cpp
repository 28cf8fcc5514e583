// korvan-graph: builds and runs filter graphs with the module's filters.
#include <cstdio>
#include <cstring>

#include "commands/host_commands.h"

namespace {

using korvan::host::HostCommand;

const HostCommand kCommands[] = {
    {"decode", "IN.(264|h264|mp4|mkv) OUT.(y4m|yuv|rgb) [--format yv12|yuy2|rgb32|rgb24]",
     korvan::host::RunDecodeCommand},
    {"encode",
     "IN.(y4m|yuv) OUT.(264|h264|mp4|mkv) [--settings FILE.xml] [--two-pass] "
     "[--input-format i420|yv12|yuy2|rgb24|rgb32] [--top-down] [--size WxH --fps N/D]",
     korvan::host::RunEncodeCommand},
    {"settings", "[CLASS]", korvan::host::RunSettingsCommand},
    {"register", "", korvan::host::RunRegisterCommand},
    {"unregister", "", korvan::host::RunUnregisterCommand},
};

int Usage(std::FILE* out) {
    std::fprintf(out, "usage:\n");
    for (const HostCommand& command : kCommands)
        std::fprintf(out, "  korvan-graph %s %s\n", command.name, command.usage);
    return out == stdout ? 0 : 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return Usage(stderr);
    if (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
        return Usage(stdout);
    for (const HostCommand& command : kCommands)
        if (std::strcmp(argv[1], command.name) == 0)
            return command.run(korvan::host::Arguments(argv + 2, argv + argc));
    korvan::host::PrintError(std::string("unknown command \"") + argv[1] + "\"");
    return Usage(stderr);
}
