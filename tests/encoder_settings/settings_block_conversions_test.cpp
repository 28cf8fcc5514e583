// The conversions between the settings block and the profile objects. The field table below is
// written from the block layout (offsets) and the cell table of the end-user profile, not from
// the code: each row changes one setting and expects exactly one block field, one member
// attribute and one cell to follow, which catches crossed, dropped and negated fields in every
// direction.

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "settings_block_test_support.h"
#include "settings_test_support.h"

namespace {

using block_test::Bytes;
using block_test::FieldValue;
using block_test::OnlyFieldChanged;
using block_test::PageControlWith;
using block_test::Poke;
using settings_test::Changes;
using settings_test::Describe;
using settings_test::LoadAs;
using settings_test::SaveText;
using settings_test::WithAttribute;

// Binary form of the text in the guidMeidaType row of kFields; change one and the other must
// follow. The first three groups are integers and the last eight digits pairs are single bytes, so
// the text's 9F53-0020AF0BA770 appears here byte by byte.
constexpr GUID kVideoInfo = {
    0xE436EB7E, 0x524F, 0x11CE, {0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70}};

// One setting: its block offset and new value; the structured profile's element and attribute
// that hold it, with the attribute's new text (an enumeration holds its position); the end-user
// cell that carries it, with the cell's new text. Every value lies in its member's range and
// differs from a fresh structured profile's.
struct FieldRow {
    // Used only in trace output to name the row; no lookup goes through it, so a misspelling here
    // cannot make a test pass or fail.
    const char* field;
    std::size_t offset;
    // The type held here matters as much as the number, since it sets how many bytes the setting
    // takes: BYTE one, LONG four, double eight. An int literal or a bool in place of LONG{...} or
    // BYTE{...} would describe a different field.
    FieldValue block;
    const char* member;
    const char* attribute;
    // For an enumeration this is the position of the entry, not its value: level 310 in the block
    // is position 7 in the member, and strategy 3 is position 2.
    const char* text;
    const char* cell;
    // Differs from text where the cell has another form than the member: an enumeration's cell
    // holds the value itself (310, not 7), and a few cells narrow the number.
    const char* cellText;
};

// Lets a row be streamed into SCOPED_TRACE, so that a failure inside a loop over the table says
// which setting and offset it belongs to.
std::ostream& operator<<(std::ostream& out, const FieldRow& row) {
    return out << row.field << " at " << row.offset;
}

// Offsets are packed without padding, so a LONG may start at an odd address: the flag at 36 is
// followed by a LONG at 37. Each row's offset plus its size leads to the next: the file name at
// 160 takes 260 units of two bytes and ends at 680, the four-character code takes five bytes from
// 735, and the GUID sixteen from 740 to 756. A whole double is written in a member as "1.", with
// the point and no digit after it, while its whole-number cell reads "1".
const FieldRow kFields[] = {
    {"eProfileType", 4, LONG{30}, "eProfileType", "dwUserChoice", "2", "eAVCProfile", "30"},
    {"eLevel", 8, LONG{310}, "eLevel", "dwUserChoice", "7", "eAVCLevel", "310"},
    {"eType", 12, LONG{2}, "oMotionEstimation/eType", "dwUserChoice", "2", "eMEType", "2"},
    {"eSubPelRefinement", 16, LONG{7}, "oMotionEstimation/eSubPelRefinement", "dwUserChoice", "6",
     "eMESubPelRefinement", "7"},
    {"iMESearchRange", 20, LONG{24}, "oMotionEstimation/iMESearchRange", "value", "24",
     "iMEMESearchRange", "24"},
    {"iMVLengthRange", 24, LONG{512}, "oMotionEstimation/iMVLengthRange", "value", "512",
     "iMEMVLengthRange", "512"},
    {"iMaxRefFrames", 28, LONG{9}, "oMotionEstimation/iMaxRefFrames", "value", "9",
     "iMEMaxRefFrames", "9"},
    {"bMixedRefs", 32, BYTE{0}, "oMotionEstimation/bMixedRefs", "value", "false", "bMEMixedRefs",
     "false"},
    {"bUseChromaME", 33, BYTE{0}, "oMotionEstimation/bUseChromaME", "value", "false",
     "bMEUseChromaME", "false"},
    {"bFastPFramesSkip", 34, BYTE{0}, "oMotionEstimation/bFastPFramesSkip", "value", "false",
     "bMEFastPFramesSkip", "false"},
    {"bDCTDecimate", 35, BYTE{0}, "oMotionEstimation/bDCTDecimate", "value", "false",
     "bMEDCTDecimate", "false"},
    {"bNoiseReduction", 36, BYTE{1}, "oPreprocessing/bNoiseReduction", "value", "true",
     "bPRPNoiseReduction", "true"},
    {"iNoiseReductionIntensity", 37, LONG{650}, "oPreprocessing/iNoiseReductionIntensity", "value",
     "650", "iPRPNoiseReductionIntensity", "650"},
    {"bEnableDeblocking", 41, BYTE{1}, "oPreprocessing/bEnableDeblocking", "value", "true",
     "bPRPEnableDeblocking", "true"},
    {"iDeblockingIntensity", 42, LONG{-4}, "oPreprocessing/iDeblockingIntensity", "value", "-4",
     "iPRPDeblockingIntensity", "-4"},
    {"iDeblockingThreshold", 46, LONG{3}, "oPreprocessing/iDeblockingThreshold", "value", "3",
     "iPRPDeblockingThreshold", "3"},
    {"bUse8x8Transformation", 50, BYTE{0}, "oMBPatitions/bUse8x8Transformation", "value", "false",
     "bMBPUse8x8Transformation", "false"},
    {"bPFrame16x16SubSearch", 51, BYTE{0}, "oMBPatitions/bPFrame16x16SubSearch", "value", "false",
     "bMBPPFrame16x16SubSearch", "false"},
    {"bBFrame16x16SubSearch", 52, BYTE{0}, "oMBPatitions/bBFrame16x16SubSearch", "value", "false",
     "bMBPBFrame16x16SubSearch", "false"},
    {"bPFrame8x8SubSearch", 53, BYTE{0}, "oMBPatitions/bPFrame8x8SubSearch", "value", "false",
     "bMBPPFrame8x8SubSearch", "false"},
    {"b8x8IntraSearch", 54, BYTE{0}, "oMBPatitions/b8x8IntraSearch", "value", "false",
     "bMBP8x8IntraSearch", "false"},
    {"b4x4IntraSearch", 55, BYTE{0}, "oMBPatitions/b4x4IntraSearch", "value", "false",
     "bMBP4x4IntraSearch", "false"},
    {"eMode", 56, LONG{350}, "oRateControl/eMode", "dwUserChoice", "4", "eRCRateControlMode",
     "350"},
    {"iQPConstant", 60, LONG{33}, "oRateControl/iQPConstant", "value", "33", "iRCQPConstant", "33"},
    {"iMinQuantizer", 64, LONG{12}, "oRateControl/iMinQuantizer", "value", "12", "iRCMinQuantizer",
     "12"},
    {"iMaxQuantizer", 68, LONG{45}, "oRateControl/iMaxQuantizer", "value", "45", "iRCMaxQuantizer",
     "45"},
    {"iMaxQuantizerStep", 72, LONG{7}, "oRateControl/iMaxQuantizerStep", "value", "7",
     "iRCMaxQuantizerStep", "7"},
    {"iChromaQPOffset", 76, LONG{-3}, "oRateControl/iChromaQPOffset", "value", "-3",
     "iRCChromaQPOffset", "-3"},
    {"dFactorBetweenIandPQuants", 80, 1.7, "oRateControl/dFactorBetweenIandPQuants", "value", "1.7",
     "dRCFactorBetweenIandPQuants", "1.7"},
    {"dFactorBetweenPandBQuants", 88, 1.1, "oRateControl/dFactorBetweenPandBQuants", "value", "1.1",
     "dRCFactorBetweenPandBQuants", "1.1"},
    {"dTempComplexityBlur", 96, 42.5, "oRateControl/dTempComplexityBlur", "value", "42.5",
     "dRCTempComplexityBlur", "42.5"},
    {"dTempQuanBlurAfterCC", 104, 0.25, "oRateControl/dTempQuanBlurAfterCC", "value", "0.25",
     "dRCTempQuanBlurAfterCC", "0.25"},
    {"dQuantizerCompression", 112, 0.85, "oRateControl/dQuantizerCompression", "value", "0.85",
     "dRCQuantizerCompression", "0.85"},
    {"eQMatrixType", 120, LONG{1}, "oRateControl/eQMatrixType", "dwUserChoice", "1",
     "eRCQMatrixType", "1"},
    {"iBitrate", 124, LONG{1500}, "oRateControl/iBitrate", "value", "1500", "iRCBitrate", "1500"},
    {"iSecondPassBitrate", 128, LONG{1200}, "oRateControl/iSecondPassBitrate", "value", "1200",
     "iRCSecondPassBitrate", "1200"},
    {"iRFConstant", 132, LONG{23}, "oRateControl/iRFConstant", "value", "23", "iRCRFConstant",
     "23"},
    {"iVBVBufferSize", 136, LONG{2000}, "oRateControl/iVBVBufferSize", "value", "2000",
     "iRCVBVBufferSize", "2000"},
    {"iVBVMaxBitrate", 140, LONG{3000}, "oRateControl/iVBVMaxBitrate", "value", "3000",
     "iRCVBVMaxBitrate", "3000"},
    // The two cells below hold whole numbers: the value cut toward zero.
    {"dVBVInitialBuffer", 144, 1.0, "oRateControl/dVBVInitialBuffer", "value", "1.",
     "dRCVBVInitialBuffer", "1"},
    {"dBitrateVariance", 152, 3.7, "oRateControl/dBitrateVariance", "value", "3.7",
     "dRCBitrateVariance", "3"},
    {"wsIntermeiateFile", 160, std::u16string(u"C:\\stats\\pass.log"),
     "oRateControl/wsIntermeiateFile", "value", "C:\\stats\\pass.log", "wsRCIntermeiateFile",
     "C:\\stats\\pass.log"},
    {"iMinGOPInterval", 680, LONG{30}, "oRateControl/iMinGOPInterval", "value", "30",
     "iRCMinGOPInterval", "30"},
    {"iMaxGOPInterval", 684, LONG{300}, "oRateControl/iMaxGOPInterval", "value", "300",
     "iRCMaxGOPInterval", "300"},
    {"iSceneCutInterval", 688, LONG{55}, "oRateControl/iSceneCutInterval", "value", "55",
     "iRCSceneCutInterval", "55"},
    {"eTrellis", 692, LONG{2}, "oRateControl/eTrellis", "dwUserChoice", "2", "eRCTrellisMode", "2"},
    {"bUseBFrames", 696, BYTE{0}, "oBFRames/bUseBFrames", "value", "false", "bBFUseBFrames",
     "false"},
    {"iNumberOfBFrames", 697, LONG{3}, "oBFRames/iNumberOfBFrames", "value", "3",
     "iBFNumberOfBFrames", "3"},
    {"bAdaptiveBFrames", 701, BYTE{0}, "oBFRames/bAdaptiveBFrames", "value", "false",
     "bBFABdaptiveBFrames", "false"},
    {"iBFrameBias", 702, LONG{-20}, "oBFRames/iBFrameBias", "value", "-20", "iBFrameBias", "-20"},
    {"bBFramePyramid", 706, BYTE{0}, "oBFRames/bBFramePyramid", "value", "false", "bBFramePyramid",
     "false"},
    {"bRDOforBFrames", 707, BYTE{0}, "oBFRames/bRDOforBFrames", "value", "false",
     "bBFRDOforBFrames", "false"},
    {"bWeightedBPrediction", 708, BYTE{0}, "oBFRames/bWeightedBPrediction", "value", "false",
     "bBFWeightedBPrediction", "false"},
    {"bBidirectionalME", 709, BYTE{0}, "oBFRames/bBidirectionalME", "value", "false",
     "bBFBidirectionalME", "false"},
    // eBFramePredictionMode (710) has no key in its group: see PredictionModeWithoutKey.
    {"bUseCabac", 714, BYTE{0}, "oStreamControl/bUseCabac", "value", "false", "bSCUseCabac",
     "false"},
    // The CABAC init number travels as a boolean cell.
    {"iCabacInitIDC", 715, LONG{2}, "oStreamControl/iCabacInitIDC", "value", "2", "iSCCabacInitIDC",
     "true"},
    {"bGenerateAUD", 719, BYTE{0}, "oStreamControl/bGenerateAUD", "value", "false",
     "bSCGenerateAUD", "false"},
    {"bRepeatHeaders", 720, BYTE{0}, "oStreamControl/bRepeatHeaders", "value", "false",
     "bSCRepeatHeaders", "false"},
    {"iSPSandPPSID", 721, LONG{5}, "oStreamControl/iSPSandPPSID", "value", "5", "iSCSPSandPPSID",
     "5"},
    {"bEnableInterlacingSource", 725, BYTE{0}, "oInput/bEnableInterlacingSource", "value", "false",
     "bIMSEnableInterlacingSource", "false"},
    {"bUseSourceAspectRatio", 726, BYTE{0}, "oInput/bUseSourceAspectRatio", "value", "false",
     "bIMSUseSourceAspectRatio", "false"},
    {"iPARWidth", 727, LONG{16}, "oInput/iPARWidth", "value", "16", "iIMSPARWidth", "16"},
    {"iPARHeight", 731, LONG{11}, "oInput/iPARHeight", "value", "11", "iIMSPARHeight", "11"},
    {"sFOURCC", 735, std::string("AVC1"), "oOutput/sFOURCC", "value", "AVC1", "czOMSFOURCC",
     "AVC1"},
    {"guidMeidaType", 740, kVideoInfo, "oOutput/guidMeidaType", "value",
     "{E436EB7E-524F-11CE-9F53-0020AF0BA770}", "guidOMSMeidaType",
     "{E436EB7E-524F-11CE-9F53-0020AF0BA770}"},
    {"bEnableMPEG2VIDEOINFO", 756, BYTE{1}, "oOutput/bEnableMPEG2VIDEOINFO", "value", "true",
     "bOMSEnableMPEG2VIDEOINFO", "true"},
    {"bUseParallelization", 757, BYTE{1}, "oParallelization/bUseParallelization", "value", "true",
     "bPARUseParallelization", "true"},
    {"iMaximalThreads", 758, LONG{8}, "oParallelization/iMaximalThreads", "value", "8",
     "iPARMaximalThreads", "8"},
    {"eStrategy", 762, LONG{3}, "oParallelization/eStrategy", "dwUserChoice", "2", "ePARStrategy",
     "3"},
    {"bUseGPUAcceleration", 766, BYTE{0}, "oParallelization/bUseGPUAcceleration", "value", "false",
     "bPARUseGPUAcceleration", "false"},
};

// Every setting field of the layout but the prediction mode (tested on its own).
static_assert(sizeof(kFields) / sizeof(kFields[0]) == 70);

// Holds one settings holder and two reference forms of a fresh structured profile, its document
// text and its block. The tests change one thing against these references and compare. The
// holder's block is shared by the helpers, so a conversion into it replaces what an earlier step
// left there.
class BlockConversions : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so no block or document passes from one test
    // to the next. The block is copied out because later steps overwrite the holder's own.
    void SetUp() override {
        KorvanPropertyAVCProfile2 fresh;
        m_freshProfile = SaveText(&fresh);
        ASSERT_EQ(m_settings.FromProfile2(&fresh), S_OK);
        m_base = Bytes(m_settings);
    }

