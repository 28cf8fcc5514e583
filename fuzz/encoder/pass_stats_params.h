// The passes the statistics fuzzers run, and the seeds come from: small pictures, so every open
// is quick, at the built-in default settings or at one of a few variants of them; and the checks
// every second-pass open must pass. Included once by each fuzz program.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "encoder/avc_encoder.h"
#include "encoder/x264_bridge.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"

// Every leak is a finding, whatever the sanitizer's defaults: the engine gives up its whole
// state when it refuses statistics, and the shell must never let it.
extern "C" const char* __asan_default_options() {
    return "detect_leaks=1";
}

namespace korvan::fuzz {

inline constexpr int kWidth = 64;
inline constexpr int kHeight = 48;

inline AVCEncoderParams PassParams(bool secondPass, CAVCPassStatsFile* stats) {
    CKorvanAVCSettings settings;
    AVCEncoderParams params{};
    settings.ToCoreParams(&params.x264);
    ReleaseX264StatNames(&params.x264);
    params.x264.i_width = kWidth;
    params.x264.i_height = kHeight;
    params.x264.i_fps_num = 25;
    params.x264.i_fps_den = 1;
    params.x264.rc.i_rc_method = X264_RC_ABR;
    params.x264.rc.i_bitrate = 100;
    params.x264.rc.b_mb_tree = 0;
    params.x264.rc.b_stat_write = !secondPass;
    params.x264.rc.b_stat_read = secondPass;
    params.pStatsFile = stats;
    return params;
}

// PassParams changed by the bits of variant: 1 three B-frames, adaptive; 2 a VBV of twice the
// rate; 4 pictures of twice the size each way; 8 interlaced; 16 two B-frames with a B-pyramid
// and the trellis method; 32 a key picture every 5. The average bit rate is 1 + 2 x rate kbps.
inline AVCEncoderParams VariantParams(bool secondPass, uint8_t variant, uint8_t rate,
                                      CAVCPassStatsFile* stats) {
    AVCEncoderParams params = PassParams(secondPass, stats);
    x264_param_t& p = params.x264;
    p.rc.i_bitrate = 1 + 2 * rate;
    if (variant & 1) {
        p.i_bframe = 3;
        p.i_bframe_adaptive = X264_B_ADAPT_FAST;
    }
    if (variant & 2) {
        p.rc.i_vbv_max_bitrate = 2 * p.rc.i_bitrate;
        p.rc.i_vbv_buffer_size = 2 * p.rc.i_bitrate;
    }
    if (variant & 4) {
        p.i_width = 2 * kWidth;
        p.i_height = 2 * kHeight;
    }
    if (variant & 8)
        p.b_interlaced = 1;
    if (variant & 16) {
        p.i_bframe = 2;
        p.i_bframe_pyramid = X264_B_PYRAMID_NORMAL;
        p.i_bframe_adaptive = X264_B_ADAPT_TRELLIS;
    }
    if (variant & 32)
        p.i_keyint_max = 5;
    return params;
}

// Encodes count pictures of the engine's size and drains the engine.
inline void EncodeSome(CAVCEncoder& shell, int count) {
    x264_param_t engine;
    if (FAILED(shell.GetEngineParams(&engine)))
        return;
    const int width = engine.i_width;
    const int height = engine.i_height;
    std::vector<uint8_t> picture(width * height * 3 / 2);
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    in.img.plane[0] = picture.data();
    in.img.plane[1] = picture.data() + width * height;
    in.img.plane[2] = picture.data() + width * height * 5 / 4;
    in.img.i_stride[0] = width;
    in.img.i_stride[1] = in.img.i_stride[2] = width / 2;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < width * height; ++k)
            picture[k] = static_cast<uint8_t>(k * 7 + i * 13);
        for (int k = width * height; k < width * height * 3 / 2; ++k)
            picture[k] = 128;
        in.i_pts = 0;
        in.i_type = X264_TYPE_AUTO;
        if (FAILED(shell.Encode(&nals, &n, &in, &out)))
            return;
    }
    while (shell.EncodeDelayed(&nals, &n, &out) == S_OK) {
    }
}

inline bool CopyFile(const std::string& from, const std::string& to) {
    FILE* in = std::fopen(from.c_str(), "rb");
    FILE* out = std::fopen(to.c_str(), "wb");
    bool copied = in && out;
    char chunk[65536];
    size_t got;
    while (copied && (got = std::fread(chunk, 1, sizeof(chunk), in)) > 0)
        copied = std::fwrite(chunk, 1, got, out) == got;
    if (in)
        std::fclose(in);
    if (out)
        copied = std::fclose(out) == 0 && copied;
    return copied;
}

inline std::u16string Wide(const std::string& path) {
    return std::u16string(path.begin(), path.end());
}

// The parameter set as the engine makes it of params when it opens, once for every key (one of
// the fuzzer's parameter sets); false when the engine refuses params. Only its numbers are read.
inline bool OpenedParams(const x264_param_t& params, uint32_t key, x264_param_t* opened) {
    static std::map<uint32_t, std::optional<x264_param_t>> known;
    auto found = known.find(key);
    if (found == known.end()) {
        x264_param_t made;
        std::optional<x264_param_t> entry;
        if (SUCCEEDED(korvan::encoder::ProbeEngineParams(params, &made)))
            entry = made;
        found = known.emplace(key, entry).first;
    }
    if (found->second)
        *opened = *found->second;
    return found->second.has_value();
}

// Opens a second pass of params (key names it for OpenedParams) on the statistics file at path
// (scratch beside it) and checks what every open must keep: the file is gone afterwards; the
// shell is open exactly when the open succeeds; it succeeds exactly when the engine takes the
// parameters and the pre-check passes the file's text, so the engine never refuses a text the
// pre-check passed (it would keep its state). An open shell encodes a few pictures.
inline void CheckSecondPass(const std::string& path, const std::string& scratch,
                            AVCEncoderParams params, uint32_t key) {
    bool expected = false;
    if (CopyFile(path, scratch)) {
        CAVCPassStatsFile copy;
        char* text = nullptr;
        x264_param_t opened;
        if (copy.Open(2, Wide(scratch).c_str()) == S_OK && copy.ReadAll(&text) == S_OK &&
            OpenedParams(params.x264, key, &opened))
            expected = korvan::encoder::IsReadableStatsText(text, opened);
        x264_free(text);
    }
    std::remove(scratch.c_str());

    CAVCEncoder shell;
    if (shell.StatsFile().Open(2, Wide(path).c_str()) != S_OK)
        __builtin_trap(); // the header is sound
    params.pStatsFile = &shell.StatsFile();
    const HRESULT hr = shell.Open(&params);
    if (access(path.c_str(), F_OK) == 0)
        __builtin_trap(); // a second pass always consumes its file
    if (SUCCEEDED(hr) != shell.IsOpen())
        __builtin_trap();
    if (SUCCEEDED(hr) != expected)
        __builtin_trap(); // the engine refused a text the pre-check passed, or the reverse
    if (SUCCEEDED(hr))
        EncodeSome(shell, 12);
}

} // namespace korvan::fuzz
