// Runs the kit's benchmarks and prints, after the table, the figures they are for: the layer's
// decode rate against libavcodec alone, and each conversion's throughput against memcpy.
#include <cstdio>
#include <map>
#include <string>

#include <benchmark/benchmark.h>

#include "bench.h"

namespace {

// The console table, plus the rate of every benchmark by its registered name (items/s for
// decoding, bytes/s for copying): the median when repeated, else the single run's.
class RateReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.aggregate_name.empty() && run.aggregate_name != "median")
                continue;
            for (const char* key : {"items_per_second", "bytes_per_second"}) {
                const auto it = run.counters.find(key);
                if (it != run.counters.end())
                    rates[run.run_name.function_name] = it->second.value;
            }
        }
    }

    std::map<std::string, double> rates;
};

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