    // The block a structured profile described by text gives.
    std::vector<unsigned char> BlockFrom(const std::string& profileText) {
        // The text goes through the real loader, so a row's attribute path and text are checked
        // together with the conversion.
        std::unique_ptr<KorvanPropertyAVCProfile2> profile =
            LoadAs<KorvanPropertyAVCProfile2>(profileText);
        // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
        // compile in a function that returns one. After a failure the caller still gets whatever
        // block the holder has.
        EXPECT_EQ(m_settings.FromProfile2(profile.get()), S_OK);
        return Bytes(m_settings);
    }
    // The documents of a fresh structured profile and a fresh end-user profile filled from the
    // holder's block.
    std::string ProfileFromBlock() {
        // A new target on each call: a member the conversion fails to write shows its fresh value,
        // not one left from the row before.
        KorvanPropertyAVCProfile2 profile;
        EXPECT_EQ(m_settings.ToProfile2(&profile), S_OK);
        return SaveText(&profile);
    }
    // The cell counterpart of ProfileFromBlock, again with a new target per call, so two results
    // differ only through the block.
    std::string CellsFromBlock() {
        KorvanAVCEncoderEUProfile cells;
        EXPECT_EQ(m_settings.ToEUProfile(&cells), S_OK);
        return SaveText(&cells);
    }
    // Needed before each Poke in a loop; without it the changes of earlier rows would add up and
    // the count of one change would fail from the second row on. The copy relies on AllocData
    // leaving a block of at least m_base.size() bytes. A failed ASSERT here leaves only this
    // helper, not the test that called it.
    void RestoreBase() {
        ASSERT_EQ(m_settings.AllocData(0, 4), S_OK);
        std::memcpy(m_settings.GetData(), m_base.data(), m_base.size());
    }

