// Runs the kit's benchmarks and prints, after the table, the figures they are for: the layer's
// decode rate against libavcodec alone, each conversion's throughput against memcpy, and the
// cost of a picture through the kit's own RGB routines against libyuv's BT.601 of the same form.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "bench_stream.h"
#include "platform/ipp/ipp.h"
#include "rate_reporter.h"

namespace {

using umc_bench::RateReporter;

void PrintRatio(const RateReporter& r, const std::string& mine, const std::string& base,
                const char* unit, double scale) {
    const auto a = r.rates.find(mine), b = r.rates.find(base);
    if (a == r.rates.end() || b == r.rates.end() || b->second <= 0)
        return;
    std::printf("%-28s %8.2f %s against %8.2f %s for %-26s ratio %.3f\n", mine.c_str(),
                a->second * scale, unit, b->second * scale, unit, base.c_str(),
                a->second / b->second);
}

// Per picture, so the cost of one against the other: the lower the better.
void PrintCost(const RateReporter& r, const std::string& mine, const std::string& base,
               double bytes) {
    const auto a = r.rates.find(mine), b = r.rates.find(base);
    if (a == r.rates.end() || b == r.rates.end() || a->second <= 0 || b->second <= 0)
        return;
    std::printf("%-28s %8.3f ms a picture against %8.3f ms for %-14s cost %.3f\n", mine.c_str(),
                1e3 * bytes / a->second, 1e3 * bytes / b->second, base.c_str(),
                b->second / a->second);
}

} // namespace

int main(int argc, char** argv) {
    // The code path the module selects when it is loaded.
    ippStaticInit();
    umc_bench::RegisterDecodeBenchmarks();
    umc_bench::RegisterConversionBenchmarks();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    for (const char* threads : {"/threads:2", "/threads:1"})
        PrintRatio(reporter, std::string("Decode/layer") + threads,
                   std::string("Decode/libavcodec") + threads, "fps", 1.0);
    for (const auto& [name, rate] : reporter.rates)
        if (name.rfind("Convert/", 0) == 0)
            PrintRatio(reporter, name, "Memcpy/" + name.substr(8), "GB/s", 1e-9); // 10^9 bytes
    std::printf("\n");
    for (const auto& [name, rate] : reporter.rates) {
        (void)rate;
        // Convert/RGB32_BT709[/path] against Convert/RGB32.
        const size_t matrix = name.find('_');
        if (name.rfind("Convert/RGB", 0) != 0 || matrix == std::string::npos)
            continue;
        const std::string form = name.substr(8, matrix - 8);
        const double pixels = static_cast<double>(umc_bench::kWidth) * umc_bench::kHeight;
        PrintCost(reporter, name, "Convert/" + form, pixels * (form == "RGB32" ? 4 : 3));
    }
    return 0;
}
