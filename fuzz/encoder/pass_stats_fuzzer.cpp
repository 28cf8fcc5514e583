// Arbitrary bytes as the records of a two-pass statistics file (behind a sound header), read back
// by the statistics file and handed on to a second-pass open at the built-in default settings.
// Whatever the bytes, the file is gone after the open, the open succeeds exactly when the
// pre-check passes the records' text, nothing leaks and nothing of the engine's private files
// stays behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/encoder/pass_stats_params.h"

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = "/tmp/korvan-pass-stats-fuzz-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(&PassStatsFileHeaderGuid, 1, sizeof(GUID), file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    korvan::fuzz::CheckSecondPass(g_path, g_path + ".copy", korvan::fuzz::PassParams(true, nullptr),
                                  0);
    return 0;
}