    // Starts each test body with the block of a fresh structured profile already in place, put
    // there by SetUp.
    CKorvanAVCSettings m_settings;
    // The text into which WithAttribute puts one changed setting per row.
    std::string m_freshProfile;
    std::vector<unsigned char> m_base; // the block of a fresh structured profile
};

// Direction from profile to block. No RestoreBase is needed: each row starts again from the fresh
// text, and the conversion refills the block. For iBitrate the text 1500 must appear as a LONG at
// 124, and the rest of the 775 bytes must equal m_base.
TEST_F(BlockConversions, EachMemberFillsItsOwnField) {
    for (const FieldRow& row : kFields) {
        SCOPED_TRACE(::testing::Message() << row);
        const std::vector<unsigned char> block =
            BlockFrom(WithAttribute(m_freshProfile, row.member, row.attribute, row.text));
        EXPECT_EQ(OnlyFieldChanged(m_base, block, row.offset, row.block), "");
    }
}

// Direction from block to structured profile. The reference is itself converted from the base
// block, not taken from m_freshProfile, so anything the conversion does to an unchanged block is
// in both documents and only the poked field can show.
TEST_F(BlockConversions, EachFieldSetsItsOwnMember) {
    const std::string before = ProfileFromBlock();
    for (const FieldRow& row : kFields) {
        SCOPED_TRACE(::testing::Message() << row);
        RestoreBase();
        Poke(m_settings, row.offset, row.block);
        const auto changes = Changes(before, ProfileFromBlock());
        // ASSERT, because the next lines dereference begin(), which is invalid on an empty set of
        // changes. It also ends the test, so the rows after a failing one are not tried.
        ASSERT_EQ(changes.size(), 1u) << Describe(changes);
        // Changes are keyed by element path and attribute, for example
        // "oRateControl/iBitrate@value" or "eLevel@dwUserChoice". A value that landed in a
        // neighbouring member gives one change as well, and only this key tells it apart.
        EXPECT_EQ(changes.begin()->first, std::string(row.member) + "@" + row.attribute);
        EXPECT_EQ(changes.begin()->second, row.text);
    }
}

