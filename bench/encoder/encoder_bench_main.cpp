// The encoder's speed and memory through the whole graph against libx264 alone.
//
// For each size, rounds of every benchmark of encode_benchmarks.h (so that graph and direct runs
// alternate on a shared machine), then a summary: per size and input format the graph's rate,
// libx264's rate with the identical parameter set on the identical pictures, their ratio (of the
// medians, run by run, and from the runs that shared one CPU, the steadiest figure on a loaded
// machine), the same with a source that copies its pictures, the conversion's own cost and what
// the graph without the encoder costs; whether both gave the same coded pictures (every NAL unit
// but the SEI) and whether the graph's identifying message carries the direct engine's option
// text. Then the peak memory of one encode each way (the source's pictures in place), each in a
// child process of its own (peak_memory.h).
//
// Each run builds the graph anew; the module is registered once and stays loaded. The whole
// program takes about three and a half minutes with the defaults (one core busy at a time).
//
// Flags of this program (before Google Benchmark's own):
//   --rounds=N      runs of every benchmark (default 3)
//   --pictures=N    pictures a run (default 100)
//   --sizes=WxH,... (default 1280x720,1920x1080)
//   --memory=0      skips the peak memory children
//   --pin=0         leaves the program free to move between CPUs; by default it stays on the one
//                   it starts on, so that graph runs (on a streaming thread of their own) and
//                   direct runs (on the benchmark's thread) share a CPU: on a virtual machine
//                   the CPUs differ in speed from moment to moment
// Report figures from a Release build.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_pictures.h"
#include "direct_encode.h"
#include "encode_benchmarks.h"
#include "encode_graph.h"
#include "encoder/pass_stats_file.h"
#include "peak_memory.h"
#include "rate_reporter.h"

namespace {

using namespace encoder_bench;

struct Options {
    int rounds = 3;
    int pictures = 100;
    std::vector<PictureSize> sizes = {{1280, 720}, {1920, 1080}};
    bool memory = true;
    bool pin = true;
};

bool ParseSize(const std::string& text, PictureSize* size) {
    return std::sscanf(text.c_str(), "%dx%d", &size->width, &size->height) == 2 &&
           size->width > 0 && size->height > 0;
}

// Takes this program's flags out of argv; false for a bad value.
bool ParseOptions(int* argc, char** argv, Options* options) {
    int kept = 1;
    for (int i = 1; i < *argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](const char* flag) -> const char* {
            const size_t n = std::strlen(flag);
            return arg.compare(0, n, flag) == 0 ? argv[i] + n : nullptr;
        };
        if (const char* v = value("--rounds=")) {
            options->rounds = std::atoi(v);
        } else if (const char* v = value("--pictures=")) {
            options->pictures = std::atoi(v);
        } else if (const char* v = value("--memory=")) {
            options->memory = std::atoi(v) != 0;
        } else if (const char* v = value("--pin=")) {
            options->pin = std::atoi(v) != 0;
        } else if (const char* v = value("--sizes=")) {
            options->sizes.clear();
            std::string list = v;
            for (size_t at = 0; at <= list.size();) {
                const size_t comma = std::min(list.find(',', at), list.size());
                PictureSize size;
                if (!ParseSize(list.substr(at, comma - at), &size))
                    return false;
                options->sizes.push_back(size);
                at = comma + 1;
            }
        } else {
            argv[kept++] = argv[i];
        }
    }
    *argc = kept;
    return options->rounds > 0 && options->pictures > 0 && !options->sizes.empty();
}

// Every run's counters by benchmark name (rate, CPU rate, connection time), besides the table.
class RoundsReporter : public umc_bench::RateReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        RateReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (!run.aggregate_name.empty() || run.error_occurred)
                continue;
            for (const char* key : {"items_per_second", "cpu_fps", "connect_ms", "faults_pic",
                                    "sys_share", "graph_cpu_ms", "direct_cpu_ms", "cpu_ratio"}) {
                const auto it = run.counters.find(key);
                if (it != run.counters.end())
                    values[run.run_name.function_name][key].push_back(it->second.value);
            }
        }
    }

    std::map<std::string, std::map<std::string, std::vector<double>>> values;
};

struct Spread {
    double median = 0, min = 0, max = 0;
    size_t n = 0;
};

