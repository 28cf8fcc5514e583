#include "encoder_settings/core_params.h"

#include <algorithm>
#include <cfloat>
#include <string>

#include "platform/win32/code_pages.h"

namespace {

// Rows are matched by exact value, with no rounding to a neighbour: 410 gives idc 41, while 415
// has no row and is refused.
struct LevelRow {
    LONG level;
    int idc;
};
// Level values are the level number times 100; there is no level 1b.
constexpr LevelRow kLevels[] = {
    {100, 10},
    {101, 10},
    {110, 11},
    {120, 12},
    {130, 13},
    {200, 20},
    {210, 21},
    {220, 22},
    {300, 30},
    {310, 31},
    {320, 32},
    {400, 40},
    {410, 41},
    {420, 42},
    {500, 50},
    {510, 51},
    {kAVCLevelAutomatic, 0},
};

// Selects which block field supplies the rate-control number and which parameter receives it; both
// bit-rate targets write rc.i_bitrate, from different fields.
enum class RcTarget { Bitrate, SecondPassBitrate, RateFactor, Quantizer };
// Decides the statistics read and write flags, and whether the file name is converted at all.
enum class RcPass { None, First, Second };

// One row holds everything that depends on the mode, so a new mode needs a row here and, only if
// it aims at a new kind of number, another case in the switch below.
struct RateControlRow {
    LONG mode;
    int method;
    RcTarget target;
    RcPass pass;
    float tolerance; // replaces the bit-rate variance in the passes; below 0: kept
    bool fast_first_pass;
};
// Both passes aim at the second-pass bit rate; the first pass may stray further from it.
constexpr RateControlRow kRateControl[] = {
    {kRCModeAverageBitrate, kCoreRcAbr, RcTarget::Bitrate, RcPass::None, -1.0f, false},
    {kRCModeConstantQuantizer, kCoreRcCrf, RcTarget::RateFactor, RcPass::None, -1.0f, false},
    {kRCModeConstantQuality, kCoreRcCqp, RcTarget::Quantizer, RcPass::None, -1.0f, false},
    {kRCModeABRFirstPass, kCoreRcAbr, RcTarget::SecondPassBitrate, RcPass::First, 4.0f, false},
    {kRCModeABRFirstPassFast, kCoreRcAbr, RcTarget::SecondPassBitrate, RcPass::First, 4.0f, true},
    {kRCModeABRSecondPass, kCoreRcAbr, RcTarget::SecondPassBitrate, RcPass::Second, 1.0f, false},
};

// Any non-zero byte counts as set, so 255 becomes 1 and not 255.
int Flag(BYTE b) {
    return b ? 1 : 0;
}

// Narrowing a double outside the float range is undefined; such a block value saturates.
float ToFloat(double value) {
    if (value > FLT_MAX)
        return FLT_MAX;
    if (value < -FLT_MAX)
        return -FLT_MAX;
    // A NaN fails both comparisons above and arrives here, where the cast keeps it a NaN.
    return static_cast<float>(value);
}

// The name as the engine takes it: the thread's ANSI code page, 259 bytes at most.
HRESULT ConvertStatName(const KorvanAVCSettingsData& block, char (&name)[kCoreStatNameBytes]) {
    name[0] = '\0';
    const std::u16string wide = block.wsIntermeiateFile.Read();
    // An unnamed file is no error: the name stays empty and the mapping succeeds.
    if (wide.empty())
        return S_OK;
    // The explicit source length means no terminator is converted, so one byte of the buffer is
    // held back for it. A name needing more than 259 bytes makes the call return 0.
    const int written =
        WideCharToMultiByte(CP_THREAD_ACP, 0, wide.data(), static_cast<int>(wide.size()), name,
                            kCoreStatNameBytes - 1, nullptr, nullptr);
    if (written <= 0) {
        name[0] = '\0';
        return E_FAIL;
    }
    name[written] = '\0';
    return S_OK;
}

void CopyFields(const KorvanAVCSettingsData& b, CoreParams& p) {
    p.analyse.i_me_method = b.eType;
    p.analyse.i_subpel_refine = b.eSubPelRefinement;
    p.analyse.i_me_range = b.iMESearchRange;
    p.i_frame_reference = b.iMaxRefFrames;
    p.analyse.b_mixed_references = Flag(b.bMixedRefs);
    p.analyse.b_chroma_me = Flag(b.bUseChromaME);
    p.analyse.b_fast_pskip = Flag(b.bFastPFramesSkip);
    p.analyse.b_dct_decimate = Flag(b.bDCTDecimate);
    p.analyse.i_noise_reduction = b.bNoiseReduction ? b.iNoiseReductionIntensity.Get() : 0;
    p.b_deblocking_filter = Flag(b.bEnableDeblocking);
    p.i_deblocking_filter_alphac0 = b.iDeblockingIntensity;
    p.i_deblocking_filter_beta = b.iDeblockingThreshold;

    // The P-frame 4x4 sub-partitions are searched only below the 8x8 ones.
    unsigned inter = 0;
    if (b.bBFrame16x16SubSearch)
        inter |= kCoreAnalyseBSub16x16;
    if (b.bPFrame16x16SubSearch) {
        inter |= kCoreAnalysePSub16x16;
        if (b.bPFrame8x8SubSearch)
            inter |= kCoreAnalysePSub8x8;
    }
    if (b.b8x8IntraSearch)
        inter |= kCoreAnalyseI8x8;
    if (b.b4x4IntraSearch)
        inter |= kCoreAnalyseI4x4;
    p.analyse.inter = inter;
    p.analyse.b_transform_8x8 = Flag(b.bUse8x8Transformation);

    p.rc.i_qp_constant = b.iQPConstant;
    p.rc.i_qp_min = b.iMinQuantizer;
    p.rc.i_qp_max = b.iMaxQuantizer;
    p.rc.i_qp_step = b.iMaxQuantizerStep;
    p.analyse.i_chroma_qp_offset = b.iChromaQPOffset;
    p.rc.f_ip_factor = ToFloat(b.dFactorBetweenIandPQuants);
    p.rc.f_pb_factor = ToFloat(b.dFactorBetweenPandBQuants);
    p.rc.f_complexity_blur = ToFloat(b.dTempComplexityBlur);
    p.rc.f_qblur = ToFloat(b.dTempQuanBlurAfterCC);
    p.rc.f_qcompress = ToFloat(b.dQuantizerCompression);
    p.i_cqm_preset = b.eQMatrixType;
    p.rc.i_bitrate = b.iBitrate;
    p.rc.i_rf_constant = b.iRFConstant;
    p.rc.i_vbv_buffer_size = b.iVBVBufferSize;
    p.rc.i_vbv_max_bitrate = b.iVBVMaxBitrate;
    p.rc.f_vbv_buffer_init = ToFloat(b.dVBVInitialBuffer);
    p.rc.f_rate_tolerance = ToFloat(b.dBitrateVariance);
    p.i_keyint_min = b.iMinGOPInterval;
    p.i_keyint_max = b.iMaxGOPInterval;
    p.i_scenecut_threshold = b.iSceneCutInterval;
    p.analyse.i_trellis = b.eTrellis;

    // The B-frame options count only with at least one B-frame; otherwise all are off.
    const bool bframes = b.bUseBFrames && b.iNumberOfBFrames > 0;
    p.i_bframe = bframes ? b.iNumberOfBFrames.Get() : 0;
    p.b_bframe_adaptive = bframes ? Flag(b.bAdaptiveBFrames) : 0;
    p.i_bframe_bias = bframes ? b.iBFrameBias.Get() : 0;
    p.b_bframe_pyramid = bframes ? Flag(b.bBFramePyramid) : 0;
    p.analyse.b_bframe_rdo = bframes ? Flag(b.bRDOforBFrames) : 0;
    p.analyse.b_weighted_bipred = bframes ? Flag(b.bWeightedBPrediction) : 0;
    p.analyse.b_bidir_me = bframes ? Flag(b.bBidirectionalME) : 0;
    p.analyse.i_direct_mv_pred = bframes ? b.eBFramePredictionMode.Get() : 0;

    p.b_cabac = Flag(b.bUseCabac);
    p.i_cabac_init_idc = b.iCabacInitIDC;
    p.b_aud = Flag(b.bGenerateAUD);
    p.b_repeat_headers = Flag(b.bRepeatHeaders);
    p.i_sps_id = b.iSPSandPPSID;
    p.b_interlaced_source = Flag(b.bEnableInterlacingSource);
    p.e_profile = b.eProfileType;

    const bool sar = b.bUseSourceAspectRatio != 0;
    p.vui.i_sar_width = sar ? b.iPARWidth.Get() : 1;
    p.vui.i_sar_height = sar ? b.iPARHeight.Get() : 1;
}

// A quicker first pass: coarser subpel refinement, half the references, no small partitions.
void ApplyFastFirstPass(CoreParams& p) {
    // Caps at 4, then steps down one, never below 1: 7 gives 3, 3 gives 2, and 1 stays 1.
    p.analyse.i_subpel_refine = std::max(1, std::min(p.analyse.i_subpel_refine, 4) - 1);
    // Halves rounding up, so 5 becomes 3 and 1 stays 1; the wider type keeps the + 1 from
    // overflowing at the largest int.
    p.i_frame_reference = static_cast<int>((static_cast<long long>(p.i_frame_reference) + 1) / 2);
    p.analyse.inter &= ~(kCoreAnalysePSub8x8 | kCoreAnalyseBSub16x16);
}

} // namespace