// Direction from block to end-user cells, which lie flat under their own names, so the key has no
// group path: "iRCBitrate@value". The text is compared with cellText, which catches a cell that
// received the position of an enumeration instead of its value.
TEST_F(BlockConversions, EachFieldFillsItsOwnCell) {
    const std::string before = CellsFromBlock();
    for (const FieldRow& row : kFields) {
        SCOPED_TRACE(::testing::Message() << row);
        RestoreBase();
        Poke(m_settings, row.offset, row.block);
        const auto changes = Changes(before, CellsFromBlock());
        ASSERT_EQ(changes.size(), 1u) << Describe(changes);
        EXPECT_EQ(changes.begin()->first, std::string(row.cell) + "@value");
        EXPECT_EQ(changes.begin()->second, row.cellText);
    }
}

// The three words outside the settings: the block's own size at its start and two reserved words
// at its end. The last setting is the single byte at 766, so the reserved words lie at 767 and 771
// and the block ends at 775.
TEST_F(BlockConversions, FillWritesSizeAndReservedWords) {
    const std::vector<unsigned char>& b = m_base;
    DWORD size, reserved1, reserved2;
    // Copied with memcpy because 767 and 771 are not multiples of four; reading them through a
    // DWORD pointer would be a misaligned access.
    std::memcpy(&size, &b[0], 4);
    std::memcpy(&reserved1, &b[767], 4);
    std::memcpy(&reserved2, &b[771], 4);
    EXPECT_EQ(size, 775u);
    EXPECT_EQ(reserved1, 0u);
    EXPECT_EQ(reserved2, 0xFFFFFFFFu);
}

// Two neighbouring partition flags get opposite values, so exchanging them in either direction
// changes the result, which equal values would hide. The offset is negative to show that its sign
// survives storage in the block.
TEST_F(BlockConversions, PartitionFlagsAndChromaOffsetSurviveTheWayBack) {
    KorvanPropertyAVCProfile2 profile;
    profile.oMBPatitions.b8x8IntraSearch.SetValue(true);
    profile.oMBPatitions.bPFrame8x8SubSearch.SetValue(false);
    profile.oRateControl.iChromaQPOffset.SetValue(-3);
    profile.oMotionEstimation.iMaxRefFrames.SetValue(3);
    profile.oRateControl.eTrellis.SelectByValue(1);
    ASSERT_EQ(m_settings.FromProfile2(&profile), S_OK);
    const std::vector<unsigned char> block = Bytes(m_settings);
    EXPECT_EQ(block[54], 1);
    EXPECT_EQ(block[53], 0);
    LONG offset;
    std::memcpy(&offset, &block[76], 4);
    EXPECT_EQ(offset, -3);

    KorvanPropertyAVCProfile2 back;
    // The target is set to the opposite of what the block holds, so a conversion that skipped
    // these two flags would leave the wrong value and be noticed.
    back.oMBPatitions.b8x8IntraSearch.SetValue(false);
    back.oMBPatitions.bPFrame8x8SubSearch.SetValue(true);
    ASSERT_EQ(m_settings.ToProfile2(&back), S_OK);
    EXPECT_TRUE(back.oMBPatitions.b8x8IntraSearch.value);
    EXPECT_FALSE(back.oMBPatitions.bPFrame8x8SubSearch.value);
    EXPECT_EQ(back.oRateControl.iChromaQPOffset.value, -3);
    EXPECT_EQ(back.oMotionEstimation.iMaxRefFrames.value, 3);
    EXPECT_EQ(back.oRateControl.eTrellis.GetSelectedValue(nullptr), 1);
    // And the structured profile it gives fills the same block again.
    ASSERT_EQ(m_settings.FromProfile2(&back), S_OK);
    // Compares all 775 bytes, so a loss on the way back in a member not checked by name above is
    // caught too, as long as the block differs from a fresh one there.
    EXPECT_EQ(Bytes(m_settings), block);
}

// A setting without a key cannot be followed through saved text as the table tests do, so this
// test goes through the members and the cell directly. It covers the four bytes between 710 and
// 714 that the table leaves out.
TEST_F(BlockConversions, PredictionModeWithoutKey) {
    KorvanPropertyAVCProfile2 profile;
    ASSERT_EQ(profile.oBFRames.eBFramePredictionMode.SelectByValue(3), S_OK);
    ASSERT_EQ(m_settings.FromProfile2(&profile), S_OK);
    EXPECT_EQ(OnlyFieldChanged(m_base, Bytes(m_settings), 710, LONG{3}), "");

    KorvanPropertyAVCProfile2 back;
    ASSERT_EQ(m_settings.ToProfile2(&back), S_OK);
    EXPECT_EQ(back.oBFRames.eBFramePredictionMode.GetSelectedValue(nullptr), 3);
    KorvanAVCEncoderEUProfile cells;
    ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
    EXPECT_EQ(cells.eBFramePredictionMode.value, 3);
    // Flag 1 is what the conversion gives the cells it writes, so this tells a written 3 from one
    // that was merely there.
    EXPECT_EQ(cells.eBFramePredictionMode.flag, 1);
}

