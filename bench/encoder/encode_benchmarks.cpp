#include "encode_benchmarks.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <thread>

#include <benchmark/benchmark.h>

#include "direct_encode.h"
#include "encode_graph.h"

namespace encoder_bench {
namespace {

// CPU seconds of every thread of the process so far (the graph encodes on the source's streaming
// thread, libx264 alone on the benchmark's), the kernel's part of them, and the page faults that
// found no page.
struct ProcessUsage {
    double cpuSeconds = 0;
    double systemSeconds = 0;
    long minorFaults = 0;

    static ProcessUsage Now() {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
        return {seconds(usage.ru_utime) + seconds(usage.ru_stime), seconds(usage.ru_stime),
                usage.ru_minflt};
    }
};

// Pictures per CPU second of the process beside the rate per real second (less affected by a
// thread that waits for a shared core), the kernel's share of that time and the page faults per
// picture.
void SetUsageCounters(benchmark::State& state, int64_t pictures, const ProcessUsage& start) {
    const ProcessUsage end = ProcessUsage::Now();
    const double cpu = end.cpuSeconds - start.cpuSeconds;
    state.counters["cpu_fps"] = cpu > 0 ? pictures / cpu : 0;
    state.counters["sys_share"] = cpu > 0 ? (end.systemSeconds - start.systemSeconds) / cpu : 0;
    state.counters["faults_pic"] =
        pictures > 0 ? static_cast<double>(end.minorFaults - start.minorFaults) / pictures : 0;
}

std::string Name(const char* kind, PictureSize size, InputFormat format) {
    return std::string(kind) + "/" + SizeName(size) + "/" + FormatName(format);
}

void ThroughGraph(benchmark::State& state, PictureSize size, InputFormat format, int count,
                  GraphShape shape) {
    // Made before the clock starts.
    if (Pictures(format, size).empty())
        return state.SkipWithError("ffmpeg made no pictures");
    int64_t samples = 0;
    double connect = 0;
    const ProcessUsage usage = ProcessUsage::Now();
    for (auto _ : state) {
        GraphOutcome outcome = RunGraph(format, size, count, shape);
        if (!outcome.ok)
            return state.SkipWithError(outcome.error.c_str());
        if (outcome.samples != count)
            return state.SkipWithError("the sink did not get every picture");
        samples += outcome.samples;
        connect += outcome.connectSeconds;
        if (shape.keepStream)
            Kept().streams[Name("Graph", size, format)] = std::move(outcome.stream);
    }
    SetUsageCounters(state, samples, usage);
    state.SetItemsProcessed(samples);
    state.counters["connect_ms"] =
        benchmark::Counter(connect * 1000, benchmark::Counter::kAvgIterations);
}

void Direct(benchmark::State& state, PictureSize size, InputFormat format, int count) {
    x264_param_t params;
    if (FAILED(EncoderEngineParams(size, &params)))
        return state.SkipWithError("no parameter set");
    const PictureSet& pictures = EnginePictures(format, size);
    if (pictures.empty())
        return state.SkipWithError("no pictures");
    int64_t coded = 0;
    const ProcessUsage usage = ProcessUsage::Now();
    for (auto _ : state) {
        DirectOutcome outcome = EncodeDirect(params, pictures, size, count, true);
        if (!outcome.ok)
            return state.SkipWithError(outcome.error.c_str());
        if (outcome.pictures != count)
            return state.SkipWithError("the engine did not give every picture back");
        coded += outcome.pictures;
        const std::string name = Name("Direct", size, format);
        Kept().streams[name] = std::move(outcome.stream);
        Kept().options[name] = outcome.options;
    }
    SetUsageCounters(state, coded, usage);
    state.SetItemsProcessed(coded);
}

// Pins the calling thread (and the threads it starts) to the CPU it runs on, for a scope.
class CPinnedToThisCpu {
public:
    CPinnedToThisCpu() {
        m_saved = pthread_getaffinity_np(pthread_self(), sizeof(m_mask), &m_mask) == 0;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        pthread_setaffinity_np(pthread_self(), sizeof(one), &one);
    }
    ~CPinnedToThisCpu() {
        if (m_saved)
            pthread_setaffinity_np(pthread_self(), sizeof(m_mask), &m_mask);
    }
    CPinnedToThisCpu(const CPinnedToThisCpu&) = delete;
    CPinnedToThisCpu& operator=(const CPinnedToThisCpu&) = delete;

private:
    cpu_set_t m_mask;
    bool m_saved = false;
};

// The graph and libx264 alone at once, on one CPU that the scheduler shares between them, so that
// whatever slows the machine slows both alike: the figure is their CPU time a picture (each gets
// about half of the CPU, so real time says nothing here). With twin a second libx264 alone takes
// the graph's place, on a thread of its own as the graph's streaming thread is: the method's own
// bias and spread.
void Together(benchmark::State& state, PictureSize size, InputFormat format, int count, bool twin) {
    x264_param_t params;
    if (FAILED(EncoderEngineParams(size, &params)))
        return state.SkipWithError("no parameter set");
    const PictureSet& pictures = EnginePictures(format, size);
    if (pictures.empty() || Pictures(format, size).empty())
        return state.SkipWithError("no pictures");
    CPinnedToThisCpu pinned;
    double graphCpu = 0, directCpu = 0;
    int64_t runs = 0;
    for (auto _ : state) {
        DirectOutcome direct;
        std::thread other([&] { direct = EncodeDirect(params, pictures, size, count, false); });
        GraphOutcome graph;
        if (twin) {
            std::thread second([&] {
                const DirectOutcome again = EncodeDirect(params, pictures, size, count, false);
                graph.ok = again.ok;
                graph.error = again.error;
                graph.cpuSeconds = again.cpuSeconds;
            });
            second.join();
        } else {
            graph = RunGraph(format, size, count, GraphShape{});
        }
        other.join();
        if (!graph.ok || !direct.ok)
            return state.SkipWithError(graph.ok ? direct.error.c_str() : graph.error.c_str());
        graphCpu += graph.cpuSeconds;
        directCpu += direct.cpuSeconds;
        ++runs;
    }
    const double pictureCount = static_cast<double>(runs) * count;
    state.counters["graph_cpu_ms"] = graphCpu * 1000 / pictureCount;
    state.counters["direct_cpu_ms"] = directCpu * 1000 / pictureCount;
    state.counters["cpu_ratio"] = graphCpu > 0 ? directCpu / graphCpu : 0;
}

void Convert(benchmark::State& state, PictureSize size, InputFormat format, int count) {
    const PictureSet& pictures = Pictures(format, size);
    if (pictures.empty())
        return state.SkipWithError("ffmpeg made no pictures");
    std::vector<uint8_t> i420(PictureBytes(InputFormat::I420, size));
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            if (!ConvertToI420(format, size, pictures[i % pictures.size()].data(), i420.data()))
                return state.SkipWithError("libyuv refused the picture");
        benchmark::DoNotOptimize(i420.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}

void Register(const std::string& name,
              void (*function)(benchmark::State&, PictureSize, InputFormat, int), PictureSize size,
              InputFormat format, int count) {
    benchmark::RegisterBenchmark(name.c_str(), function, size, format, count)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
}

} // namespace

KeptStreams& Kept() {
    static KeptStreams kept;
    return kept;
}

void RegisterSizeBenchmarks(PictureSize size, int count, bool graphFirst) {
    auto graph = [&](const char* kind, InputFormat format, GraphShape shape) {
        benchmark::RegisterBenchmark(
            Name(kind, size, format).c_str(),
            [=](benchmark::State& state) { ThroughGraph(state, size, format, count, shape); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->UseRealTime();
    };
    for (InputFormat format : kFormats) {
        graph("Plumbing", format, GraphShape{false, true, false});
        graph("PlumbingCopy", format, GraphShape{false, false, false});
        if (format != InputFormat::I420)
            Register(Name("Convert", size, format), Convert, size, format, count);
        if (graphFirst)
            graph("Graph", format, GraphShape{true, true, true});
        Register(Name("Direct", size, format), Direct, size, format, count);
        if (!graphFirst)
            graph("Graph", format, GraphShape{true, true, true});
        graph("GraphCopy", format, GraphShape{true, false, false});
        for (bool twin : {false, true}) {
            if (twin && format != InputFormat::I420)
                continue;
            benchmark::RegisterBenchmark(
                Name(twin ? "Twin" : "Together", size, format).c_str(),
                [=](benchmark::State& state) { Together(state, size, format, count, twin); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
}

} // namespace encoder_bench
