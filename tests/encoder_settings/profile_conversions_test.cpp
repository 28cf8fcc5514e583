// The conversions of the flat and the end-user profile into the structured profile, swept one
// source setting at a time: each change of a source must change exactly the one member it feeds
// (or nothing, where the member refuses the value or nothing reads the setting).

#include <cmath>
#include <limits>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/profile_conversions.h"
#include "settings_test_support.h"

namespace {

using settings_test::Changes;
using settings_test::Describe;
using settings_test::LoadAs;
using settings_test::SaveText;
using settings_test::WithAttribute;

// One perturbation: the source element (a setting's or a cell's key, or "" for the root), its
// attribute and new text, and the one attribute of the structured profile's document expected to
// change ("" when none may change) with its new text.
struct Perturbation {
    // For the flat profile this is a setting's key, for the end-user profile a cell's key; an
    // empty string means an attribute of the root element itself.
    const char* source;
    const char* attribute;
    // Written into the document as it stands, so the value passes through the normal reader before
    // it is converted.
    const char* text;
    // Path notation of the document comparison: the group's element, a slash, the member's
    // element, then @ and the attribute. An attribute of the root has nothing before the @, as in
    // "@sName".
    const char* changed;
    // Must match the saved form, not the source form: a whole number stored in a fractional member
    // is written as "1.", and an enumerated value appears as the position of its entry.
    const char* expected;
};

// Lets GoogleTest print a failing row as source@attribute=text. The sweeps give their cases no
// names of their own, so this is what identifies the row.
std::ostream& operator<<(std::ostream& out, const Perturbation& p) {
    return out << p.source << "@" << p.attribute << "=" << p.text;
}

// The structured profile's document after converting the flat profile the text describes.
std::string ConvertFlat(const std::string& text) {
    // A text that can't be read as this type would give a null source, and the S_OK expectation
    // below would then report the E_POINTER of the conversion.
    std::unique_ptr<KorvanPropertyAVCProfile> source = LoadAs<KorvanPropertyAVCProfile>(text);
    // A new target for every conversion, so a refused value leaves the constructor's value, the
    // same one in the baseline and in the changed run.
    KorvanPropertyAVCProfile2 target;
    EXPECT_EQ(ConvertProfileToProfile2(&target, source.get()), S_OK);
    return SaveText(&target);
}

// End-user counterpart of ConvertFlat, with the same fresh target and the same expectation of
// success even when single members refuse their value.
std::string ConvertEndUser(const std::string& text) {
    std::unique_ptr<KorvanAVCEncoderEUProfile> source = LoadAs<KorvanAVCEncoderEUProfile>(text);
    KorvanPropertyAVCProfile2 target;
    EXPECT_EQ(ConvertEUProfileToProfile2(&target, source.get()), S_OK);
    return SaveText(&target);
}

// Compares two converted profiles, not a converted one with a fresh one. Whatever the conversion
// does regardless of the perturbed setting appears in both texts and cancels out.
void ExpectOnlyChange(const std::string& before, const std::string& after, const Perturbation& p) {
    const auto changes = Changes(before, after);
    // An empty path marks a row that must have no effect, either because the member refuses the
    // value or because the conversion doesn't read the source.
    if (!*p.changed) {
        EXPECT_TRUE(changes.empty()) << Describe(changes);
        return;
    }
    // Must stop the test on failure, since begin() of an empty result can't be dereferenced below.
    ASSERT_EQ(changes.size(), 1u) << Describe(changes);
    EXPECT_EQ(changes.begin()->first, p.changed);
    EXPECT_EQ(changes.begin()->second, p.expected);
}

// ---- flat profile. Baseline: a fresh flat profile (numbers 0, booleans true, enumerated values
// 0, texts empty).
const Perturbation kFlat[] = {
    {"eMEType", "lValue", "3", "oMotionEstimation/eType@dwUserChoice", "3"},
    {"eMESubPelRefinement", "lValue", "7", "oMotionEstimation/eSubPelRefinement@dwUserChoice", "6"},
    {"iMERange", "value", "24", "oMotionEstimation/iMESearchRange@value", "24"},
    {"iAVCNbOfRefFrames", "value", "4", "oMotionEstimation/iMaxRefFrames@value", "4"},
    {"bMixedRef", "value", "false", "oMotionEstimation/bMixedRefs@value", "false"},
    {"bMEChroma", "value", "false", "oMotionEstimation/bUseChromaME@value", "false"},
    {"bNoFastPSkip", "value", "false", "oMotionEstimation/bFastPFramesSkip@value", "true"},
    {"bNoDctDecimate", "value", "false", "oMotionEstimation/bDCTDecimate@value", "true"},
    {"bNoiseReduction", "value", "false", "oPreprocessing/bNoiseReduction@value", "false"},
    {"iNoiseReduction", "value", "500", "oPreprocessing/iNoiseReductionIntensity@value", "500"},
    {"bEnableDeblocking", "value", "false", "oPreprocessing/bEnableDeblocking@value", "false"},
    {"iDeblockingStrength", "value", "-3", "oPreprocessing/iDeblockingIntensity@value", "-3"},
    {"iDeblockingThreshold", "value", "4", "oPreprocessing/iDeblockingThreshold@value", "4"},
    {"bAdaptiveDCT", "value", "false", "oMBPatitions/bUse8x8Transformation@value", "false"},
    // The flat profile's 16x16 flags feed the members of the other frame type.
    {"bB16x16MV", "value", "false", "oMBPatitions/bPFrame16x16SubSearch@value", "false"},
    {"bP16x16MV", "value", "false", "oMBPatitions/bBFrame16x16SubSearch@value", "false"},
    {"bP8x8MV", "value", "false", "oMBPatitions/bPFrame8x8SubSearch@value", "false"},
    {"bI8x8MV", "value", "false", "oMBPatitions/b8x8IntraSearch@value", "false"},
    {"bI4x4MV", "value", "false", "oMBPatitions/b4x4IntraSearch@value", "false"},
    {"eRateControlMode", "lValue", "350", "oRateControl/eMode@dwUserChoice", "4"},
    {"iQPConstant", "value", "30", "oRateControl/iQPConstant@value", "30"},
    {"iMinimumQuantizer", "value", "12", "oRateControl/iMinQuantizer@value", "12"},
    {"iMaximumQuantizer", "value", "45", "oRateControl/iMaxQuantizer@value", "45"},
    {"iMaximumQuantizerDelta", "value", "7", "oRateControl/iMaxQuantizerStep@value", "7"},
    {"dChromaQPOffset", "value", "-2.7", "oRateControl/iChromaQPOffset@value", "-2"},
    {"dChromaQPOffset", "value", "3.9", "oRateControl/iChromaQPOffset@value", "3"},
    {"dFactorBetweenIandPQuants", "value", "1.75", "oRateControl/dFactorBetweenIandPQuants@value",
     "1.75"},
    {"dFactorBetweenPandBQuants", "value", "1.5", "oRateControl/dFactorBetweenPandBQuants@value",
     "1.5"},
    {"dTempComplexityBlur", "value", "30.5", "oRateControl/dTempComplexityBlur@value", "30.5"},
    {"dTempQuanBlurAfterCC", "value", "12.25", "oRateControl/dTempQuanBlurAfterCC@value", "12.25"},
    {"dQuantizerCompression", "value", "0.8", "oRateControl/dQuantizerCompression@value", "0.8"},
    {"eQuantizationMatrixMode", "lValue", "2", "oRateControl/eQMatrixType@dwUserChoice", "2"},
    {"iBitrate", "value", "5000", "oRateControl/iBitrate@value", "5000"},
    {"iSecondPassBitrate", "value", "6000", "oRateControl/iSecondPassBitrate@value", "6000"},
    {"iRFConstant", "value", "23", "oRateControl/iRFConstant@value", "23"},
    {"iVBVBufferSize", "value", "1000", "oRateControl/iVBVBufferSize@value", "1000"},
    {"iVBVMaxBitrate", "value", "2000", "oRateControl/iVBVMaxBitrate@value", "2000"},
    {"dVBVInitialBuffer", "value", "0.5", "oRateControl/dVBVInitialBuffer@value", "0.5"},
    {"dBitrateVariance", "value", "2.5", "oRateControl/dBitrateVariance@value", "2.5"},
    {"wsIntermeiateFile", "value", "stats.log", "oRateControl/wsIntermeiateFile@value",
     "stats.log"},
    {"iMinKeyFrameInterval", "value", "100", "oRateControl/iMinGOPInterval@value", "100"},
    {"iMaxKeyFrameInterval", "value", "300", "oRateControl/iMaxGOPInterval@value", "300"},
    {"iMESceneChangeSensitivity", "value", "55", "oRateControl/iSceneCutInterval@value", "55"},
    {"eAVCTrellis", "lValue", "2", "oRateControl/eTrellis@dwUserChoice", "2"},
    {"bUseBFrames", "value", "false", "oBFRames/bUseBFrames@value", "false"},
    {"iNumberOfBFrames", "value", "3", "oBFRames/iNumberOfBFrames@value", "3"},
    {"iBFrameBias", "value", "-20", "oBFRames/iBFrameBias@value", "-20"},
    {"bBFramePyramid", "value", "false", "oBFRames/bBFramePyramid@value", "false"},
    {"bRDOforBFrames", "value", "false", "oBFRames/bRDOforBFrames@value", "false"},
    {"bWeightedBPrediction", "value", "false", "oBFRames/bWeightedBPrediction@value", "false"},
    {"bBidirectionalME", "value", "false", "oBFRames/bBidirectionalME@value", "false"},
    {"bUseCabac", "value", "false", "oStreamControl/bUseCabac@value", "false"},
    // A boolean handed to the numeric member as 0 or 1.
    {"iCabacInitIDC", "value", "false", "oStreamControl/iCabacInitIDC@value", "0"},
    {"sFourCC", "value", "AVC1", "oOutput/sFOURCC@value", "AVC1"},
    {"eAVCProfile", "lValue", "40", "eProfileType@dwUserChoice", "3"},
    {"eAVCLevel", "lValue", "510", "eLevel@dwUserChoice", "13"},

    // Settings nothing reads.
    {"bLossless", "value", "false", "", ""},
    {"bPSNRCalculation", "value", "false", "", ""},
    {"bSSIMCalculation", "value", "false", "", ""},
    {"iCreditsQuantizer", "value", "40", "", ""},
    {"bAVCMixedRefs", "value", "false", "", ""},
    {"bResize", "value", "false", "", ""},
    {"bKeepAspectRatio", "value", "false", "", ""},
    {"iResize_width", "value", "720", "", ""},
    {"iResize_height", "value", "576", "", ""},
    {"", "bbCustomMatrix", "00000003ABCD", "", ""},
    {"", "sName", "Mine", "", ""},
    {"", "sDescr", "Mine", "", ""},
    // Values the members refuse.
    {"iVBVBufferSize", "value", "-1", "", ""},
    {"iMERange", "value", "3", "", ""},
    {"iMERange", "value", "33", "", ""},
    {"eAVCLevel", "lValue", "110", "", ""},
    {"eRateControlMode", "lValue", "250", "", ""},
    {"iMESceneChangeSensitivity", "value", "101", "", ""},
    {"dFactorBetweenPandBQuants", "value", "2.1", "", ""},
    {"dVBVInitialBuffer", "value", "1.5", "", ""},
    {"dChromaQPOffset", "value", "13.5", "", ""},
    {"dChromaQPOffset", "value", "1e300", "", ""},
    {"dChromaQPOffset", "value", "-3e9", "", ""},
    {"iNumberOfBFrames", "value", "17", "", ""},
};

class FlatConversionSweep : public testing::TestWithParam<Perturbation> {};

// Enumerated settings hold values, while the structured profile saves the position of the matching
// entry. So eRateControlMode 350 is expected as choice 4, and 250, which has no entry, changes
// nothing.
TEST_P(FlatConversionSweep, ChangesExactlyTheMemberTheSettingFeeds) {
    const Perturbation& p = GetParam();
    KorvanPropertyAVCProfile fresh;
    // The starting text has to hold something other than what the row writes, or no change could
    // show. That is why the boolean rows write false: a fresh flat profile holds true.
    const std::string baseline = SaveText(&fresh);
    const std::string changed = WithAttribute(baseline, p.source, p.attribute, p.text);
    // For iMERange the baseline 0 is below the range of 4 to 32, so the target keeps its own 16.
    // With 24 the member changes and one difference is found; with 33 it keeps 16 again and the
    // two texts are equal.
    ExpectOnlyChange(ConvertFlat(baseline), ConvertFlat(changed), p);
}

INSTANTIATE_TEST_SUITE_P(Settings, FlatConversionSweep, testing::ValuesIn(kFlat));

// ---- end-user profile. Baseline: a fresh end-user profile (every value zero).
const Perturbation kEndUser[] = {
    {"eAVCProfile", "value", "70", "eProfileType@dwUserChoice", "6"},
    {"eAVCLevel", "value", "220", "eLevel@dwUserChoice", "5"},
    {"eMEType", "value", "2", "oMotionEstimation/eType@dwUserChoice", "2"},
    {"eMESubPelRefinement", "value", "6", "oMotionEstimation/eSubPelRefinement@dwUserChoice", "5"},
    {"iMEMESearchRange", "value", "24", "oMotionEstimation/iMESearchRange@value", "24"},
    {"iMEMVLengthRange", "value", "64", "oMotionEstimation/iMVLengthRange@value", "64"},
    {"iMEMaxRefFrames", "value", "3", "oMotionEstimation/iMaxRefFrames@value", "3"},
    {"bMEMixedRefs", "value", "true", "oMotionEstimation/bMixedRefs@value", "true"},
    {"bMEUseChromaME", "value", "true", "oMotionEstimation/bUseChromaME@value", "true"},
    {"bMEFastPFramesSkip", "value", "true", "oMotionEstimation/bFastPFramesSkip@value", "true"},
    {"bMEDCTDecimate", "value", "true", "oMotionEstimation/bDCTDecimate@value", "true"},
    {"bPRPNoiseReduction", "value", "true", "oPreprocessing/bNoiseReduction@value", "true"},
    {"iPRPNoiseReductionIntensity", "value", "200", "oPreprocessing/iNoiseReductionIntensity@value",
     "200"},
    {"bPRPEnableDeblocking", "value", "true", "oPreprocessing/bEnableDeblocking@value", "true"},
    {"iPRPDeblockingIntensity", "value", "2", "oPreprocessing/iDeblockingIntensity@value", "2"},
    {"iPRPDeblockingThreshold", "value", "-2", "oPreprocessing/iDeblockingThreshold@value", "-2"},
    {"bMBPUse8x8Transformation", "value", "true", "oMBPatitions/bUse8x8Transformation@value",
     "true"},
    // The end-user cells feed the 16x16 members of their own names.
    {"bMBPPFrame16x16SubSearch", "value", "true", "oMBPatitions/bPFrame16x16SubSearch@value",
     "true"},
    {"bMBPBFrame16x16SubSearch", "value", "true", "oMBPatitions/bBFrame16x16SubSearch@value",
     "true"},
    {"bMBPPFrame8x8SubSearch", "value", "true", "oMBPatitions/bPFrame8x8SubSearch@value", "true"},
    {"bMBP8x8IntraSearch", "value", "true", "oMBPatitions/b8x8IntraSearch@value", "true"},
    {"bMBP4x4IntraSearch", "value", "true", "oMBPatitions/b4x4IntraSearch@value", "true"},
    {"eRCRateControlMode", "value", "400", "oRateControl/eMode@dwUserChoice", "5"},
    {"iRCQPConstant", "value", "28", "oRateControl/iQPConstant@value", "28"},
    {"iRCMinQuantizer", "value", "8", "oRateControl/iMinQuantizer@value", "8"},
    {"iRCMaxQuantizer", "value", "40", "oRateControl/iMaxQuantizer@value", "40"},
    {"iRCMaxQuantizerStep", "value", "3", "oRateControl/iMaxQuantizerStep@value", "3"},
    {"iRCChromaQPOffset", "value", "-4", "oRateControl/iChromaQPOffset@value", "-4"},
    {"dRCFactorBetweenIandPQuants", "value", "1.9", "oRateControl/dFactorBetweenIandPQuants@value",
     "1.9"},
    {"dRCFactorBetweenPandBQuants", "value", "1.2", "oRateControl/dFactorBetweenPandBQuants@value",
     "1.2"},
    {"dRCTempComplexityBlur", "value", "5.5", "oRateControl/dTempComplexityBlur@value", "5.5"},
    {"dRCTempQuanBlurAfterCC", "value", "7.5", "oRateControl/dTempQuanBlurAfterCC@value", "7.5"},
    {"dRCQuantizerCompression", "value", "0.25", "oRateControl/dQuantizerCompression@value",
     "0.25"},
    {"eRCQMatrixType", "value", "1", "oRateControl/eQMatrixType@dwUserChoice", "1"},
    {"sCustomMatrix", "value", "16,16,16", "oRateControl/sCustomMatrix@value", "16,16,16"},
    {"iRCBitrate", "value", "3000", "oRateControl/iBitrate@value", "3000"},
    {"iRCSecondPassBitrate", "value", "3500", "oRateControl/iSecondPassBitrate@value", "3500"},
    {"iRCRFConstant", "value", "20", "oRateControl/iRFConstant@value", "20"},
    {"iRCVBVBufferSize", "value", "500", "oRateControl/iVBVBufferSize@value", "500"},
    {"iRCVBVMaxBitrate", "value", "900", "oRateControl/iVBVMaxBitrate@value", "900"},
    // Whole-number cells handed to fractional members.
    {"dRCVBVInitialBuffer", "value", "1", "oRateControl/dVBVInitialBuffer@value", "1."},
    {"dRCBitrateVariance", "value", "3", "oRateControl/dBitrateVariance@value", "3."},
    {"wsRCIntermeiateFile", "value", "pass.log", "oRateControl/wsIntermeiateFile@value",
     "pass.log"},
    {"iRCMinGOPInterval", "value", "50", "oRateControl/iMinGOPInterval@value", "50"},
    {"iRCMaxGOPInterval", "value", "500", "oRateControl/iMaxGOPInterval@value", "500"},
    {"iRCSceneCutInterval", "value", "60", "oRateControl/iSceneCutInterval@value", "60"},
    {"eRCTrellisMode", "value", "1", "oRateControl/eTrellis@dwUserChoice", "1"},
    {"bBFUseBFrames", "value", "true", "oBFRames/bUseBFrames@value", "true"},
    {"iBFNumberOfBFrames", "value", "2", "oBFRames/iNumberOfBFrames@value", "2"},
    {"bBFABdaptiveBFrames", "value", "true", "oBFRames/bAdaptiveBFrames@value", "true"},
    {"iBFrameBias", "value", "10", "oBFRames/iBFrameBias@value", "10"},
    {"bBFramePyramid", "value", "true", "oBFRames/bBFramePyramid@value", "true"},
    {"bBFRDOforBFrames", "value", "true", "oBFRames/bRDOforBFrames@value", "true"},
    {"bBFWeightedBPrediction", "value", "true", "oBFRames/bWeightedBPrediction@value", "true"},
    {"bBFBidirectionalME", "value", "true", "oBFRames/bBidirectionalME@value", "true"},
    {"bSCUseCabac", "value", "true", "oStreamControl/bUseCabac@value", "true"},
    {"iSCCabacInitIDC", "value", "true", "oStreamControl/iCabacInitIDC@value", "1"},
    {"bSCGenerateAUD", "value", "true", "oStreamControl/bGenerateAUD@value", "true"},
    {"bSCRepeatHeaders", "value", "true", "oStreamControl/bRepeatHeaders@value", "true"},
    {"iSCSPSandPPSID", "value", "7", "oStreamControl/iSPSandPPSID@value", "7"},
    {"bIMSEnableInterlacingSource", "value", "true", "oInput/bEnableInterlacingSource@value",
     "true"},
    {"bIMSUseSourceAspectRatio", "value", "true", "oInput/bUseSourceAspectRatio@value", "true"},
    {"iIMSPARWidth", "value", "16", "oInput/iPARWidth@value", "16"},
    {"iIMSPARHeight", "value", "11", "oInput/iPARHeight@value", "11"},
    {"czOMSFOURCC", "value", "X264", "oOutput/sFOURCC@value", "X264"},
    {"guidOMSMeidaType", "value", "{34363248-0000-0010-8000-00AA00389B71}",
     "oOutput/guidMeidaType@value", "{34363248-0000-0010-8000-00AA00389B71}"},
    {"bOMSEnableMPEG2VIDEOINFO", "value", "true", "oOutput/bEnableMPEG2VIDEOINFO@value", "true"},
    {"bPARUseParallelization", "value", "true", "oParallelization/bUseParallelization@value",
     "true"},
    {"iPARMaximalThreads", "value", "8", "oParallelization/iMaximalThreads@value", "8"},
    {"ePARStrategy", "value", "3", "oParallelization/eStrategy@dwUserChoice", "2"},
    {"bPARUseGPUAcceleration", "value", "true", "oParallelization/bUseGPUAcceleration@value",
     "true"},
    {"sName", "value", "Mine", "@sName", "Mine"},
    {"sDescription", "value", "About mine", "@sDescr", "About mine"},

    // Cells nothing reads, and the flag the conversion does not look at.
    {"sIcon", "value", "icon.png", "", ""},
    {"iRCCustomMatrixSize", "value", "64", "", ""},
    {"iRCBitrate", "flag", "1", "", ""},
    // Values the members refuse.
    {"iPARMaximalThreads", "value", "1", "", ""},
    {"eAVCLevel", "value", "110", "", ""},
    {"eRCRateControlMode", "value", "250", "", ""},
    {"dRCVBVInitialBuffer", "value", "2", "", ""},
    {"iRCBitrate", "value", "15", "", ""},
    {"iSCSPSandPPSID", "value", "0", "", ""},
};

class EndUserConversionSweep : public testing::TestWithParam<Perturbation> {};

// Works like the flat sweep but from the opposite baseline: every cell starts at zero or false, so
// the boolean rows write true.
TEST_P(EndUserConversionSweep, ChangesExactlyTheMemberTheCellFeeds) {
    const Perturbation& p = GetParam();
    KorvanAVCEncoderEUProfile fresh;
    const std::string baseline = SaveText(&fresh);
    const std::string changed = WithAttribute(baseline, p.source, p.attribute, p.text);
    // Most cells carry the type of their target, but some are converted on the way: a true in
    // iSCCabacInitIDC arrives as 1, and a whole 3 in dRCBitrateVariance as the fractional 3.
    ExpectOnlyChange(ConvertEndUser(baseline), ConvertEndUser(changed), p);
}

INSTANTIATE_TEST_SUITE_P(Cells, EndUserConversionSweep, testing::ValuesIn(kEndUser));

// The sweeps cover every source that feeds a persisted member: 55 flat settings and 73 cells
// (the B-frame prediction mode feeds a member without key and is checked on its own below).
TEST(ConversionSweeps, CoverEveryPersistedTarget) {
    std::set<std::string> flat, endUser, flatTargets, endUserTargets;
    for (const Perturbation& p : kFlat)
        if (*p.changed) {
            flat.insert(p.source);
            flatTargets.insert(p.changed);
        }
    for (const Perturbation& p : kEndUser)
        if (*p.changed) {
            endUser.insert(p.source);
            endUserTargets.insert(p.changed);
        }
    // Sets rather than row counts, because dChromaQPOffset has two effective rows, -2.7 and 3.9,
    // and must count once as a source and once as a target.
    EXPECT_EQ(flat.size(), 55u);
    // As many targets as sources, so no two flat settings feed the same member.
    EXPECT_EQ(flatTargets.size(), 55u);
    // A newly converted cell needs its own row in the table as well as higher numbers here.
    EXPECT_EQ(endUser.size(), 73u);
    EXPECT_EQ(endUserTargets.size(), 73u);
}

// The member has no key, so it doesn't appear in the saved text and the sweeps can't see it. The
// source is set in memory instead, and the target is read back directly.
TEST(ConversionSweeps, PredictionModeReachesTheMemberWithoutKey) {
    KorvanPropertyAVCProfile flat;
    // The flat profile keeps enumerated numbers in lValue, while an end-user cell keeps its number
    // in value.
    flat.eBFramePredictionMode.lValue = 3;
    KorvanPropertyAVCProfile2 target;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);
    EXPECT_EQ(target.oBFRames.eBFramePredictionMode.GetSelectedValue(nullptr), 3);