Spread SpreadOf(std::vector<double> v) {
    Spread s;
    if (v.empty())
        return s;
    std::sort(v.begin(), v.end());
    s.n = v.size();
    s.min = v.front();
    s.max = v.back();
    s.median = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
    return s;
}

// The NAL units of an Annex-B stream other than SEI, each with its header byte.
std::vector<std::vector<uint8_t>> CodedUnits(const std::vector<uint8_t>& stream) {
    std::vector<size_t> starts;
    for (size_t i = 0; i + 3 <= stream.size(); ++i)
        if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 2;
        }
    std::vector<std::vector<uint8_t>> units;
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : stream.size();
        while (end > starts[k] && stream[end - 1] == 0) // the next start code's leading zero
            --end;
        if (end > starts[k] && (stream[starts[k]] & 0x1F) != 6)
            units.emplace_back(stream.begin() + starts[k], stream.begin() + end);
    }
    return units;
}

const char* YesNo(bool b) {
    return b ? "yes" : "NO";
}

// Whether both encodes gave the same coded pictures, and whether the graph's identifying message
// carries the direct engine's option text (in its 64-symbol form).
void CompareStreams(const std::string& tail, bool* sameUnits, bool* optionsInSei) {
    const KeptStreams& kept = Kept();
    const auto g = kept.streams.find("Graph" + tail);
    const auto d = kept.streams.find("Direct" + tail);
    const auto o = kept.options.find("Direct" + tail);
    *sameUnits = *optionsInSei = false;
    if (g == kept.streams.end() || d == kept.streams.end())
        return;
    *sameUnits = CodedUnits(g->second) == CodedUnits(d->second);
    std::string encoded;
    if (o != kept.options.end() &&
        SUCCEEDED(EncodeText64(encoded, reinterpret_cast<const BYTE*>(o->second.data()),
                               static_cast<int>(o->second.size()))))
        *optionsInSei =
            !encoded.empty() && std::search(g->second.begin(), g->second.end(), encoded.begin(),
                                            encoded.end()) != g->second.end();
}

std::string SpreadText(const Spread& s, const char* format = "%.2f") {
    const std::string f = std::string(format) + " [" + format + ", " + format + "]";
    char text[64];
    std::snprintf(text, sizeof(text), f.c_str(), s.median, s.min, s.max);
    return text;
}

