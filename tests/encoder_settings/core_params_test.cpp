/*
 * Checks how a settings block is translated into the encoder's core parameters. Each test varies a
 * copy of the default block, maps it and reads the result, first field by field and then for the
 * rules that combine fields: levels, rate control modes, partitions, B-frames, the fast first pass
 * and the statistics name. One parameter set is reused for repeated mappings within a test, so the
 * checks also depend on nothing being carried over from the previous call. Several tests fix how
 * much has been written when a mapping fails.
 */
#include "encoder_settings/core_params.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"

namespace {

// A copy of the default block to vary, and the parameters it maps onto.
class CoreParamsMapping : public ::testing::Test {
protected:
    void SetUp() override {
        // The block is copied by value, so it stays valid when the temporary holder goes out of
        // scope.
        CKorvanAVCSettings defaults;
        block = *defaults.GetData();
    }
    // Maps into the same params each time and does not clear them first, leaving that to the
    // mapping under test.
    HRESULT Map() { return MapSettingsToCoreParams(block, &params); }

    KorvanAVCSettingsData block;
    CoreParams params;
};

// Pins the result for an unchanged block, the baseline that the other tests depart from: average
// bit rate, no B-frames, no statistics.
TEST_F(CoreParamsMapping, DefaultBlock) {
    ASSERT_EQ(Map(), S_OK);
    const CoreParams& p = params;
    // The block's level 130 becomes 13, the level times ten as the H.264 stream carries it.
    EXPECT_EQ(p.i_level_idc, 13);
    EXPECT_EQ(p.analyse.i_me_method, 0);
    EXPECT_EQ(p.analyse.i_subpel_refine, 5);
    EXPECT_EQ(p.analyse.i_me_range, 12);
    EXPECT_EQ(p.i_frame_reference, 1);
    EXPECT_EQ(p.analyse.b_mixed_references, 0);
    EXPECT_EQ(p.analyse.b_chroma_me, 1);
    EXPECT_EQ(p.analyse.b_fast_pskip, 1);
    EXPECT_EQ(p.analyse.b_dct_decimate, 1);
    EXPECT_EQ(p.analyse.i_noise_reduction, 0);
    EXPECT_EQ(p.b_deblocking_filter, 0);
    EXPECT_EQ(p.i_deblocking_filter_alphac0, 0);
    EXPECT_EQ(p.i_deblocking_filter_beta, 0);
    EXPECT_EQ(p.analyse.inter, 0u);
    EXPECT_EQ(p.analyse.b_transform_8x8, 0);
    EXPECT_EQ(p.rc.i_qp_constant, 0);
    EXPECT_EQ(p.rc.i_qp_min, 16);
    EXPECT_EQ(p.rc.i_qp_max, 51);
    EXPECT_EQ(p.rc.i_qp_step, 4);
    EXPECT_EQ(p.analyse.i_chroma_qp_offset, 0);
    // The block holds doubles and the parameters floats, so values such as 1.4 are compared after
    // rounding to float.
    EXPECT_FLOAT_EQ(p.rc.f_ip_factor, 1.4f);
    EXPECT_FLOAT_EQ(p.rc.f_pb_factor, 1.3f);
    EXPECT_FLOAT_EQ(p.rc.f_complexity_blur, 20.0f);
    EXPECT_FLOAT_EQ(p.rc.f_qblur, 0.5f);
    EXPECT_FLOAT_EQ(p.rc.f_qcompress, 0.6f);
    EXPECT_EQ(p.i_cqm_preset, 0);
    EXPECT_EQ(p.rc.i_rc_method, kCoreRcAbr);
    EXPECT_EQ(p.rc.i_bitrate, 768);
    EXPECT_EQ(p.rc.i_rf_constant, 0);
    EXPECT_EQ(p.rc.i_vbv_buffer_size, 0);
    // The peak rate is 768 although the buffer size is 0; it is copied as it stands and not tied
    // to whether a buffer is in use.
    EXPECT_EQ(p.rc.i_vbv_max_bitrate, 768);
    EXPECT_FLOAT_EQ(p.rc.f_vbv_buffer_init, 0.0f);
    EXPECT_FLOAT_EQ(p.rc.f_rate_tolerance, 1.0f);
    EXPECT_EQ(p.i_keyint_min, 25);
    EXPECT_EQ(p.i_keyint_max, 250);
    EXPECT_EQ(p.i_scenecut_threshold, 40);
    EXPECT_EQ(p.analyse.i_trellis, 0);
    EXPECT_EQ(p.i_bframe, 0);
    EXPECT_EQ(p.b_cabac, 0);
    EXPECT_EQ(p.i_cabac_init_idc, 0);
    EXPECT_EQ(p.b_aud, 0);
    EXPECT_EQ(p.b_repeat_headers, 1);
    EXPECT_EQ(p.i_sps_id, 0);
    EXPECT_EQ(p.b_interlaced_source, 0);
    // 1:1 is also what the mapping gives when the block's aspect ratio switch is off.
    EXPECT_EQ(p.vui.i_sar_width, 1);
    EXPECT_EQ(p.vui.i_sar_height, 1);
    EXPECT_EQ(p.rc.b_stat_write, 0);
    EXPECT_EQ(p.rc.b_stat_read, 0);
    EXPECT_STREQ(p.rc.sz_stat_name, "");
}

TEST_F(CoreParamsMapping, EveryCopiedFieldReachesItsParameter) {
    // Distinct values, so a crossed pair of fields shows.
    block.eType = 3;
    block.eSubPelRefinement = 4;
    block.iMESearchRange = 24;
    block.iMaxRefFrames = 6;
    // Switches have only two values and cannot be told apart by number, so each one is set to the
    // opposite of its default. A switch that is not copied then fails its check.
    block.bMixedRefs = 1;
    block.bUseChromaME = 0;
    block.bFastPFramesSkip = 0;
    block.bDCTDecimate = 0;
    block.bEnableDeblocking = 1;
    // Negative here and positive in the next field, which shows that the sign survives and that
    // the two deblocking offsets are not swapped.
    block.iDeblockingIntensity = -3;
    block.iDeblockingThreshold = 2;
    block.bUse8x8Transformation = 1;
    block.iQPConstant = 26;
    block.iMinQuantizer = 11;
    block.iMaxQuantizer = 45;
    block.iMaxQuantizerStep = 7;
    block.iChromaQPOffset = -5;
    block.dFactorBetweenIandPQuants = 1.7;
    block.dFactorBetweenPandBQuants = 1.1;
    block.dTempComplexityBlur = 33.5;
    block.dTempQuanBlurAfterCC = 2.25;
    block.dQuantizerCompression = 0.8;
    block.eQMatrixType = 1;
    block.iRFConstant = 21;
    block.iVBVBufferSize = 1500;
    block.iVBVMaxBitrate = 900;
    block.dVBVInitialBuffer = 0.9;
    // Reaches the rate tolerance only because the default mode is single-pass; the multi-pass
    // modes put fixed tolerances there.
    block.dBitrateVariance = 2.5;
    block.iMinGOPInterval = 12;
    block.iMaxGOPInterval = 300;
    block.iSceneCutInterval = 55;
    block.eTrellis = 2;
    block.bUseCabac = 1;
    block.iCabacInitIDC = 2;
    block.bGenerateAUD = 1;
    block.bRepeatHeaders = 0;
    block.iSPSandPPSID = 9;
    block.bEnableInterlacingSource = 1;
    ASSERT_EQ(Map(), S_OK);
    const CoreParams& p = params;
    EXPECT_EQ(p.analyse.i_me_method, 3);
    // The value 4 arrives unchanged in this mode; the fast first pass would lower it to 3.
    EXPECT_EQ(p.analyse.i_subpel_refine, 4);
    EXPECT_EQ(p.analyse.i_me_range, 24);
    EXPECT_EQ(p.i_frame_reference, 6);
    EXPECT_EQ(p.analyse.b_mixed_references, 1);
    EXPECT_EQ(p.analyse.b_chroma_me, 0);
    EXPECT_EQ(p.analyse.b_fast_pskip, 0);
    EXPECT_EQ(p.analyse.b_dct_decimate, 0);
    EXPECT_EQ(p.b_deblocking_filter, 1);
    EXPECT_EQ(p.i_deblocking_filter_alphac0, -3);
    EXPECT_EQ(p.i_deblocking_filter_beta, 2);
    EXPECT_EQ(p.analyse.b_transform_8x8, 1);
    EXPECT_EQ(p.rc.i_qp_constant, 26);
    EXPECT_EQ(p.rc.i_qp_min, 11);
    EXPECT_EQ(p.rc.i_qp_max, 45);
    EXPECT_EQ(p.rc.i_qp_step, 7);
    EXPECT_EQ(p.analyse.i_chroma_qp_offset, -5);
    EXPECT_FLOAT_EQ(p.rc.f_ip_factor, 1.7f);
    EXPECT_FLOAT_EQ(p.rc.f_pb_factor, 1.1f);
    EXPECT_FLOAT_EQ(p.rc.f_complexity_blur, 33.5f);
    EXPECT_FLOAT_EQ(p.rc.f_qblur, 2.25f);
    EXPECT_FLOAT_EQ(p.rc.f_qcompress, 0.8f);
    EXPECT_EQ(p.i_cqm_preset, 1);
    EXPECT_EQ(p.rc.i_rf_constant, 21);
    EXPECT_EQ(p.rc.i_vbv_buffer_size, 1500);
    EXPECT_EQ(p.rc.i_vbv_max_bitrate, 900);
    EXPECT_FLOAT_EQ(p.rc.f_vbv_buffer_init, 0.9f);
    EXPECT_FLOAT_EQ(p.rc.f_rate_tolerance, 2.5f);
    EXPECT_EQ(p.i_keyint_min, 12);
    EXPECT_EQ(p.i_keyint_max, 300);
    EXPECT_EQ(p.i_scenecut_threshold, 55);
    EXPECT_EQ(p.analyse.i_trellis, 2);
    EXPECT_EQ(p.b_cabac, 1);
    EXPECT_EQ(p.i_cabac_init_idc, 2);
    EXPECT_EQ(p.b_aud, 1);
    EXPECT_EQ(p.b_repeat_headers, 0);
    EXPECT_EQ(p.i_sps_id, 9);
    EXPECT_EQ(p.b_interlaced_source, 1);
}

// The levels are a fixed list and not a division by ten: 101 maps to 10 just as 100 does, while
// 105 is refused although 105 / 10 is also 10. 10000 is accepted and gives 0, the same number that
// a refused level leaves, so only the result code tells them apart.
TEST_F(CoreParamsMapping, LevelTable) {
    const struct {
        LONG level;
        HRESULT result;
        int idc;
    } rows[] = {
        {100, S_OK, 10},        {101, S_OK, 10},      {110, S_OK, 11},
        {120, S_OK, 12},        {130, S_OK, 13},      {200, S_OK, 20},
        {210, S_OK, 21},        {220, S_OK, 22},      {300, S_OK, 30},
        {310, S_OK, 31},        {320, S_OK, 32},      {400, S_OK, 40},
        {410, S_OK, 41},        {420, S_OK, 42},      {500, S_OK, 50},
        {510, S_OK, 51},        {10000, S_OK, 0},     {105, E_INVALIDARG, 0},
        {600, E_INVALIDARG, 0}, {0, E_INVALIDARG, 0}, {-100, E_INVALIDARG, 0},
        {520, E_INVALIDARG, 0},
    };
    for (const auto& row : rows) {
        block.eLevel = row.level;
        EXPECT_EQ(Map(), row.result) << row.level;
        EXPECT_EQ(params.i_level_idc, row.idc) << row.level;
        if (FAILED(row.result)) { // refused before anything else is written
            // An earlier row left 250 here, so a zero proves that the parameters are cleared
            // before the level is checked.
            EXPECT_EQ(params.i_keyint_max, 0) << row.level;
        }
    }
}

// The single-pass modes take iBitrate and the block's tolerance. The passes take
// iSecondPassBitrate, with a tolerance of 4.0 in both first passes and 1.0 in the second. The two
// rates differ, so that a mix-up shows.
TEST_F(CoreParamsMapping, RateControlModes) {
    block.iBitrate = 1000;
    block.iSecondPassBitrate = 2000;
    block.iRFConstant = 23;
    block.iQPConstant = 30;
    block.dBitrateVariance = 1.5;
    block.wsIntermeiateFile.Assign(u"pass.log");
    const struct {
        LONG mode;
        int method;
        int bitrate;
        float tolerance;
        int write;
        int read;
    } rows[] = {
        {0, kCoreRcAbr, 1000, 1.5f, 0, 0},   {100, kCoreRcCrf, 1000, 1.5f, 0, 0},
        {200, kCoreRcCqp, 1000, 1.5f, 0, 0}, {300, kCoreRcAbr, 2000, 4.0f, 1, 0},
        {350, kCoreRcAbr, 2000, 4.0f, 1, 0}, {400, kCoreRcAbr, 2000, 1.0f, 0, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.mode);
        block.eMode = row.mode;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params.rc.i_rc_method, row.method);
        EXPECT_EQ(params.rc.i_bitrate, row.bitrate);
        // The constant rate factor and quantizer are copied in each mode, also where the chosen
        // method does not use them.
        EXPECT_EQ(params.rc.i_rf_constant, 23);
        EXPECT_EQ(params.rc.i_qp_constant, 30);
        EXPECT_FLOAT_EQ(params.rc.f_rate_tolerance, row.tolerance);
        EXPECT_EQ(params.rc.b_stat_write, row.write);
        EXPECT_EQ(params.rc.b_stat_read, row.read);
        // The name is passed on only if statistics are written or read, though the block holds one
        // throughout.
        EXPECT_STREQ(params.rc.sz_stat_name, row.write || row.read ? "pass.log" : "");
    }
}