    KorvanAVCEncoderEUProfile cells;
    cells.eBFramePredictionMode.value = 2;
    KorvanPropertyAVCProfile2 fromCells;
    ASSERT_EQ(ConvertEUProfileToProfile2(&fromCells, &cells), S_OK);
    EXPECT_EQ(fromCells.oBFRames.eBFramePredictionMode.GetSelectedValue(nullptr), 2);

    // Converts a second time into the same target, which still holds 2. There is no entry for 4,
    // so the earlier selection stays and the conversion as a whole still succeeds.
    cells.eBFramePredictionMode.value = 4;
    ASSERT_EQ(ConvertEUProfileToProfile2(&fromCells, &cells), S_OK);
    EXPECT_EQ(fromCells.oBFRames.eBFramePredictionMode.GetSelectedValue(nullptr), 2);
}

// The flat setting has no key either, so it can't be changed through a document and is set in
// memory.
TEST(FlatConversion, AdaptiveBFramesComesFromTheMemberWithoutKey) {
    KorvanPropertyAVCProfile flat;
    KorvanPropertyAVCProfile2 target;
    // Set to the opposite of what a fresh flat profile holds, so the true found afterwards must
    // have been written by the conversion. The second half repeats this the other way round.
    target.oBFRames.bAdaptiveBFrames.value = false;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);
    EXPECT_TRUE(target.oBFRames.bAdaptiveBFrames.value);
    flat.bAdaptiveBFrames.value = false;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);
    EXPECT_FALSE(target.oBFRames.bAdaptiveBFrames.value);
}

