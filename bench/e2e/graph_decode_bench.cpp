// 1080p decoding through the whole graph (packet source, the registered module's decoder found
// by the graph manager, a writer that keeps nothing) in each output format, against libavcodec
// alone with two threads on the same stream (the kit benchmark's own figure). After the table it
// prints each format's rate and its ratio to libavcodec's. Report figures from a Release build.
#include <cstdio>
#include <string>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "bench_stream.h"
#include "decode/decode_graph.h"
#include "graph/module_registration.h"
#include "media/h264_media_types.h"
#include "platform/graph/com_activation.h"
#include "rate_reporter.h"
#include "support/temp_registry.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using korvan::host::PictureFormat;

// Access units of the kit benchmark's stream, as an Annex-B splitter hands them out.
const std::vector<korvan::host::CompressedPacket>& Packets() {
    static const std::vector<korvan::host::CompressedPacket> packets = [] {
        std::vector<korvan::host::CompressedPacket> out;
        const umc_bench::Stream& stream = umc_bench::Stream1080p();
        REFERENCE_TIME t = 0;
        for (const std::vector<uint8_t>& unit : stream.accessUnits) {
            korvan::host::CompressedPacket p;
            p.data.assign(unit.begin(), unit.end());
            p.hasTime = true;
            p.start = t;
            p.stop = t += 400000;
            for (size_t i = 0; i + 3 < unit.size(); ++i)
                if (unit[i] == 0 && unit[i + 1] == 0 && unit[i + 2] == 1 &&
                    (unit[i + 3] & 0x1F) == 5)
                    p.syncPoint = true;
            out.push_back(std::move(p));
        }
        return out;
    }();
    return packets;
}

void DecodeThroughGraph(benchmark::State& state, PictureFormat format) {
    korvan::host::H264StreamInfo info;
    info.width = umc_bench::kWidth;
    info.height = umc_bench::kHeight;
    info.frameDuration = 400000;
    const std::vector<korvan::host::CompressedPacket>& packets = Packets();
    korvan::host::CNullPictureSink sink;
    int64_t pictures = 0;
    for (auto _ : state) {
        korvan::host::DecodeRequest request;
        request.types = korvan::host::H264SourceTypes(info);
        request.reader = std::make_unique<korvan::host::CMemoryPacketReader>(&packets);
        request.sampleSize = korvan::host::SampleSizeFor(info.width, info.height);
        request.format = format;
        request.sink = &sink;
        const korvan::host::DecodeOutcome outcome =
            korvan::host::RunDecodeGraph(std::move(request));
        if (!outcome.ok)
            return state.SkipWithError(outcome.error.c_str());
        pictures += outcome.pictures;
    }
    state.SetItemsProcessed(pictures);
}

} // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_QUIET);
    // The module of this build, registered in a hive of the benchmark's own.
    korvan::testing::TempRegistry registry;
    CoInitialize(nullptr);
    std::string error;
    if (!korvan::host::CallRegistrationEntry(KORVAN_MODULE_PATH, true, &error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    umc_bench::RegisterDecodeBenchmarks();
    for (PictureFormat format :
         {PictureFormat::YV12, PictureFormat::YUY2, PictureFormat::RGB32, PictureFormat::RGB24})
        benchmark::RegisterBenchmark(
            (std::string("Graph/") + korvan::host::PictureFormatName(format)).c_str(),
            DecodeThroughGraph, format)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    umc_bench::RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto base = reporter.rates.find("Decode/libavcodec/threads:2");
    if (base != reporter.rates.end() && base->second > 0) {
        std::printf("\n");
        for (const auto& [name, rate] : reporter.rates)
            if (name.rfind("Graph/", 0) == 0)
                std::printf("%-12s %8.1f fps against %8.1f fps for libavcodec alone (2 threads): "
                            "ratio %.3f\n",
                            name.c_str(), rate, base->second, rate / base->second);
    }
    korvan::host::CallRegistrationEntry(KORVAN_MODULE_PATH, false, &error);
    CoUninitialize();
    return 0;
}