// The statistics file name has 260 UTF-16 units with its NUL: 259 units fit, 260 do not. Units,
// not characters: a character outside the basic plane takes two.
TEST_F(BlockConversions, IntermediateFileFitsUpTo259Units) {
    struct Row {
        const char* what;
        std::u16string name;
        HRESULT result;
    };
    // Each of these characters is a surrogate pair: 129 of them make 258 units, and with one more
    // unit 259, the longest name that fits. With a 130th pair it is 260 units but only 130
    // characters, so a check that counted characters would wrongly let it through.
    std::u16string pairs;
    for (int i = 0; i < 129; ++i)
        pairs += u"\U0001F3AC";
    const Row rows[] = {
        {"259 units", std::u16string(259, u'a'), S_OK},
        {"260 units", std::u16string(260, u'a'), E_FAIL},
        {"129 pairs and one unit", pairs + u"x", S_OK},
        {"130 pairs", pairs + u"\U0001F3AC", E_FAIL},
        {"empty", u"", S_OK},
    };
    // The holder is reused from row to row, so a good name after a refused one also shows that a
    // failed fill does not spoil the next.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        KorvanPropertyAVCProfile2 profile;
        // The member takes a name that is too long without complaint; the limit belongs to the
        // block and is met only in the conversion.
        profile.oRateControl.wsIntermeiateFile.SetValue(row.name);
        ASSERT_EQ(m_settings.FromProfile2(&profile), row.result);
        const std::vector<unsigned char> block = Bytes(m_settings);
        // Also guards the iterator arithmetic below, which would run past the end of a shorter
        // block.
        ASSERT_EQ(block.size(), 775u) << "a failed fill keeps its block";
        // Fields are filled in the order of their offsets into a zeroed block, and the fill stops
        // at the first one it refuses. A caller that ignores the result therefore holds a
        // half-filled block whose size word still reads 775.
        if (FAILED(row.result)) {
            // The fields before the name are filled, everything from it on is zero.
            EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + 160),
                      std::vector<unsigned char>(m_base.begin(), m_base.begin() + 160));
            EXPECT_EQ(std::vector<unsigned char>(block.begin() + 160, block.end()),
                      std::vector<unsigned char>(775 - 160, 0));
            continue;
        }
        EXPECT_EQ(OnlyFieldChanged(m_base, block, 160, row.name), "");
        KorvanPropertyAVCProfile2 back;
        ASSERT_EQ(m_settings.ToProfile2(&back), S_OK);
        EXPECT_EQ(back.oRateControl.wsIntermeiateFile.value, row.name);
        KorvanAVCEncoderEUProfile cells;
        ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
        EXPECT_EQ(cells.wsRCIntermeiateFile.value, row.name);
    }
}

// The same limit for the two other profile forms. In the cells only value is set and the flag is
// left alone; the length must be refused all the same.
TEST_F(BlockConversions, LongIntermediateFileFailsEveryRoadIn) {
    const std::u16string name(260, u'p');
    KorvanPropertyAVCProfile flat;
    flat.wsIntermeiateFile.SetValue(name);
    EXPECT_EQ(m_settings.FromProfile(&flat), E_FAIL);
    KorvanAVCEncoderEUProfile cells;
    cells.wsRCIntermeiateFile.value = name;
    EXPECT_EQ(m_settings.FromEUProfile(&cells), E_FAIL);
}

// Unlike the file name, a code that is too long is shortened and the conversion still succeeds.
// The field has five bytes, four characters and a NUL, and a fifth character would take the place
// of the NUL. The cut is lasting: "ABCDE" comes back as "ABCD" in both the member and the cell.
TEST_F(BlockConversions, FourCCIsCutToFourCharacters) {
    struct Row {
        std::string fourcc;
        std::string block; // the five bytes at 735
        std::string back;
    };
    // The explicit length 5 keeps the zero bytes in the expected strings; built from the literal
    // alone they would stop at the first NUL. Short codes are filled up with zeros, so "X2" is
    // followed by three of them.
    const Row rows[] = {
        {"ABCDE", std::string("ABCD\0", 5), "ABCD"},
        {"AVC1", std::string("AVC1\0", 5), "AVC1"},
        {"X2", std::string("X2\0\0\0", 5), "X2"},
        {"", std::string(5, '\0'), ""},
        {"LONGER FOURCC", std::string("LONG\0", 5), "LONG"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fourcc);
        KorvanPropertyAVCProfile2 profile;
        profile.oOutput.sFOURCC.SetValue(row.fourcc);
        ASSERT_EQ(m_settings.FromProfile2(&profile), S_OK);
        const std::vector<unsigned char> block = Bytes(m_settings);
        EXPECT_EQ(std::string(block.begin() + 735, block.begin() + 740), row.block);
        KorvanPropertyAVCProfile2 back;
        ASSERT_EQ(m_settings.ToProfile2(&back), S_OK);
        EXPECT_EQ(back.oOutput.sFOURCC.value, row.back);
        KorvanAVCEncoderEUProfile cells;
        ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
        EXPECT_EQ(cells.czOMSFOURCC.value, row.back);
    }
}

// Positions past the end give an enumeration neither a chosen nor a default entry.
template <class Enumeration> void Unchoose(Enumeration& e) {
    // Both positions have to be out of range: with only the choice gone, the conversion would take
    // the default entry and succeed, as EnumerationFallsBackToItsDefaultEntry shows.
    e.dwUserChoice = 99;
    e.dwDefault = 99;
}