// Members the flat profile has no setting for are set to constants, whatever the target held.
TEST(FlatConversion, SetsTheMembersItHasNoSettingFor) {
    KorvanPropertyAVCProfile flat;
    KorvanPropertyAVCProfile2 target;
    // Each member is first given a value different from the constant expected later; an assignment
    // missing from the conversion would otherwise go unnoticed. These writes go to the field
    // directly and bypass the range checks.
    target.oMotionEstimation.iMVLengthRange.value = 64;
    target.oRateControl.sCustomMatrix.value = "16";
    target.oStreamControl.bGenerateAUD.value = true;
    // Set to false and not true, because this is the one flag here that the conversion switches
    // on.
    target.oStreamControl.bRepeatHeaders.value = false;
    target.oStreamControl.iSPSandPPSID.value = 9;
    target.oInput.bEnableInterlacingSource.value = true;
    target.oInput.bUseSourceAspectRatio.value = true;
    target.oInput.iPARWidth.value = 4;
    target.oInput.iPARHeight.value = 3;
    target.oOutput.guidMeidaType.value.Data1 = 0x34363248;
    target.oOutput.bEnableMPEG2VIDEOINFO.value = true;
    target.oParallelization.bUseParallelization.value = true;
    target.oParallelization.bUseGPUAcceleration.value = true;
    target.oParallelization.iMaximalThreads.value = 6;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);

    // The same 32 a fresh motion-estimation group starts with, so only the 64 stored above proves
    // that the conversion writes it.
    EXPECT_EQ(target.oMotionEstimation.iMVLengthRange.value, 32);
    EXPECT_EQ(target.oRateControl.sCustomMatrix.value, "");
    EXPECT_FALSE(target.oStreamControl.bGenerateAUD.value);
    EXPECT_TRUE(target.oStreamControl.bRepeatHeaders.value);
    EXPECT_EQ(target.oStreamControl.iSPSandPPSID.value, 0);
    EXPECT_FALSE(target.oInput.bEnableInterlacingSource.value);
    EXPECT_FALSE(target.oInput.bUseSourceAspectRatio.value);
    EXPECT_EQ(target.oInput.iPARWidth.value, 1);
    EXPECT_EQ(target.oInput.iPARHeight.value, 1);
    // Only the first field was changed above, so it alone shows whether the identifier was reset.
    EXPECT_EQ(target.oOutput.guidMeidaType.value.Data1, 0u);
    EXPECT_FALSE(target.oOutput.bEnableMPEG2VIDEOINFO.value);
    EXPECT_FALSE(target.oParallelization.bUseParallelization.value);
    EXPECT_FALSE(target.oParallelization.bUseGPUAcceleration.value);
    // The thread count of 1 is refused by the range 2 to 16: the member keeps its own.
    EXPECT_EQ(target.oParallelization.iMaximalThreads.value, 6);
    // A fresh parallelization group selects 1, so the 2 must come from the conversion.
    EXPECT_EQ(target.oParallelization.eStrategy.GetSelectedValue(nullptr), 2);
}

