#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "bench_stream.h"
#include "platform/ipp/primitive_table.h"
#include "platform/umc/color_space_conversion.h"

namespace umc_bench {
namespace {

struct Target {
    const char* name;
    UMC::ColorFormat format;
    UMC::ColorMatrix matrix;
};

// The decoder filter's output formats (an untagged stream is BT.601, which libyuv converts),
// and the matrices that libyuv cannot hold and that take their own equations to RGB: an HD
// stream's limited-range BT.709, BT.2020 and SMPTE 240M.
const Target kTargets[] = {
    {"RGB32", UMC::RGB32, UMC::COLOR_MATRIX_BT601},
    {"RGB24", UMC::RGB24, UMC::COLOR_MATRIX_BT601},
    {"YUY2", UMC::YUY2, UMC::COLOR_MATRIX_BT601},
    {"YV12", UMC::YV12, UMC::COLOR_MATRIX_BT601},
    {"RGB32_BT709", UMC::RGB32, UMC::COLOR_MATRIX_BT709},
    {"RGB24_BT709", UMC::RGB24, UMC::COLOR_MATRIX_BT709},
    {"RGB32_BT2020", UMC::RGB32, UMC::COLOR_MATRIX_BT2020},
    {"RGB24_BT2020", UMC::RGB24, UMC::COLOR_MATRIX_BT2020},
    {"RGB32_SMPTE240M", UMC::RGB32, UMC::COLOR_MATRIX_SMPTE240M},
    {"RGB24_SMPTE240M", UMC::RGB24, UMC::COLOR_MATRIX_SMPTE240M},
};

// The code path a conversion runs on: the one ippStaticInit chose, or a narrower one, as a
// processor without AVX2 (or SSE2) would choose it.
struct Path {
    const char* suffix;
    bool narrowed;
    korvan_ipp::CpuFeatures features;
};

korvan_ipp::CpuFeatures Sse2Only() {
    korvan_ipp::CpuFeatures f;
    f.x86 = f.sse = f.sse2 = true;
    return f;
}

const Path kPaths[] = {
    {"", false, {}},
    {"/sse2", true, Sse2Only()},
    {"/plain", true, {}},
};

size_t OutputSize(UMC::ColorFormat format) {
    UMC::PlaneLayout layout;
    // The copy size comes from the kit's own layout rather than a bytes-per-pixel figure, so it
    // follows whatever layout the kit gives the format.
    UMC::ComputePlaneLayout(format, kWidth, kHeight, &layout);
    return layout.size;
}

void Convert(benchmark::State& state, Target target, Path path) {
    if (path.narrowed)
        korvan_ipp::SelectPath(path.features);
    std::vector<uint8_t> pixels = Picture1080p();
    UMC::VideoData src, dst;
    src.Init(kWidth, kHeight, UMC::YV12);
    src.SetBufferPointer(pixels.data(), pixels.size());
    src.SetDataSize(src.GetMappingSize());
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
    if (path.narrowed)
        korvan_ipp::SelectPath(korvan_ipp::Features());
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
        // The narrower paths matter only where the kit's own routines convert.
        const bool ownRoutines = t.matrix != UMC::COLOR_MATRIX_BT601;
        for (const Path& p : kPaths) {
            if (p.narrowed && !ownRoutines)
                continue;
            benchmark::RegisterBenchmark((std::string("Convert/") + t.name + p.suffix).c_str(),
                                         Convert, t, p)
                ->Unit(benchmark::kMicrosecond);
        }
        benchmark::RegisterBenchmark((std::string("Memcpy/") + t.name).c_str(), Memcpy,
                                     OutputSize(t.format))
            ->Unit(benchmark::kMicrosecond);
    }
}

} // namespace umc_bench