// The mode is judged last, unlike the level. The other parameters are therefore already filled in
// when E_INVALIDARG comes back, and a caller cannot tell from them that the mapping failed.
TEST_F(CoreParamsMapping, UnknownModeFailsAfterTheCopies) {
    block.iMaxGOPInterval = 300;
    block.bUseSourceAspectRatio = 1;
    block.iPARWidth = 16;
    block.iPARHeight = 11;
    // 301 lies right beside a valid mode, and 250 and 500 lie between and beyond them, so only
    // exact values may match.
    for (LONG mode : {250, -1, 301, 500}) {
        block.eMode = mode;
        EXPECT_EQ(Map(), E_INVALIDARG) << mode;
        EXPECT_EQ(params.i_level_idc, 13);
        EXPECT_EQ(params.i_keyint_max, 300);
        EXPECT_EQ(params.vui.i_sar_width, 16);
        EXPECT_EQ(params.vui.i_sar_height, 11);
        // 768 is the default iBitrate, so an unknown mode keeps the plain rate and does not pick
        // up the one for the passes.
        EXPECT_EQ(params.rc.i_bitrate, 768);
        EXPECT_EQ(params.rc.b_stat_write + params.rc.b_stat_read, 0);
    }
}

// Each switch adds one bit: 0x010 and 0x020 for the P partitions, 0x100 for B, 0x002 and 0x001 for
// intra 8x8 and 4x4; together 0x133. P 8x8 counts only along with P 16x16, so alone it gives 0.
// The fast first pass drops 0x020 and 0x100, which turns 0x133 into 0x013.
TEST_F(CoreParamsMapping, PartitionFlags) {
    const struct {
        BYTE p16, p8, b16, i8, i4;
        unsigned inter;
        unsigned fast; // in the fast first pass
    } rows[] = {
        {0, 0, 0, 0, 0, 0x000, 0x000}, {1, 0, 0, 0, 0, 0x010, 0x010}, {0, 1, 0, 0, 0, 0x000, 0x000},
        {1, 1, 0, 0, 0, 0x030, 0x010}, {0, 0, 1, 0, 0, 0x100, 0x000}, {0, 0, 0, 1, 0, 0x002, 0x002},
        {0, 0, 0, 0, 1, 0x001, 0x001}, {1, 1, 1, 1, 1, 0x133, 0x013}, {0, 1, 1, 1, 1, 0x103, 0x003},
    };
    for (const auto& row : rows) {
        block.bPFrame16x16SubSearch = row.p16;
        block.bPFrame8x8SubSearch = row.p8;
        block.bBFrame16x16SubSearch = row.b16;
        block.b8x8IntraSearch = row.i8;
        block.b4x4IntraSearch = row.i4;
        // Each row is mapped in three modes from the same switches, so differences in the result
        // come from the mode alone.
        block.eMode = kRCModeAverageBitrate;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params.analyse.inter, row.inter) << std::hex << row.inter;
        block.eMode = kRCModeABRFirstPassFast;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params.analyse.inter, row.fast) << std::hex << row.inter;
        block.eMode = kRCModeABRFirstPass;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params.analyse.inter, row.inter) << "the full first pass keeps them";
    }
}