// The conversion offers a thread count of 1, which the range refuses, so a new target ends up with
// the 2 from its constructor. Anyone lowering that range to 1 changes the result here and in the
// test above.
TEST(FlatConversion, FreshTargetKeepsItsStartingThreadCount) {
    KorvanPropertyAVCProfile flat;
    KorvanPropertyAVCProfile2 target;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);
    EXPECT_EQ(target.oParallelization.iMaximalThreads.value, 2);
    // The flat profile's own texts are not the structured profile's.
    EXPECT_EQ(target.sName, "");
    EXPECT_EQ(target.sDescr, "");
}

// A chroma offset without a whole-number value (an infinity, a NaN, or beyond the 32-bit range)
// is refused like an out-of-range one.
TEST(FlatConversion, ChromaOffsetWithoutWholeNumberIsRefused) {
    // The last two values lie one step outside the 32-bit range on either side. In C++, casting
    // such a double, an infinity or a NaN to a 32-bit integer is undefined, so the range has to be
    // tested before the cast and not on its result.
    const double refused[] = {std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity(),
                              1e300,
                              -2147483649.0,
                              2147483648.0};
    for (double offset : refused) {
        KorvanPropertyAVCProfile flat;
        flat.dChromaQPOffset.value = offset;
        KorvanPropertyAVCProfile2 target;
        // A marker inside the permitted range that no refused offset could turn into, so finding
        // -5 afterwards means the member was not written.
        target.oRateControl.iChromaQPOffset.value = -5;
        // A refused member doesn't fail the conversion; the caller gets S_OK and no hint that one
        // value was dropped.
        EXPECT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK) << offset;
        EXPECT_EQ(target.oRateControl.iChromaQPOffset.value, -5) << offset;
    }
    KorvanPropertyAVCProfile flat;
    // The fraction is cut off toward zero, not rounded: -12.99 becomes -12, which the range takes,
    // where rounding would have given -13.
    flat.dChromaQPOffset.value = -12.99;
    KorvanPropertyAVCProfile2 target;
    ASSERT_EQ(ConvertProfileToProfile2(&target, &flat), S_OK);
    EXPECT_EQ(target.oRateControl.iChromaQPOffset.value, -12);
}

