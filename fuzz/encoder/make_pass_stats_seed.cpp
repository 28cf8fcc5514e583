// Writes a seed of a statistics fuzzer from a real first pass over PICTURES pictures:
//   make_pass_stats_seed records PICTURES OUT   the file's records (without its 16-byte header),
//                                               for pass_stats_fuzzer;
//   make_pass_stats_seed text VARIANT RATE PICTURES OUT
//                                               the two bytes, then the statistics text of a
//                                               first pass of that variant, for
//                                               pass_stats_text_fuzzer;
//   make_pass_stats_seed records-of TEXT OUT     the records the first pass's writer makes of
//                                               the text in the file TEXT.
// Run by make_seeds.sh.
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/encoder/pass_stats_params.h"

namespace {

std::vector<char> ReadAllBytes(const std::string& path) {
    std::vector<char> bytes;
    FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        return bytes;
    char chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(in);
    return bytes;
}

// The records of a first pass of params into stats; false when the pass fails.
bool FirstPass(AVCEncoderParams params, int pictures, const std::string& stats) {
    CAVCEncoder shell;
    if (shell.StatsFile().Open(1, korvan::fuzz::Wide(stats).c_str()) != S_OK)
        return false;
    params.pStatsFile = &shell.StatsFile();
    if (shell.Open(&params) != S_OK)
        return false;
    korvan::fuzz::EncodeSome(shell, pictures);
    return shell.Close() == S_OK;
}

} // namespace

int main(int argc, char** argv) {
    const std::string kind = argc > 1 ? argv[1] : "";
    if (!(kind == "records" && argc == 4) && !(kind == "text" && argc == 6) &&
        !(kind == "records-of" && argc == 4)) {
        std::fprintf(stderr, "usage: make_pass_stats_seed records PICTURES OUT\n"
                             "       make_pass_stats_seed text VARIANT RATE PICTURES OUT\n"
                             "       make_pass_stats_seed records-of TEXT OUT\n");
        return 2;
    }
    const std::string out = argv[argc - 1];
    const std::string stats = out + ".full";
    std::vector<char> seed;
    if (kind == "records-of") {
        const std::vector<char> text = ReadAllBytes(argv[2]);
        {
            CAVCPassStatsFile file;
            if (file.Open(1, korvan::fuzz::Wide(stats).c_str()) != S_OK ||
                FAILED(korvan::encoder::WriteStatsText(file, text.data(), text.size())) ||
                FAILED(file.Close()))
                return 1;
        }
        const std::vector<char> bytes = ReadAllBytes(stats);
        seed.assign(bytes.begin() + 16, bytes.end());
    } else if (kind == "records") {
        if (!FirstPass(korvan::fuzz::PassParams(false, nullptr), std::stoi(argv[2]), stats))
            return 1;
        const std::vector<char> bytes = ReadAllBytes(stats);
        if (bytes.size() < 16)
            return 1;
        seed.assign(bytes.begin() + 16, bytes.end());
    } else {
        const uint8_t variant = static_cast<uint8_t>(std::stoi(argv[2]));
        const uint8_t rate = static_cast<uint8_t>(std::stoi(argv[3]));
        if (!FirstPass(korvan::fuzz::VariantParams(false, variant, rate, nullptr),
                       std::stoi(argv[4]), stats))
            return 1;
        CAVCPassStatsFile file;
        char* text = nullptr;
        if (file.Open(2, korvan::fuzz::Wide(stats).c_str()) != S_OK || file.ReadAll(&text) != S_OK)
            return 1;
        seed = {static_cast<char>(variant), static_cast<char>(rate)};
        seed.insert(seed.end(), text, text + std::char_traits<char>::length(text));
        x264_free(text);
    }
    std::remove(stats.c_str());
    FILE* file = std::fopen(out.c_str(), "wb");
    if (!file)
        return 1;
    std::fwrite(seed.data(), 1, seed.size(), file);
    return std::fclose(file) == 0 ? 0 : 1;
}