void PrintSummary(const RoundsReporter& r, const Options& options) {
    auto values = [&](const std::string& name, const char* key) {
        const auto it = r.values.find(name);
        if (it == r.values.end())
            return std::vector<double>{};
        const auto v = it->second.find(key);
        return v == it->second.end() ? std::vector<double>{} : v->second;
    };
    auto get = [&](const std::string& name, const char* key = "items_per_second") {
        return SpreadOf(values(name, key));
    };
    // Graph over direct run by run: the two runs of a round follow each other, so they share the
    // machine's load more than the medians do.
    auto paired = [&](const std::string& tail, const char* key) {
        const std::vector<double> g = values("Graph" + tail, key);
        const std::vector<double> d = values("Direct" + tail, key);
        std::vector<double> ratios;
        for (size_t i = 0; i < std::min(g.size(), d.size()); ++i)
            if (d[i] > 0)
                ratios.push_back(g[i] / d[i]);
        return SpreadOf(ratios);
    };

    std::printf("\nPictures a second through the graph (source handing its pictures over in "
                "place) and through libx264 alone: median of %d rounds [min, max], %d pictures a "
                "run cycling through %d distinct ones, one engine thread on both sides. Ratios: "
                "of the medians; run by run (a graph run over the direct run of its round); both "
                "at once on one shared CPU (CPU time). Last, the graph with a source that copies "
                "each picture into the connection's buffers.\n",
                options.rounds, options.pictures, kDistinctPictures);
    std::printf("%-10s %-6s %-24s %-24s %-6s %-22s %-22s %-24s %-6s\n", "size", "input",
                "graph fps", "libx264 alone fps", "ratio", "paired ratio", "together, CPU ratio",
                "graph, copying source", "ratio");
    for (PictureSize size : options.sizes)
        for (InputFormat format : kFormats) {
            const std::string tail = "/" + SizeName(size) + "/" + FormatName(format);
            const Spread graph = get("Graph" + tail), direct = get("Direct" + tail);
            const Spread copying = get("GraphCopy" + tail);
            auto ratio = [&](const Spread& s) {
                return direct.median > 0 ? s.median / direct.median : 0.0;
            };
            std::printf("%-10s %-6s %-24s %-24s %-6.3f %-22s %-22s %-24s %-6.3f\n",
                        SizeName(size).c_str(), FormatName(format), SpreadText(graph).c_str(),
                        SpreadText(direct).c_str(), ratio(graph),
                        SpreadText(paired(tail, "items_per_second"), "%.3f").c_str(),
                        SpreadText(get("Together" + tail, "cpu_ratio"), "%.3f").c_str(),
                        SpreadText(copying).c_str(), ratio(copying));
        }
    for (PictureSize size : options.sizes) {
        const Spread twin = get("Twin/" + SizeName(size) + "/I420", "cpu_ratio");
        if (twin.n > 0)
            std::printf("%-10s the same method with libx264 alone on both sides (its own bias and "
                        "spread): %s\n",
                        SizeName(size).c_str(), SpreadText(twin, "%.3f").c_str());
    }

    std::printf("\nWhere a picture's time goes (medians, ms a picture): libx264 alone; libyuv's "
                "conversion alone; source and sink without the encoder, pictures in place and "
                "copied; the ratios those parts predict for the two graphs; the graph's "
                "connection (engine opened) a run; page faults a picture and the kernel's share "
                "of CPU time, graph / direct; same coded NAL units (all but SEI); the direct "
                "engine's option text in the graph's identifying message.\n");
    std::printf("%-10s %-6s %-8s %-8s %-8s %-8s %-9s %-9s %-8s %-11s %-13s %-5s %-7s\n", "size",
                "input", "x264", "convert", "plumbing", "copying", "expected", "expected",
                "connect", "faults/pic", "sys share", "same", "options");
    std::printf("%-10s %-6s %-8s %-8s %-8s %-8s %-9s %-9s %-8s %-11s %-13s %-5s %-7s\n", "", "", "",
                "", "", "", "", "copying", "", "", "", "units", "in SEI");
    for (PictureSize size : options.sizes)
        for (InputFormat format : kFormats) {
            const std::string tail = "/" + SizeName(size) + "/" + FormatName(format);
            auto ms = [](const Spread& s) { return s.median > 0 ? 1000 / s.median : 0.0; };
            const double x264 = ms(get("Direct" + tail));
            const double convert = ms(get("Convert" + tail));
            const double inPlace = ms(get("Plumbing" + tail));
            const double copying = ms(get("PlumbingCopy" + tail));
            auto expected = [&](double plumbing) {
                return x264 > 0 ? x264 / (x264 + convert + plumbing) : 0.0;
            };
            bool same = false, inSei = false;
            CompareStreams(tail, &same, &inSei);
            char faults[32], sys[32];
            std::snprintf(faults, sizeof(faults), "%.0f / %.0f",
                          get("Graph" + tail, "faults_pic").median,
                          get("Direct" + tail, "faults_pic").median);
            std::snprintf(sys, sizeof(sys), "%.3f / %.3f", get("Graph" + tail, "sys_share").median,
                          get("Direct" + tail, "sys_share").median);
            std::printf("%-10s %-6s %-8.3f %-8.3f %-8.3f %-8.3f %-9.3f %-9.3f %-8.1f %-11s %-13s "
                        "%-5s %-7s\n",
                        SizeName(size).c_str(), FormatName(format), x264, convert, inPlace, copying,
                        expected(inPlace), expected(copying),
                        get("Graph" + tail, "connect_ms").median, faults, sys, YesNo(same),
                        YesNo(inSei));
        }
    for (PictureSize size : options.sizes) {
        const auto o = Kept().options.find("Direct/" + SizeName(size) + "/I420");
        if (o != Kept().options.end())
            std::printf("\nThe engine's options at %s (both sides): %s\n", SizeName(size).c_str(),
                        o->second.c_str());
    }
}

std::string ChildSpec(const char* kind, InputFormat format, PictureSize size, int count) {
    return std::string(kind) + "," + FormatName(format) + "," + SizeName(size) + "," +
           std::to_string(count);
}

