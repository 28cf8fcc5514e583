/*
 * Fills an x264 parameter set from the settings model's values. ResetX264Params runs first and
 * sets the defaults, WriteCoreParamsToX264 then lays the settings over them, and
 * ReleaseX264StatNames frees the statistics name once the set is done with. That name is the one
 * piece of memory the set owns through this code, so a set holding one must be released before it
 * is reset, or the pointer is lost.
 */
#include "encoder_settings/x264_params_adapter.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

// WriteCoreParamsToX264 copies the method number untranslated, so a differing constant would
// silently select another rate control.
static_assert(kCoreRcCqp == X264_RC_CQP && kCoreRcCrf == X264_RC_CRF && kCoreRcAbr == X264_RC_ABR,
              "rate-control methods keep their numbers");
// The inter partition mask is likewise copied bit for bit.
static_assert(kCoreAnalyseI4x4 == X264_ANALYSE_I4x4 && kCoreAnalyseI8x8 == X264_ANALYSE_I8x8 &&
                  kCoreAnalysePSub16x16 == X264_ANALYSE_PSUB16x16 &&
                  kCoreAnalysePSub8x8 == X264_ANALYSE_PSUB8x8 &&
                  kCoreAnalyseBSub16x16 == X264_ANALYSE_BSUB16x16,
              "partition bits keep their values");

namespace {

void SilentLog(void*, int, const char*, va_list) {}

// A 260-byte copy of the name for the engine's parameter set, or NULL.
char* AllocateStatName(const char (&name)[kCoreStatNameBytes]) {
    // Allocated with malloc because ReleaseX264StatNames hands the pointer to free.
    char* copy = static_cast<char*>(std::malloc(kCoreStatNameBytes));
    if (copy)
        std::memcpy(copy, name, kCoreStatNameBytes);
    // The whole array is copied, so the text is terminated only if the source array holds a zero.
    return copy;
}

} // namespace

void ResetX264Params(x264_param_t* param) {
    // Must come first: it overwrites the whole set, including everything assigned below.
    x264_param_default(param);
    param->i_threads = 1;
    param->i_lookahead_threads = 1;
    param->b_vfr_input = 0;
    param->pf_log = SilentLog;
    param->p_log_private = nullptr;
    param->i_log_level = X264_LOG_NONE;
    // The default names are not malloc memory, so leaving them here would make
    // ReleaseX264StatNames free a pointer it must not.
    param->rc.psz_stat_out = nullptr;
    param->rc.psz_stat_in = nullptr;
}

// Each input is mapped once: (6, 1) returns 7 at once and never reaches the second test, (7, 0)
// gives 8, and (6, 0) stays 6. The B-RDO switch has no effect at other levels.
int ToX264SubpelRefine(int subpel_refine, int b_bframe_rdo) {
    if (subpel_refine == 6 && b_bframe_rdo)
        return 7;
    if (subpel_refine == 7)
        return 8;
    return subpel_refine;
}

