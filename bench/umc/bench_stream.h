// A 1080p H.264 stream made with libx264 at benchmark time, kept as its access units.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace umc_bench {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

struct Stream {
    std::vector<std::vector<uint8_t>> accessUnits; // in decoding order, start-code form
    size_t bytes = 0;
};

// frames of a moving, textured picture at roughly broadcast bit rate (High profile, CABAC,
// B-frames); made once per process.
const Stream& Stream1080p(int frames = 120);

// A YV12 1080p picture of the same kind of content, for the conversion benchmarks.
std::vector<uint8_t> Picture1080p();

} // namespace umc_bench
