/*
 * Makes the input of the decoding and conversion benchmarks. One painter draws all the pictures:
 * the encoder asks for successive frame numbers, while the single conversion picture is frame 0.
 * The random generators have fixed seeds, so the painted pixels repeat from run to run. The stream
 * is encoded on first request and then kept, and a failure to set up the encoder aborts the
 * program.
 */
#include "bench_stream.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include <x264.h>

namespace umc_bench {
namespace {

// Moving gradients and rings over low-amplitude noise: enough texture and motion that the
// decoder does real work, smooth enough for a realistic bit rate.
void Paint(int frame, uint8_t* y, int yPitch, uint8_t* u, uint8_t* v, int cPitch,
           std::mt19937& rng) {
    for (int r = 0; r < kHeight; ++r)
        for (int c = 0; c < kWidth; ++c) {
            // The centre of the rings moves 4 pixels to the right with each frame. At a distance
            // of 64 pixels the squared sum is 4096, which gives ring value 4.
            const int dx = c - kWidth / 2 - 4 * frame, dy = r - kHeight / 2;
            const int ring = ((dx * dx + dy * dy) >> 10) & 63;
            // The largest sum is 40 + 127 + 63 + 7 = 237, so the cast to a byte never wraps.
            y[r * yPitch + c] =
                static_cast<uint8_t>(40 + ((c + 3 * frame) & 127) + ring + (rng() & 7));
        }
    for (int r = 0; r < kHeight / 2; ++r)
        for (int c = 0; c < kWidth / 2; ++c) {
            u[r * cPitch + c] = static_cast<uint8_t>(96 + ((r + frame) & 63));
            v[r * cPitch + c] = static_cast<uint8_t>(160 - ((c + 2 * frame) & 63));
        }
}

Stream Encode(int frames) {
    x264_param_t param;
    if (x264_param_default_preset(&param, "veryfast", nullptr) < 0)
        std::abort();
    param.i_width = kWidth;
    param.i_height = kHeight;
    param.i_csp = X264_CSP_I420;
    param.i_fps_num = 25;
    param.i_fps_den = 1;
    param.i_keyint_max = 50;
    param.rc.i_rc_method = X264_RC_CRF;
    param.rc.f_rf_constant = 21;
    // Parameter sets are repeated in the stream at each key frame. Only the access units are kept,
    // so a decoder gets its headers from them.
    param.b_repeat_headers = 1;
    param.b_annexb = 1;
    param.i_log_level = X264_LOG_NONE;
    if (x264_param_apply_profile(&param, "high") < 0)
        std::abort();
    x264_t* encoder = x264_encoder_open(&param);
    x264_picture_t in, out;
    if (!encoder || x264_picture_alloc(&in, X264_CSP_I420, kWidth, kHeight) < 0)
        std::abort();

    Stream stream;
    std::mt19937 rng(1);
    // The NAL units of one picture lie back to back: one access unit.
    auto take = [&](const x264_nal_t* nals, int size) {
        // A size of zero means the encoder is holding the picture back for now, so there is no
        // access unit to store yet.
        if (size <= 0)
            return;
        stream.accessUnits.emplace_back(nals[0].p_payload, nals[0].p_payload + size);
        stream.bytes += static_cast<size_t>(size);
    };
    x264_nal_t* nals;
    int count;
    for (int f = 0; f < frames; ++f) {
        Paint(f, in.img.plane[0], in.img.i_stride[0], in.img.plane[1], in.img.plane[2],
              in.img.i_stride[1], rng);
        in.i_pts = f;
        take(nals, x264_encoder_encode(encoder, &nals, &count, &in, &out));
    }
    // Pictures still held after the last input come out by encoding with a null picture; without
    // this the end of the stream would be lost.
    while (x264_encoder_delayed_frames(encoder) > 0)
        take(nals, x264_encoder_encode(encoder, &nals, &count, nullptr, &out));
    x264_picture_clean(&in);
    x264_encoder_close(encoder);
    // 120 frames last 4.8 seconds, so 6,000,000 bytes would print as 10.0 Mbit/s.
    std::fprintf(stderr, "1080p stream: %zu pictures, %.1f Mbit/s at 25 fps\n",
                 stream.accessUnits.size(), stream.bytes * 8.0 * 25 / frames / 1e6);
    return stream;
}

} // namespace

const Stream& Stream1080p(int frames) {
    // The first call fixes the length; later calls return the same stream whatever count they
    // pass.
    static const Stream stream = Encode(frames);
    return stream;
}

std::vector<uint8_t> Picture1080p() {
    // 3,110,400 bytes: 2,073,600 of luma, then two chroma planes of 518,400 each.
    std::vector<uint8_t> p(kWidth * kHeight * 3 / 2);
    std::mt19937 rng(2);
    uint8_t* y = p.data();
    uint8_t* v = y + kWidth * kHeight; // YV12: V before U
    uint8_t* u = v + kWidth * kHeight / 4;
    Paint(0, y, kWidth, u, v, kWidth / 2, rng);
    return p;
}

} // namespace umc_bench