struct EnumRow {
    const char* field;
    std::size_t offset;
    // A plain function pointer, so the lambdas in the table must not capture anything.
    void (*unchoose)(KorvanPropertyAVCProfile2&);
    // True where a missing entry makes FromProfile2 fail; false where it succeeds and the block
    // gets the marker 0x80000001 instead of a value.
    bool checked;
};

// Seven enumerations stop the conversion when they have no entry, while the prediction mode and
// the strategy let it finish. Anyone who reads those two from a block must expect the marker,
// which as a LONG is -2147483647.
TEST_F(BlockConversions, EnumerationWithoutEntry) {
    const EnumRow rows[] = {
        {"eProfileType", 4, [](KorvanPropertyAVCProfile2& p) { Unchoose(p.eProfileType); }, true},
        {"eLevel", 8, [](KorvanPropertyAVCProfile2& p) { Unchoose(p.eLevel); }, true},
        {"eType", 12, [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oMotionEstimation.eType); },
         true},
        {"eSubPelRefinement", 16,
         [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oMotionEstimation.eSubPelRefinement); },
         true},
        {"eMode", 56, [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oRateControl.eMode); }, true},
        {"eQMatrixType", 120,
         [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oRateControl.eQMatrixType); }, true},
        {"eTrellis", 692, [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oRateControl.eTrellis); },
         true},
        {"eBFramePredictionMode", 710,
         [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oBFRames.eBFramePredictionMode); }, false},
        {"eStrategy", 762,
         [](KorvanPropertyAVCProfile2& p) { Unchoose(p.oParallelization.eStrategy); }, false},
    };
    for (const EnumRow& row : rows) {
        SCOPED_TRACE(row.field);
        KorvanPropertyAVCProfile2 profile;
        row.unchoose(profile);
        const std::vector<unsigned char> before = m_base;
        if (!row.checked) {
            ASSERT_EQ(m_settings.FromProfile2(&profile), S_OK);
            EXPECT_EQ(OnlyFieldChanged(m_base, Bytes(m_settings), row.offset,
                                       static_cast<LONG>(0x80000001u)),
                      "");
            continue;
        }
        ASSERT_EQ(m_settings.FromProfile2(&profile), E_FAIL);
        const std::vector<unsigned char> block = Bytes(m_settings);
        ASSERT_EQ(block.size(), 775u);
        // The same picture as for a refused file name: for eMode, bytes 0 to 55 are those of the
        // base block and the 719 bytes from 56 on are zero.
        EXPECT_EQ(std::vector<unsigned char>(block.begin(), block.begin() + row.offset),
                  std::vector<unsigned char>(m_base.begin(), m_base.begin() + row.offset));
        EXPECT_EQ(std::vector<unsigned char>(block.begin() + row.offset, block.end()),
                  std::vector<unsigned char>(775 - row.offset, 0));
    }
}

// A choice past the end is not an error while the default is good: position 2 of the levels is
// 130, and that value goes into the block.
TEST_F(BlockConversions, EnumerationFallsBackToItsDefaultEntry) {
    KorvanPropertyAVCProfile2 profile;
    profile.eLevel.dwUserChoice = 99;
    profile.eLevel.dwDefault = 2;
    ASSERT_EQ(m_settings.FromProfile2(&profile), S_OK);
    EXPECT_EQ(OnlyFieldChanged(m_base, Bytes(m_settings), 8, LONG{130}), "");
}

