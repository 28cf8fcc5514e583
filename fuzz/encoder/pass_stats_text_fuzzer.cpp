// Arbitrary statistics text, stored by the first pass's writer as the records of a statistics
// file, handed on to a second-pass open of one of a few parameter variants. The first input byte
// chooses the variant, the second the average bit rate (pass_stats_params.h), the rest is the
// text. The same checks as for arbitrary records hold; here the fuzzer reaches the pre-check's
// reading of the text itself: the options it compares, every field of every picture entry, and
// the bits the pictures need at tight bit rates.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/encoder/pass_stats_params.h"

namespace {

std::string g_path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_path = "/tmp/korvan-pass-stats-text-fuzz-" + std::to_string(getpid());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    {
        CAVCPassStatsFile file;
        if (file.Open(1, korvan::fuzz::Wide(g_path).c_str()) != S_OK)
            return 0;
        const char* text = reinterpret_cast<const char*>(data + 2);
        if (FAILED(korvan::encoder::WriteStatsText(file, text, size - 2)) || FAILED(file.Close()))
            return 0;
    }
    korvan::fuzz::CheckSecondPass(g_path, g_path + ".copy",
                                  korvan::fuzz::VariantParams(true, data[0], data[1], nullptr),
                                  data[0] << 8 | data[1]);
    return 0;
}
