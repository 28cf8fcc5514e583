// Runs the kit's benchmarks and prints, after the table, the figures they are for: the layer's
// decode rate against libavcodec alone, and each conversion's throughput against memcpy.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench.h"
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

} // namespace

int main(int argc, char** argv) {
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
    return 0;
}