// The options are all set to something other than zero here, so a zero in the result can come only
// from the rule that B-frames must be switched on and their count be at least 1.
TEST_F(CoreParamsMapping, BFrameOptionsNeedAtLeastOneBFrame) {
    block.bAdaptiveBFrames = 1;
    block.iBFrameBias = 40;
    block.bBFramePyramid = 1;
    block.bRDOforBFrames = 1;
    block.bWeightedBPrediction = 1;
    block.bBidirectionalME = 1;
    block.eBFramePredictionMode = 3;
    const struct {
        BYTE use;
        LONG count;
        bool on;
    } rows[] = {{1, 3, true}, {1, 1, true}, {1, 0, false}, {0, 3, false}, {1, -2, false}};
    for (const auto& row : rows) {
        SCOPED_TRACE(::testing::Message() << int{row.use} << " " << row.count);
        block.bUseBFrames = row.use;
        block.iNumberOfBFrames = row.count;
        ASSERT_EQ(Map(), S_OK);
        const int on = row.on ? 1 : 0;
        // A count of -2 becomes 0 and is not passed on as a negative number.
        EXPECT_EQ(params.i_bframe, row.on ? int{row.count} : 0);
        EXPECT_EQ(params.b_bframe_adaptive, on);
        EXPECT_EQ(params.i_bframe_bias, row.on ? 40 : 0);
        EXPECT_EQ(params.b_bframe_pyramid, on);
        EXPECT_EQ(params.analyse.b_bframe_rdo, on);
        EXPECT_EQ(params.analyse.b_weighted_bipred, on);
        EXPECT_EQ(params.analyse.b_bidir_me, on);
        EXPECT_EQ(params.analyse.i_direct_mv_pred, row.on ? 3 : 0);
    }
}