void PrintMemory(const Options& options) {
    std::printf("\nPeak resident memory of one encode of %d pictures, each in a fresh child "
                "process: VmHWM after the encode minus VmRSS before it (pictures made, module "
                "loaded, high-water mark reset through /proc/self/clear_refs).\n",
                options.pictures);
    std::printf("%-10s %-6s %-14s %-14s %-12s %-8s\n", "size", "input", "graph MiB", "libx264 MiB",
                "graph extra", "ratio");
    for (PictureSize size : options.sizes) {
        for (InputFormat format : kFormats) {
            const PeakMemory graph =
                MeasureInChild(ChildSpec("graph", format, size, options.pictures));
            const PeakMemory direct =
                MeasureInChild(ChildSpec("direct", format, size, options.pictures));
            if (!graph.ok || !direct.ok) {
                std::printf("%-10s %-6s failed: %s%s\n", SizeName(size).c_str(), FormatName(format),
                            graph.error.c_str(), direct.error.c_str());
                continue;
            }
            std::printf("%-10s %-6s %-14.1f %-14.1f %-12.1f %-8.3f\n", SizeName(size).c_str(),
                        FormatName(format), graph.AddedKb() / 1024.0, direct.AddedKb() / 1024.0,
                        (graph.AddedKb() - direct.AddedKb()) / 1024.0,
                        static_cast<double>(graph.AddedKb()) / direct.AddedKb());
        }
    }
}

// The measuring child: "graph|direct,FORMAT,WxH,COUNT".
int RunMemoryChild(const std::string& spec) {
    PeakMemory result;
    char kind[16] = {}, format[16] = {};
    PictureSize size{0, 0};
    int count = 0;
    if (std::sscanf(spec.c_str(), "%15[^,],%15[^,],%dx%d,%d", kind, format, &size.width,
                    &size.height, &count) != 5) {
        result.error = "bad spec " + spec;
        PrintReport(result);
        return 1;
    }
    InputFormat input = InputFormat::I420;
    for (InputFormat f : kFormats)
        if (std::strcmp(FormatName(f), format) == 0)
            input = f;
    const bool viaGraph = std::strcmp(kind, "graph") == 0;
    CRegisteredModule module(KORVAN_MODULE_PATH);
    x264_param_t params;
    const PictureSet& pictures = viaGraph ? Pictures(input, size) : EnginePictures(input, size);
    if (!module.Ok(&result.error) || pictures.empty() ||
        FAILED(EncoderEngineParams(size, &params))) {
        if (result.error.empty())
            result.error = "no pictures or no parameter set";
        PrintReport(result);
        return 1;
    }
    if (!ResetPeak(&result.baselineKb)) {
        result.error = "the kernel does not reset the high-water mark";
        PrintReport(result);
        return 1;
    }
    if (viaGraph) {
        const GraphOutcome outcome = RunGraph(input, size, count, GraphShape{true, true, true});
        result.ok = outcome.ok;
        result.error = outcome.error;
    } else {
        const DirectOutcome outcome = EncodeDirect(params, pictures, size, count, true);
        result.ok = outcome.ok;
        result.error = outcome.error;
    }
    result.peakKb = PeakKb();
    PrintReport(result);
    return result.ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strncmp(argv[1], kMemoryChildFlag, sizeof(kMemoryChildFlag) - 1) == 0)
        return RunMemoryChild(argv[1] + sizeof(kMemoryChildFlag) - 1);
    Options options;
    if (!ParseOptions(&argc, argv, &options)) {
        std::fprintf(stderr, "bad --rounds, --pictures or --sizes\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (options.pin) {
        // Threads started later (the sources' streaming threads) inherit the mask.
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof(one), &one);
    }
    RoundsReporter reporter;
    {
        CRegisteredModule module(KORVAN_MODULE_PATH);
        std::string error;
        if (!module.Ok(&error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        for (PictureSize size : options.sizes)
            for (int round = 0; round < options.rounds; ++round) {
                benchmark::ClearRegisteredBenchmarks();
                RegisterSizeBenchmarks(size, options.pictures, round % 2 == 1);
                benchmark::RunSpecifiedBenchmarks(&reporter);
            }
        benchmark::Shutdown();
        PrintSummary(reporter, options);
    }
    if (options.memory)
        PrintMemory(options);
    return 0;
}