HRESULT MapSettingsToCoreParams(const KorvanAVCSettingsData& block, CoreParams* params) {
    if (!params)
        return E_POINTER;
    *params = CoreParams{};
    CoreParams& p = *params;

    const LONG level = block.eLevel;
    const LevelRow* levelRow = std::find_if(std::begin(kLevels), std::end(kLevels),
                                            [&](const LevelRow& r) { return r.level == level; });
    if (levelRow == std::end(kLevels))
        return E_INVALIDARG;
    p.i_level_idc = levelRow->idc;

    // Must come before the mode's row is applied, since it would otherwise overwrite the chosen
    // bit rate and tolerance with the block's plain values.
    CopyFields(block, p);

    const LONG mode = block.eMode;
    const RateControlRow* rc =
        std::find_if(std::begin(kRateControl), std::end(kRateControl),
                     [&](const RateControlRow& r) { return r.mode == mode; });
    if (rc == std::end(kRateControl))
        return E_INVALIDARG;
    p.rc.i_rc_method = rc->method;
    switch (rc->target) {
    case RcTarget::Bitrate:
        p.rc.i_bitrate = block.iBitrate;
        break;
    case RcTarget::SecondPassBitrate:
        p.rc.i_bitrate = block.iSecondPassBitrate;
        break;
    case RcTarget::RateFactor:
        p.rc.i_rf_constant = block.iRFConstant;
        break;
    case RcTarget::Quantizer:
        p.rc.i_qp_constant = block.iQPConstant;
        break;
    }
    // A negative entry keeps the block's variance copied earlier; a first pass replaces it with
    // 4.0, the second with 1.0.
    if (rc->tolerance >= 0.0f)
        p.rc.f_rate_tolerance = rc->tolerance;
    p.rc.b_stat_write = rc->pass == RcPass::First ? 1 : 0;
    p.rc.b_stat_read = rc->pass == RcPass::Second ? 1 : 0;
    if (rc->fast_first_pass)
        ApplyFastFirstPass(p);
    // Other modes skip the conversion, so a name that cannot be converted does not fail them. If
    // it fails here, the other parameters are already filled in.
    if (rc->pass != RcPass::None)
        return ConvertStatName(block, p.rc.sz_stat_name);
    return S_OK;
}
