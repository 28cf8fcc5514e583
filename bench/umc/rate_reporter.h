// The console table of a benchmark run, plus the rate of every benchmark by its registered name,
// for the figures a program prints after the table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace umc_bench {

// Rates are items/s for decoding and bytes/s for copying: the median when repeated, else the
// single run's.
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

} // namespace umc_bench