// Refinement drops by one but stays between 1 and 3: 1 stays 1, 4 becomes 3, 7 is cut to 3.
// References are halved and rounded up: 3 becomes 2 and 16 becomes 8. The last row rules out
// computing (n + 1) / 2 in 32 signed bits, since 0x7FFFFFFF + 1 overflows.
TEST_F(CoreParamsMapping, FastFirstPassLowersRefinementAndReferences) {
    const struct {
        LONG subme;
        int fast_subme;
    } subme_rows[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, 3}, {6, 3}, {7, 3}};
    const struct {
        LONG refs;
        int fast_refs;
    } ref_rows[] = {{1, 1}, {2, 1}, {3, 2}, {5, 3}, {16, 8}, {0x7FFFFFFF, 0x40000000}};
    // The full first pass runs through the same rows and must leave the numbers as they are, so
    // the lowering belongs to the fast mode and not to first passes in general.
    for (LONG mode : {kRCModeABRFirstPass, kRCModeABRFirstPassFast}) {
        block.eMode = mode;
        const bool fast = mode == kRCModeABRFirstPassFast;
        for (const auto& row : subme_rows) {
            block.eSubPelRefinement = row.subme;
            ASSERT_EQ(Map(), S_OK);
            EXPECT_EQ(params.analyse.i_subpel_refine, fast ? row.fast_subme : row.subme)
                << mode << " subme " << row.subme;
        }
        for (const auto& row : ref_rows) {
            block.iMaxRefFrames = row.refs;
            ASSERT_EQ(Map(), S_OK);
            EXPECT_EQ(params.i_frame_reference, fast ? row.fast_refs : int{row.refs})
                << mode << " refs " << row.refs;
        }
    }
}