// Both conversions check their two pointers before writing anything. A caller that passes a null
// source therefore keeps its target exactly as it was.
TEST(Conversions, NullArgumentsConvertNothing) {
    KorvanPropertyAVCProfile flat;
    KorvanAVCEncoderEUProfile cells;
    KorvanPropertyAVCProfile2 target;
    // A recognizable name, so that clearing the target's texts before the pointer check would show
    // in the comparison at the end.
    target.sName = "kept";
    const std::string before = SaveText(&target);
    EXPECT_EQ(ConvertProfileToProfile2(&target, nullptr), E_POINTER);
    EXPECT_EQ(ConvertEUProfileToProfile2(&target, nullptr), E_POINTER);
    EXPECT_EQ(ConvertProfileToProfile2(nullptr, &flat), E_POINTER);
    EXPECT_EQ(ConvertEUProfileToProfile2(nullptr, &cells), E_POINTER);
    EXPECT_EQ(SaveText(&target), before);
}

// Fresh cells are not treated as unset: each zero is offered to its member like any other value,
// and the member's range or entry list decides.
TEST(EndUserConversion, FreshCellsConvertAsTheyStand) {
    KorvanAVCEncoderEUProfile cells;
    KorvanPropertyAVCProfile2 target;
    // The resource ids and the old name are set so that clearing them can be seen. Unlike the flat
    // conversion, this one takes over the profile's own texts, even when they are empty, and sets
    // both ids to 0.
    target.dwNameSID = 5;
    target.dwDescrSID = 6;
    target.sName = "old";
    ASSERT_EQ(ConvertEUProfileToProfile2(&target, &cells), S_OK);
    EXPECT_EQ(target.sName, "");
    EXPECT_EQ(target.dwNameSID, 0u);
    EXPECT_EQ(target.dwDescrSID, 0u);
    // Zeros go where the ranges take them and are refused elsewhere.
    EXPECT_EQ(target.oRateControl.iQPConstant.value, 0);
    // 0 is below the lower bound of 16, so the starting bitrate of 768 stays.
    EXPECT_EQ(target.oRateControl.iBitrate.value, 768);
    // Refused as well, since the search range begins at 4; the starting value is 16.
    EXPECT_EQ(target.oMotionEstimation.iMESearchRange.value, 16);
    // Booleans have no range to refuse a value, so the false of a fresh cell is taken over.
    EXPECT_FALSE(target.oMotionEstimation.bMixedRefs.value);
    // Neither the level list nor the strategy list has an entry with the value 0, so both keep the
    // entry selected at construction, 100 and 1.
    EXPECT_EQ(target.eLevel.GetSelectedValue(nullptr), 100);
    EXPECT_EQ(target.oParallelization.eStrategy.GetSelectedValue(nullptr), 1);
}

} // namespace
