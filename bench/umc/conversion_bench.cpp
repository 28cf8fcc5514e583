/*
 * Times the conversion of one 1080p YV12 picture into each target format, and beside it a plain
 * copy of as many bytes as the converted picture takes. One table drives both, and each pair
 * shares a name suffix by which bench_main.cpp matches the rates for its ratio. Buffers are
 * prepared before the timed loops, and both sides report output bytes, so their rates compare
 * directly.
 */
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "bench_stream.h"
#include "platform/umc/color_space_conversion.h"

namespace umc_bench {
namespace {

struct Target {
    const char* name;
    UMC::ColorFormat format;
    UMC::ColorMatrix matrix;
};

// The decoder filter's output formats, and the path an HD stream (limited-range BT.709, the
// matrix's own equations; BT.2020 and SMPTE 240M take the same) takes to RGB.
const Target kTargets[] = {
    {"RGB32", UMC::RGB32, UMC::COLOR_MATRIX_BT601},
    {"RGB24", UMC::RGB24, UMC::COLOR_MATRIX_BT601},
    {"YUY2", UMC::YUY2, UMC::COLOR_MATRIX_BT601},
    {"YV12", UMC::YV12, UMC::COLOR_MATRIX_BT601},
    {"RGB32_BT709", UMC::RGB32, UMC::COLOR_MATRIX_BT709},
    {"RGB24_BT709", UMC::RGB24, UMC::COLOR_MATRIX_BT709},
};

size_t OutputSize(UMC::ColorFormat format) {
    UMC::PlaneLayout layout;
    // The copy size comes from the kit's own layout rather than a bytes-per-pixel figure, so it
    // follows whatever layout the kit gives the format.
    UMC::ComputePlaneLayout(format, kWidth, kHeight, &layout);
    return layout.size;
}

void Convert(benchmark::State& state, Target target) {
    std::vector<uint8_t> pixels = Picture1080p();
    UMC::VideoData src, dst;
    src.Init(kWidth, kHeight, UMC::YV12);
    src.SetBufferPointer(pixels.data(), pixels.size());
    src.SetDataSize(src.GetMappingSize());
    // The matrix is set on the source only; it is what separates the BT709 entries from those of
    // the same format without the suffix.
    src.SetColorDescription(target.matrix, UMC::COLOR_RANGE_LIMITED);
    dst.Init(kWidth, kHeight, target.format);
    dst.Alloc();
    UMC::ColorSpaceConversion csc;
    for (auto _ : state) {
        if (csc.GetFrame(&src, &dst) != UMC::UMC_OK)
            return state.SkipWithError("GetFrame failed");
        benchmark::DoNotOptimize(dst.GetBufferPointer());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dst.GetMappingSize()));
}

void Memcpy(benchmark::State& state, size_t bytes) {
    // Constructing the vectors writes every byte, so the page faults of first use fall outside the
    // timed loop.
    std::vector<uint8_t> from(bytes, 1), to(bytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), bytes);
        // Nothing reads the copy, so without these two calls the compiler could drop the memcpy
        // altogether.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

} // namespace

void RegisterConversionBenchmarks() {
    for (const Target& t : kTargets) {
        benchmark::RegisterBenchmark((std::string("Convert/") + t.name).c_str(), Convert, t)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("Memcpy/") + t.name).c_str(), Memcpy,
                                     OutputSize(t.format))
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace umc_bench