// The numbers stay in the block in both rounds and only the switches change. Off must give no
// noise reduction and a 1:1 ratio, not the stored 450 and 40:33.
TEST_F(CoreParamsMapping, NoiseReductionAndAspectRatioSwitches) {
    block.iNoiseReductionIntensity = 450;
    block.iPARWidth = 40;
    block.iPARHeight = 33;
    for (BYTE on : {0, 1}) {
        block.bNoiseReduction = on;
        block.bUseSourceAspectRatio = on;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params.analyse.i_noise_reduction, on ? 450 : 0);
        EXPECT_EQ(params.vui.i_sar_width, on ? 40 : 1);
        EXPECT_EQ(params.vui.i_sar_height, on ? 33 : 1);
    }
}

// The expected bytes are those of Windows-1252: e9 for the accented e and 80 for the euro sign,
// while the Cyrillic letter has no place there and becomes a question mark. An empty name is
// accepted even in a pass. 259 characters are the longest that fit, taking 260 bytes with the NUL.
TEST_F(CoreParamsMapping, StatisticsNameThroughTheAnsiCodePage) {
    const struct {
        LONG mode;
        std::u16string name;
        HRESULT result;
        std::string narrow;
    } rows[] = {
        {300, u"", S_OK, ""},
        {400, u"", S_OK, ""},
        {300, u"C:\\stats\\pass.log", S_OK, "C:\\stats\\pass.log"},
        {350, u"C:\\caf\u00e9\\pass.log", S_OK, "C:\\caf\xe9\\pass.log"},
        {400, u"C:\\\u0448\u20ac.log", S_OK, "C:\\?\x80.log"},
        {300, std::u16string(259, u'a'), S_OK, std::string(259, 'a')},
        {0, u"C:\\unused.log", S_OK, ""},
        {100, u"C:\\unused.log", S_OK, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.narrow);
        block.eMode = row.mode;
        ASSERT_TRUE(block.wsIntermeiateFile.Assign(row.name));
        EXPECT_EQ(Map(), row.result);
        EXPECT_EQ(std::string(params.rc.sz_stat_name), row.narrow);
    }
}