// Fields not assigned here, such as the thread counts, keep what the set already holds. Weighted P
// prediction is only ever switched off, so a set once written for Baseline needs a reset before it
// serves another profile.
HRESULT WriteCoreParamsToX264(const CoreParams& c, x264_param_t* p) {
    p->i_level_idc = c.i_level_idc == 0 ? -1 : c.i_level_idc;
    p->i_frame_reference = c.i_frame_reference;
    p->i_keyint_min = c.i_keyint_min;
    p->i_keyint_max = c.i_keyint_max;
    p->i_scenecut_threshold = c.i_scenecut_threshold;

    p->i_bframe = c.i_bframe;
    p->i_bframe_adaptive = c.b_bframe_adaptive ? X264_B_ADAPT_FAST : X264_B_ADAPT_NONE;
    p->i_bframe_bias = c.i_bframe_bias;
    p->i_bframe_pyramid = c.b_bframe_pyramid ? X264_B_PYRAMID_NORMAL : X264_B_PYRAMID_NONE;

    p->b_deblocking_filter = c.b_deblocking_filter;
    p->i_deblocking_filter_alphac0 = c.i_deblocking_filter_alphac0;
    p->i_deblocking_filter_beta = c.i_deblocking_filter_beta;
    p->b_cabac = c.b_cabac;
    p->i_cabac_init_idc = c.i_cabac_init_idc;
    p->i_cqm_preset = c.i_cqm_preset;
    p->b_aud = c.b_aud;
    p->b_repeat_headers = c.b_repeat_headers;
    p->i_sps_id = c.i_sps_id;
    // The interlaced-source word has no place in this engine's set, and nothing reads it.

    p->vui.i_sar_width = c.vui.i_sar_width;
    p->vui.i_sar_height = c.vui.i_sar_height;

    p->analyse.inter = c.analyse.inter;
    p->analyse.b_transform_8x8 = c.analyse.b_transform_8x8;
    p->analyse.b_weighted_bipred = c.analyse.b_weighted_bipred;
    // This engine weights P-frame prediction by default, which the engine the settings were
    // made for did not, and Baseline does not allow: asked for Baseline, it is off, so that the
    // engine's own choice of profile can still be Baseline.
    if (c.e_profile == kAVCProfileBaseline)
        p->analyse.i_weighted_pred = X264_WEIGHTP_NONE;
    p->analyse.i_direct_mv_pred = c.analyse.i_direct_mv_pred;
    p->analyse.i_chroma_qp_offset = c.analyse.i_chroma_qp_offset;
    p->analyse.i_me_method = c.analyse.i_me_method;
    p->analyse.i_me_range = c.analyse.i_me_range;
    // Bidirectional refinement has no switch of its own any more: the engine does it at the
    // subpel levels that call for it.
    p->analyse.i_subpel_refine =
        ToX264SubpelRefine(c.analyse.i_subpel_refine, c.analyse.b_bframe_rdo);
    p->analyse.b_chroma_me = c.analyse.b_chroma_me;
    p->analyse.b_mixed_references = c.analyse.b_mixed_references;
    p->analyse.i_trellis = c.analyse.i_trellis;
    p->analyse.b_fast_pskip = c.analyse.b_fast_pskip;
    p->analyse.b_dct_decimate = c.analyse.b_dct_decimate;
    p->analyse.i_noise_reduction = c.analyse.i_noise_reduction;

    p->rc.i_rc_method = c.rc.i_rc_method;
    p->rc.i_qp_constant = c.rc.i_qp_constant;
    p->rc.i_qp_min = c.rc.i_qp_min;
    p->rc.i_qp_max = c.rc.i_qp_max;
    p->rc.i_qp_step = c.rc.i_qp_step;
    p->rc.i_bitrate = c.rc.i_bitrate;
    p->rc.f_rf_constant = static_cast<float>(c.rc.i_rf_constant);
    p->rc.f_rate_tolerance = c.rc.f_rate_tolerance;
    p->rc.i_vbv_max_bitrate = c.rc.i_vbv_max_bitrate;
    p->rc.i_vbv_buffer_size = c.rc.i_vbv_buffer_size;
    p->rc.f_vbv_buffer_init = c.rc.f_vbv_buffer_init;
    p->rc.f_ip_factor = c.rc.f_ip_factor;
    p->rc.f_pb_factor = c.rc.f_pb_factor;
    p->rc.f_qcompress = c.rc.f_qcompress;
    p->rc.f_qblur = c.rc.f_qblur;
    p->rc.f_complexity_blur = c.rc.f_complexity_blur;

    p->rc.b_stat_write = c.rc.b_stat_write;
    p->rc.b_stat_read = c.rc.b_stat_read;
    // Without a statistics pass both names and the macroblock-tree setting stay as they were. With
    // both flags set, the name goes to psz_stat_out alone. If the allocation fails, all the other
    // settings are already written but neither name is touched.
    if (c.rc.b_stat_write || c.rc.b_stat_read) {
        p->rc.b_mb_tree = 0;
        char* name = AllocateStatName(c.rc.sz_stat_name);
        if (!name)
            return E_POINTER;
        (c.rc.b_stat_write ? p->rc.psz_stat_out : p->rc.psz_stat_in) = name;
    }
    return S_OK;
}

void ReleaseX264StatNames(x264_param_t* param) {
    // free accepts NULL, so a set with one name or none needs no test, and clearing the pointers
    // makes a repeated call harmless.
    std::free(param->rc.psz_stat_out);
    std::free(param->rc.psz_stat_in);
    param->rc.psz_stat_out = nullptr;
    param->rc.psz_stat_in = nullptr;
}