// All source and target pointers are tested for NULL before the block is touched. Freeing the
// block comes last, because the comparison with m_base still needs it.
TEST_F(BlockConversions, NullArgumentsAndMissingBlock) {
    EXPECT_EQ(m_settings.FromProfile2(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.FromProfile(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.FromEUProfile(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.FromPageControl(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.ToProfile2(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.ToEUProfile(nullptr), E_POINTER);
    EXPECT_EQ(m_settings.ToProfile(nullptr), E_POINTER);
    EXPECT_EQ(Bytes(m_settings), m_base) << "a NULL source leaves the block";

    m_settings.FreeData();
    KorvanPropertyAVCProfile2 profile;
    KorvanAVCEncoderEUProfile cells;
    EXPECT_EQ(m_settings.ToProfile2(&profile), E_POINTER);
    EXPECT_EQ(m_settings.ToEUProfile(&cells), E_POINTER);
    KorvanPropertyAVCProfile flat;
    // The only conversion here that succeeds without a block, since it takes nothing from it;
    // FlatProfileReceivesNothing shows the same with a block present. A NULL target is refused
    // even so.
    EXPECT_EQ(m_settings.ToProfile(&flat), S_OK) << "the flat form needs no block";
}

// Poke goes around the range checks, so the block holds values no member accepts. ToProfile2 still
// returns S_OK and leaves each refused member at the value it had, here that of a fresh profile: a
// search range of 33 leaves 16. The result alone does not tell a caller that something was
// dropped.
TEST_F(BlockConversions, RefusedValuesLeaveTheMembers) {
    Poke(m_settings, 136, LONG{-5}); // iVBVBufferSize below its range
    Poke(m_settings, 8, LONG{110});  // a level no entry carries
    Poke(m_settings, 20, LONG{33});  // search range above 32
    Poke(m_settings, 152, 0.5);      // bitrate variance below 1
    KorvanPropertyAVCProfile2 profile;
    // The name, its number and the custom matrix have no place in the block, yet they fare
    // differently: the first two are kept, the matrix is emptied.
    profile.sName = "kept";
    profile.dwNameSID = 7;
    profile.oRateControl.sCustomMatrix.value = "8,8,8";
    ASSERT_EQ(m_settings.ToProfile2(&profile), S_OK);
    EXPECT_EQ(profile.oRateControl.iVBVBufferSize.value, 0);
    EXPECT_EQ(profile.eLevel.GetChoice(), 0);
    EXPECT_EQ(profile.oMotionEstimation.iMESearchRange.value, 16);
    EXPECT_EQ(profile.oRateControl.dBitrateVariance.value, 1.0);
    EXPECT_EQ(profile.oRateControl.sCustomMatrix.value, "") << "the block has no custom matrix";
    EXPECT_EQ(profile.sName, "kept");
    EXPECT_EQ(profile.dwNameSID, 7u);
}

// Three treatments of cells without a block field: name and description are emptied but keep flag
// -1, and the icon is left entirely alone.
TEST_F(BlockConversions, CellsWrittenWithTheirFlags) {
    KorvanAVCEncoderEUProfile cells;
    cells.sName.value = "named";
    cells.sDescription.value = "described";
    cells.sIcon.value = "icon";
    ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
    EXPECT_EQ(cells.sName.value, "");
    EXPECT_EQ(cells.sDescription.value, "");
    EXPECT_EQ(cells.sName.flag, -1) << "the name is emptied, not marked";
    EXPECT_EQ(cells.sIcon.value, "icon");

    // Every cell but five carries flag 1.
    int written = 0;
    // Goes over the flags of the whole profile, so a cell added later without being written by the
    // conversion fails here under its own key.
    for (const auto& [key, flag] : block_test::CellFlags(cells)) {
        const bool untouched = key == "sName" || key == "sDescription" || key == "sIcon" ||
                               key == "iRCCustomMatrixSize" || key == "sCustomMatrix";
        EXPECT_EQ(flag, untouched ? "-1" : "1") << key;
        written += untouched ? 0 : 1;
    }
    // The 70 rows of kFields and the prediction mode, one cell for each.
    EXPECT_EQ(written, 71);
}

// Pins cutting against the other ways to make a whole number: rounding would turn 0.9 into 1, and
// rounding down would turn -2.5 into -3 instead of -2. In the last row the double is above the
// largest LONG, but what remains after the cut, 2147483647, still fits and is written.
TEST_F(BlockConversions, WholeNumberCellsCutTowardZero) {
    struct Row {
        double initial;
        double variance;
        LONG initialCell;
        LONG varianceCell;
    };
    const Row rows[] = {
        {0.9, 1.5, 0, 1},
        {-0.9, 3.99, 0, 3},
        {-2.5, 2147483647.9, -2, 2147483647},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.initial << " " << row.variance);
        Poke(m_settings, 144, row.initial);
        Poke(m_settings, 152, row.variance);
        KorvanAVCEncoderEUProfile cells;
        ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
        EXPECT_EQ(cells.dRCVBVInitialBuffer.value, row.initialCell);
        EXPECT_EQ(cells.dRCBitrateVariance.value, row.varianceCell);
    }
}

// A double without a 32-bit whole number has no defined cut: its cell is left as it was.
TEST_F(BlockConversions, DoublesWithoutWholeNumberLeaveTheirCells) {
    // The last two are the nearest whole numbers outside the range on either side, 2^31 and -2^31
    // - 1. In C++ converting such a double, an infinity or a NaN to a 32-bit integer is undefined
    // behaviour, so the range has to be tested before the cast.
    const double values[] = {std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN(), 2147483648.0, -2147483649.0};
    for (double value : values) {
        SCOPED_TRACE(value);
        Poke(m_settings, 144, value);
        Poke(m_settings, 152, value);
        KorvanAVCEncoderEUProfile cells;
        // A value that neither a fresh cell nor a cast would be likely to give, so that a cell
        // left alone can be told from one reset to 0.
        cells.dRCVBVInitialBuffer.value = 77;
        ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
        EXPECT_EQ(cells.dRCVBVInitialBuffer.value, 77);
        EXPECT_EQ(cells.dRCVBVInitialBuffer.flag, -1);
        EXPECT_EQ(cells.dRCBitrateVariance.value, 0);
        EXPECT_EQ(cells.dRCBitrateVariance.flag, -1);
        EXPECT_EQ(cells.iRCBitrate.flag, 1) << "the other cells are written";
    }
}

// ToProfile reports success but writes nothing, so S_OK from it does not mean that the flat
// profile now matches the block. Two members are set away from their fresh values first, to show
// that it does not reset them either.
TEST_F(BlockConversions, FlatProfileReceivesNothing) {
    KorvanPropertyAVCProfile flat;
    flat.iBitrate.SetValue(4321);
    flat.eAVCLevel.lValue = 510;
    const std::string before = SaveText(&flat);
    EXPECT_EQ(m_settings.ToProfile(&flat), S_OK);
    EXPECT_EQ(SaveText(&flat), before);
}

TEST_F(BlockConversions, EndUserProfileGivesBackTheBlockItCameFrom) {
    // Whole numbers in the two cut doubles and a CABAC init number of 1 (the cell is a boolean),
    // so the way through the cells is exact.
    for (const FieldRow& row : kFields)
        Poke(m_settings, row.offset, row.block);
    // These pokes come after the loop because they replace values that would not survive the
    // cells: 3.7 would come back as 3, and a CABAC number of 2 travels as true and would come back
    // as 1. The mode at 710 has no row and is added by hand.
    Poke(m_settings, 152, 3.0);
    Poke(m_settings, 715, LONG{1});
    Poke(m_settings, 710, LONG{2});
    const std::vector<unsigned char> block = Bytes(m_settings);
    KorvanAVCEncoderEUProfile cells;
    ASSERT_EQ(m_settings.ToEUProfile(&cells), S_OK);
    ASSERT_EQ(m_settings.FromEUProfile(&cells), S_OK);
    // The size word at 0 was already 775, so naming it as the one changed field amounts to asking
    // that no byte differs.
    EXPECT_EQ(OnlyFieldChanged(block, Bytes(m_settings), 0, LONG{775}), "");
}

// All six partition flags are cleared and a single one set, so the one non-zero byte shows where
// it went. The flat profile's bB16x16MV arrives at 51, which the structured profile fills from
// bPFrame16x16SubSearch, not at 52. Making the two forms agree would change what blocks made from
// flat profiles contain.
TEST_F(BlockConversions, FlatProfileCrossesTheSixteenBySixteenFlags) {
    KorvanPropertyAVCProfile flat;
    for (PROP_BOOL* b : {&flat.bI4x4MV, &flat.bI8x8MV, &flat.bP8x8MV, &flat.bP16x16MV,
                         &flat.bB16x16MV, &flat.bAdaptiveDCT})
        b->SetValue(false);
    flat.bB16x16MV.SetValue(true);
    ASSERT_EQ(m_settings.FromProfile(&flat), S_OK);
    const std::vector<unsigned char> block = Bytes(m_settings);
    EXPECT_EQ(std::vector<unsigned char>(block.begin() + 50, block.begin() + 56),
              (std::vector<unsigned char>{0, 1, 0, 0, 0, 0}));
}

// Ownership of page-control documents: every test ends with LeakSanitizer's check, and a
// document deleted twice or used after deletion stops AddressSanitizer.
class PageControlOwnership : public ::testing::Test {
protected:
    // Returns a raw pointer that the caller must put into a document at once; from then on it
    // lives and dies with that document, and no test deletes it by itself.
    static KorvanAVCEncoderEUProfile* Profile(LONG bitrate) {
        return block_test::DefaultCells(bitrate);
    }
    // Reads through GetData() unchecked, so call it only after a conversion that succeeded: a
    // refused document can leave the holder without a block.
    LONG Bitrate() const { return m_settings.GetData()->iBitrate; }

    CKorvanAVCSettings m_settings;
};

// Position 1 takes the second profile. The choices -1 and 7 name no item in a list of two and fall
// back to the first, as 0 does by right, so they give 1000.
TEST_F(PageControlOwnership, ChosenProfileFillsTheBlockAndTheHolderKeepsTheDocument) {
    struct Row {
        LONG choice;
        LONG bitrate;
    };
    for (const Row& row : {Row{1, 2000}, Row{-1, 1000}, Row{0, 1000}, Row{7, 1000}}) {
        SCOPED_TRACE(row.choice);
        auto document = PageControlWith({Profile(1000), Profile(2000)}, row.choice);
        // The holder takes the document over only on success. Until then the unique_ptr owns it,
        // so a failing ASSERT neither leaks it nor deletes it twice.
        ASSERT_EQ(m_settings.FromPageControl(document.get()), S_OK);
        EXPECT_EQ(m_settings.GetPageControl(), document.get());
        document.release(); // the holder's now; the next row's document replaces it
        EXPECT_EQ(Bitrate(), row.bitrate);
    }
}

TEST_F(PageControlOwnership, EmptyListDropsBlockAndHeldDocument) {
    // Gives the holder something to lose; on an empty holder the NULL checks below would hold
    // without anything having been dropped.
    ASSERT_EQ(m_settings.MakeStartDefaults(), S_OK);
    auto document = PageControlWith({});
    EXPECT_EQ(m_settings.FromPageControl(document.get()), E_INVALIDARG);
    EXPECT_EQ(m_settings.GetData(), nullptr);
    EXPECT_EQ(m_settings.GetPageControl(), nullptr);
}

// A chosen item of the wrong type is refused; there is no fall back to the usable profile at
// position 0, unlike a choice past the end. As with an empty list, the holder is left without
// block and document.
TEST_F(PageControlOwnership, ChosenItemOfAnotherTypeStaysTheCallers) {
    ASSERT_EQ(m_settings.MakeStartDefaults(), S_OK);
    auto document = PageControlWith({Profile(1000), new KorvanPropertyAVCProfile2}, 1);
    EXPECT_EQ(m_settings.FromPageControl(document.get()), E_INVALIDARG);
    EXPECT_EQ(m_settings.GetData(), nullptr);
    EXPECT_EQ(m_settings.GetPageControl(), nullptr);
    // document is deleted here, by the test.
}

// A document refused for its list clears the holder, but one whose profile fails to convert leaves
// the held document in place. The name has 300 units, above the 259 that fit. The new document
// stays with the caller, and the unique_ptr deletes it.
TEST_F(PageControlOwnership, FailedConversionKeepsTheHeldDocument) {
    ASSERT_EQ(m_settings.MakeStartDefaults(), S_OK);
    KorvanEncoderPropertyPageControl* held = m_settings.GetPageControl();
    KorvanAVCEncoderEUProfile* cells = Profile(1000);
    cells->wsRCIntermeiateFile.value = std::u16string(300, u'x');
    auto document = PageControlWith({cells});
    EXPECT_EQ(m_settings.FromPageControl(document.get()), E_FAIL);
    EXPECT_EQ(m_settings.GetPageControl(), held);
}

// Not all positions outside the list fall back to the first item: -1 does, but -5 is looked up as
// given, finds nothing and returns E_POINTER.
TEST_F(PageControlOwnership, ChosenPositionWithoutItem) {
    auto document = PageControlWith({Profile(1000)}, -5);
    EXPECT_EQ(m_settings.FromPageControl(document.get()), E_POINTER);
    EXPECT_EQ(m_settings.GetPageControl(), nullptr);
}

TEST_F(PageControlOwnership, TheHeldDocumentAppliedAgain) {
    auto document = PageControlWith({Profile(1500)});
    // release() gives the document away before the result is known, which is right only because
    // success is expected; a refusal here would leave it without an owner.
    ASSERT_EQ(m_settings.FromPageControl(document.release()), S_OK);
    KorvanEncoderPropertyPageControl* held = m_settings.GetPageControl();
    m_settings.GetData()->iBitrate = 1;
    // Source and held document are the same object, so the holder must not delete its old document
    // before or after taking the new one. The bitrate was set to 1 first, so 1500 proves that the
    // block was really filled again.
    ASSERT_EQ(m_settings.FromPageControl(held), S_OK);
    EXPECT_EQ(m_settings.GetPageControl(), held);
    EXPECT_EQ(Bitrate(), 1500);

    // Refused, the held document is handed back rather than deleted under the caller.
    ASSERT_EQ(held->vProfiles.Clear(), S_OK);
    ASSERT_EQ(held->vProfiles.GetCount(), 0u);
    // The holder lets go of the document without deleting it, so ownership returns to the caller,
    // who must delete it. With any other refused document the caller owned it all along.
    EXPECT_EQ(m_settings.FromPageControl(held), E_INVALIDARG);
    EXPECT_EQ(m_settings.GetPageControl(), nullptr);
    delete held; // a second deletion if the holder had deleted it
}

} // namespace
