// Arbitrary bytes as the records of a two-pass statistics file (behind a sound header), read back
// by the statistics file and handed on to a second-pass open. Whatever the bytes, the file is
// gone after the open, the shell is either open and encodes or closed, and nothing of the
// engine's private files stays behind.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/encoder/pass_stats_params.h"

namespace {

std::string g_path;
std::u16string g_widePath;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = "/tmp/korvan-pass-stats-fuzz-" + std::to_string(getpid());
    g_widePath.assign(g_path.begin(), g_path.end());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(g_path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(&PassStatsFileHeaderGuid, 1, sizeof(GUID), file);
    std::fwrite(data, 1, size, file);
    std::fclose(file);

    CAVCEncoder shell;
    if (shell.StatsFile().Open(2, g_widePath.c_str()) != S_OK)
        __builtin_trap(); // the header is sound
    AVCEncoderParams params = korvan::fuzz::PassParams(true, &shell.StatsFile());
    const HRESULT hr = shell.Open(&params);
    if (access(g_path.c_str(), F_OK) == 0)
        __builtin_trap(); // a second pass always consumes its file
    if (SUCCEEDED(hr) != shell.IsOpen())
        __builtin_trap();
    if (SUCCEEDED(hr))
        korvan::fuzz::EncodeSome(shell, 12);
    return 0;
}
