// The second pass the statistics fuzzer opens, and the first pass its seeds come from: a small
// picture at the built-in default settings, so every open is quick.
#pragma once

#include "encoder/avc_encoder.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"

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

// Encodes count grey-ramp pictures and drains the engine.
inline void EncodeSome(CAVCEncoder& shell, int count) {
    static uint8_t picture[kWidth * kHeight * 3 / 2];
    x264_picture_t in;
    x264_picture_init(&in);
    in.img.i_csp = X264_CSP_I420;
    in.img.i_plane = 3;
    in.img.plane[0] = picture;
    in.img.plane[1] = picture + kWidth * kHeight;
    in.img.plane[2] = picture + kWidth * kHeight * 5 / 4;
    in.img.i_stride[0] = kWidth;
    in.img.i_stride[1] = in.img.i_stride[2] = kWidth / 2;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    for (int i = 0; i < count; ++i) {
        for (int k = 0; k < kWidth * kHeight; ++k)
            picture[k] = static_cast<uint8_t>(k * 7 + i * 13);
        for (int k = kWidth * kHeight; k < kWidth * kHeight * 3 / 2; ++k)
            picture[k] = 128;
        in.i_pts = 0;
        in.i_type = X264_TYPE_AUTO;
        if (FAILED(shell.Encode(&nals, &n, &in, &out)))
            return;
    }
    while (shell.EncodeDelayed(&nals, &n, &out) == S_OK) {
    }
}

} // namespace korvan::fuzz
