/*
 * Times the decoding of one 1080p stream by two routes, the kit's decoder and libavcodec called
 * directly, at equal thread counts. Every iteration opens a decoder, feeds it all the access units
 * and drains it, so start-up and delayed pictures weigh on both sides. Each route reports its
 * pictures as items, and bench_main.cpp divides the two rates whose thread suffix matches. The
 * stream is fetched before the timed loop, so encoding it is not measured.
 */
#include <algorithm>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench.h"
#include "bench_stream.h"
#include "platform/umc/h264_video_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace umc_bench {
namespace {

// The stream as the filter feeds it: one sample per access unit, a picture taken whenever the
// kit has one, drained at the end; pictures into a YV12 picture of the decoder's own.
void DecodeThroughLayer(benchmark::State& state, int threads) {
    const Stream& stream = Stream1080p();
    UMC::VideoData picture;
    if (picture.Init(kWidth, kHeight, UMC::YV12) != UMC::UMC_OK || picture.Alloc() != UMC::UMC_OK)
        return state.SkipWithError("no picture");
    int64_t pictures = 0;
    for (auto _ : state) {
        UMC::H264VideoDecoder decoder;
        UMC::H264VideoDecoderParams params;
        params.numThreads = threads;
        params.info.streamType = UMC::H264_VIDEO;
        if (decoder.Init(&params) != UMC::UMC_OK)
            return state.SkipWithError("Init failed");
        for (const std::vector<uint8_t>& unit : stream.accessUnits) {
            UMC::MediaData input;
            // The stream is shared by all the decoding benchmarks, so its bytes must stay
            // unchanged despite the cast.
            input.SetBufferPointer(const_cast<uint8_t*>(unit.data()), unit.size());
            input.SetDataSize(unit.size());
            // One unit may need several calls, since a picture can be returned while input
            // remains. UMC_ERR_NOT_ENOUGH_DATA is a normal answer, and the loop relies on the
            // decoder having used up the input when it gives it.
            while (input.GetDataSize() > 0) {
                const UMC::Status s = decoder.GetFrame(&input, &picture);
                if (s == UMC::UMC_OK)
                    ++pictures;
                else if (s != UMC::UMC_ERR_NOT_ENOUGH_DATA)
                    return state.SkipWithError("GetFrame failed");
            }
        }
        // A null input asks for the pictures still held; the first answer other than UMC_OK ends
        // the drain.
        while (decoder.GetFrame(nullptr, &picture) == UMC::UMC_OK)
            ++pictures;
    }
    // The count runs over all iterations: three passes over 120 pictures give 360 items.
    state.SetItemsProcessed(pictures);
}

// libavcodec as a demuxer would drive it: whole packets, frames received and left in place.
void DecodeLibavcodecAlone(benchmark::State& state, int threads) {
    const Stream& stream = Stream1080p();
    std::vector<AVPacket*> packets;
    for (const std::vector<uint8_t>& unit : stream.accessUnits) {
        AVPacket* p = av_packet_alloc();
        // libavcodec needs zeroed padding behind the data, which av_new_packet provides and the
        // plain vectors lack. The packets stay owned here and are sent again in each iteration.
        av_new_packet(p, static_cast<int>(unit.size()));
        std::copy(unit.begin(), unit.end(), p->data);
        packets.push_back(p);
    }
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVFrame* frame = av_frame_alloc();
    int64_t pictures = 0;
    for (auto _ : state) {
        AVCodecContext* ctx = avcodec_alloc_context3(h264);
        ctx->thread_count = threads;
        // Frame threading decodes several pictures at once and so delays output, which makes the
        // final drain necessary for a full count.
        ctx->thread_type = FF_THREAD_FRAME;
        if (avcodec_open2(ctx, h264, nullptr) < 0)
            return state.SkipWithError("avcodec_open2 failed");
        auto receive = [&] {
            while (avcodec_receive_frame(ctx, frame) == 0) {
                ++pictures;
                av_frame_unref(frame);
            }
        };
        for (AVPacket* p : packets) {
            // EAGAIN means that the packet was not taken because output is waiting, so frames are
            // received and the same packet is sent again.
            while (avcodec_send_packet(ctx, p) == AVERROR(EAGAIN))
                receive();
            receive();
        }
        // A null packet starts the drain. The context then accepts no further input, which suits
        // opening a new one for each iteration.
        avcodec_send_packet(ctx, nullptr);
        receive();
        avcodec_free_context(&ctx);
    }
    av_frame_free(&frame);
    for (AVPacket* p : packets)
        av_packet_free(&p);
    state.SetItemsProcessed(pictures);
}

} // namespace

void RegisterDecodeBenchmarks() {
    for (int threads : {2, 1}) {
        const std::string suffix = "/threads:" + std::to_string(threads);
        // Real time is used because the CPU time of the calling thread would leave out the work of
        // the decoder's own threads and overstate the rate.
        benchmark::RegisterBenchmark(("Decode/layer" + suffix).c_str(), DecodeThroughLayer, threads)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Decode/libavcodec" + suffix).c_str(), DecodeLibavcodecAlone,
                                     threads)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(3)
            ->UseRealTime();
    }
}

} // namespace umc_bench
