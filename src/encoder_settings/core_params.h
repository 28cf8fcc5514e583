// CoreParams: the engine parameters the settings block maps onto, named and typed as the
// settings model knows them (an older x264 release's parameter set: integer rate factor,
// boolean adaptive B-frames and pyramid, separate B-RDO and bidirectional-ME switches, level 0
// for automatic). One adapter (x264_params_adapter.h) writes them into the engine at hand, so
// the mapping itself needs no engine.
#pragma once

#include "encoder_settings/settings_data.h"
#include "platform/win32/hresult.h"

// Rate-control methods.
inline constexpr int kCoreRcCqp = 0;
inline constexpr int kCoreRcCrf = 1;
inline constexpr int kCoreRcAbr = 2;

// Partition bits of analyse.inter.
inline constexpr unsigned kCoreAnalyseI4x4 = 0x0001;
inline constexpr unsigned kCoreAnalyseI8x8 = 0x0002;
inline constexpr unsigned kCoreAnalysePSub16x16 = 0x0010;
inline constexpr unsigned kCoreAnalysePSub8x8 = 0x0020;
inline constexpr unsigned kCoreAnalyseBSub16x16 = 0x0100;

// Bytes of a statistics file name with its NUL.
inline constexpr int kCoreStatNameBytes = MAX_PATH;

struct CoreParams {
    int i_level_idc; // 10 to 51, 0 for automatic
    int i_frame_reference;
    int i_keyint_min;
    int i_keyint_max;
    int i_scenecut_threshold;

    int i_bframe;
    int b_bframe_adaptive;
    int i_bframe_bias;
    int b_bframe_pyramid;

    int b_deblocking_filter;
    int i_deblocking_filter_alphac0;
    int i_deblocking_filter_beta;

    int b_cabac;
    int i_cabac_init_idc;
    int i_cqm_preset; // 0 flat, 1 JVT, 2 custom

    int b_aud;
    int b_repeat_headers;
    int i_sps_id;

    // The interlaced-source word the system adds to the parameter set; nothing reads it.
    int b_interlaced_source;

    // The profile the settings ask for (eProfileType). No engine parameter: the engine chooses
    // its profile from the others.
    LONG e_profile;

    struct {
        int i_sar_width;
        int i_sar_height;
    } vui;

    struct {
        unsigned inter; // kCoreAnalyse* bits
        int b_transform_8x8;
        int b_weighted_bipred;
        int i_direct_mv_pred;
        int i_chroma_qp_offset;
        int i_me_method;
        int i_me_range;
        int i_subpel_refine; // 1 to 7
        int b_chroma_me;
        int b_mixed_references;
        int i_trellis;
        int b_fast_pskip;
        int b_dct_decimate;
        int i_noise_reduction;
        int b_bframe_rdo;
        int b_bidir_me;
    } analyse;

    struct {
        int i_rc_method; // kCoreRc*
        int i_qp_constant;
        int i_qp_min;
        int i_qp_max;
        int i_qp_step;
        int i_bitrate;
        int i_rf_constant;
        float f_rate_tolerance;
        int i_vbv_max_bitrate;
        int i_vbv_buffer_size;
        float f_vbv_buffer_init;
        float f_ip_factor;
        float f_pb_factor;
        float f_qcompress;
        float f_qblur;
        float f_complexity_blur;
        int b_stat_write; // first pass: statistics go to sz_stat_name
        int b_stat_read;  // second pass: statistics come from sz_stat_name
        // The statistics file name in the thread's ANSI code page, NUL-terminated; empty unless
        // one of the passes is set and the block names a file.
        char sz_stat_name[kCoreStatNameBytes];
    } rc;
};

// Maps the block onto params, which is reset first. E_POINTER for a NULL params,
// E_INVALIDARG for a level or rate-control mode without an entry, E_FAIL when the statistics
// file name cannot be converted into 259 bytes of the thread's ANSI code page. A failure returns
// at once: params keeps what the earlier steps wrote. The block is never changed.
HRESULT MapSettingsToCoreParams(const KorvanAVCSettingsData& block, CoreParams* params);
