// Writes the records of a real first pass (the file without its 16-byte header) to the path
// given, as a seed for pass_stats_fuzzer. Run by make_seeds.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/encoder/pass_stats_params.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pass_stats_seed PICTURES OUT\n");
        return 2;
    }
    const std::string stats = std::string(argv[2]) + ".full";
    const std::u16string wide(stats.begin(), stats.end());
    {
        CAVCEncoder shell;
        if (shell.StatsFile().Open(1, wide.c_str()) != S_OK)
            return 1;
        AVCEncoderParams params = korvan::fuzz::PassParams(false, &shell.StatsFile());
        if (shell.Open(&params) != S_OK)
            return 1;
        korvan::fuzz::EncodeSome(shell, std::stoi(argv[1]));
    }
    FILE* in = std::fopen(stats.c_str(), "rb");
    FILE* out = std::fopen(argv[2], "wb");
    if (!in || !out)
        return 1;
    std::vector<char> bytes(1 << 20);
    const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
    std::fclose(in);
    std::remove(stats.c_str());
    if (n < 16)
        return 1;
    std::fwrite(bytes.data() + 16, 1, n - 16, out);
    return std::fclose(out) == 0 ? 0 : 1;
}