TEST_F(CoreParamsMapping, StatisticsNameThatDoesNotFit) {
    // No terminator in the field: 260 characters, which need 261 bytes with the NUL.
    for (std::size_t i = 0; i < 260; ++i) {
        const char16_t unit = u'x';
        // Fills the 520 bytes of the field directly, two at a time, to get a state without a
        // terminator. Copying avoids assuming that the byte array is aligned for 16-bit access.
        std::memcpy(block.wsIntermeiateFile.bytes + 2 * i, &unit, 2);
    }
    for (LONG mode : {kRCModeABRFirstPass, kRCModeABRFirstPassFast, kRCModeABRSecondPass}) {
        block.eMode = mode;
        EXPECT_EQ(Map(), E_FAIL) << mode;
        // A name too long is left out entirely and not cut short, which would point the encoder at
        // a different file.
        EXPECT_STREQ(params.rc.sz_stat_name, "");
    }
    block.eMode = kRCModeAverageBitrate;
    EXPECT_EQ(Map(), S_OK) << "outside the passes the name is not looked at";
}

// Uses the fast first pass because that mode lowers values and drops partition flags. Those
// changes must happen in the parameters only, or a second mapping of the same block would start
// from altered settings.
TEST_F(CoreParamsMapping, MappingLeavesTheBlockAlone) {
    block.eMode = kRCModeABRFirstPassFast;
    block.wsIntermeiateFile.Assign(u"a.log");
    const KorvanAVCSettingsData before = block;
    ASSERT_EQ(Map(), S_OK);
    EXPECT_EQ(std::memcmp(&before, &block, sizeof block), 0);
    EXPECT_EQ(MapSettingsToCoreParams(block, nullptr), E_POINTER);
}

// 1e300 is far beyond the largest float, about 3.4e38, and converting such a double directly is
// undefined in C++. The bounds of 1e38 accept the largest finite float as well as infinity, but
// not a zero or a wrong sign.
TEST_F(CoreParamsMapping, OutOfRangeRealsSaturate) {
    block.dQuantizerCompression = 1e300;
    block.dBitrateVariance = -1e300;
    ASSERT_EQ(Map(), S_OK);
    EXPECT_GT(params.rc.f_qcompress, 1e38f);
    EXPECT_LT(params.rc.f_rate_tolerance, -1e38f);
}

} // namespace
