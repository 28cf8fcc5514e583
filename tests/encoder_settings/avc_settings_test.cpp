/*
 * Checks the holder of the settings block: what a new one contains, how allocation, release and
 * resetting change it, and how it answers questions about the encoding pass. The block is compared
 * as raw bytes against a stored default, so a shifted or resized field shows up at its offset. A
 * holder may also have no block, after a release or a refused allocation, and the tests pin down
 * what its methods return then.
 */
#include "encoder_settings/avc_settings.h"

#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "settings_block_test_support.h"

namespace {

// The pointer is into the holder's current block, so it must be fetched again after the block is
// allocated anew or freed.
const unsigned char* Bytes(const CKorvanAVCSettings& s) {
    return reinterpret_cast<const unsigned char*>(s.GetData());
}

TEST(AVCSettingsDefaults, FreshHolderHoldsTheDefaultBlockByteForByte) {
    const std::vector<unsigned char> golden = block_test::DefaultBlock();
    // The sizes are asserted before the loop, which would otherwise pass on an empty golden block
    // or read beyond a shorter one.
    ASSERT_EQ(golden.size(), 775u) << "golden block missing (make_default_block.py)";

    CKorvanAVCSettings settings;
    ASSERT_NE(settings.GetData(), nullptr);
    ASSERT_EQ(settings.GetDataSize(), 775u);
    const unsigned char* block = Bytes(settings);
    for (std::size_t i = 0; i < golden.size(); ++i)
        ASSERT_EQ(block[i], golden[i]) << "first difference at offset " << i;
    EXPECT_EQ(settings.GetPageControl(), nullptr);
}

TEST(AVCSettingsDefaults, FourCCReadsAsTheH264Dword) {
    CKorvanAVCSettings settings;
    DWORD fourcc;
    // Offset 735 is not a multiple of four, so the value is copied out and not read through a
    // DWORD pointer. The bytes 48 32 36 34, H264 in reading order, form 0x34363248.
    std::memcpy(&fourcc, Bytes(settings) + 735, sizeof fourcc);
    EXPECT_EQ(fourcc, 0x34363248u);
}

TEST(AVCSettingsDefaults, SetDefaultsReplacesAChangedBlock) {
    CKorvanAVCSettings settings;
    settings.GetData()->eMode = kRCModeABRSecondPass;
    settings.GetData()->wsIntermeiateFile.Assign(u"stats.log");
    ASSERT_EQ(settings.SetDefaults(), S_OK);
    CKorvanAVCSettings fresh;
    // Comparing the whole block also covers the rest of the name field, where remains of the
    // longer name would not show in a string comparison.
    EXPECT_EQ(std::memcmp(Bytes(settings), Bytes(fresh), 775), 0);
}

struct AllocRow {
    ULONG extra;
    LONG version;
    HRESULT result;
    // The size does not simply grow with extra: it is 771 plus extra, but with extra counted as at
    // least 4. So 0 and 4 both give 775, 5 gives 776 and 10 gives 781.
    SIZE_T size; // 0: no block
};

TEST(AVCSettingsAllocData, SizesVersionsAndZeroFill) {
    const AllocRow rows[] = {
        {0, 3, E_INVALIDARG, 0}, {0, 5, E_INVALIDARG, 0}, {0, 4, S_OK, 775},
        {4, 4, S_OK, 775},       {5, 4, S_OK, 776},       {10, 4, S_OK, 781},
    };
    for (const AllocRow& row : rows) {
        SCOPED_TRACE(::testing::Message() << "extra " << row.extra << " version " << row.version);
        CKorvanAVCSettings settings; // holds the default block before the call
        EXPECT_EQ(settings.AllocData(row.extra, row.version), row.result);
        EXPECT_EQ(settings.GetDataSize(), row.size);
        // A refused version also drops the block held before, and the pass queries must cope with
        // that by answering false.
        if (row.size == 0) {
            EXPECT_EQ(settings.GetData(), nullptr);
            EXPECT_FALSE(settings.IsFirstPass());
            EXPECT_FALSE(settings.IsSecondPass());
            continue;
        }
        ASSERT_NE(settings.GetData(), nullptr);
        // Every allocated byte is zero, dwSize included (the allocation does not write it).
        const unsigned char* bytes = Bytes(settings);
        for (SIZE_T i = 0; i < row.size; ++i)
            ASSERT_EQ(bytes[i], 0) << "offset " << i;
    }
}

TEST(AVCSettingsAllocData, FreeDataLeavesNoBlock) {
    CKorvanAVCSettings settings;
    settings.FreeData();
    EXPECT_EQ(settings.GetData(), nullptr);
    EXPECT_EQ(settings.GetDataSize(), 0u);
    settings.FreeData(); // twice is harmless
    ASSERT_EQ(settings.AllocData(0, 4), S_OK);
    EXPECT_NE(settings.GetData(), nullptr);
}

struct PassRow {
    LONG mode;
    bool first;
    bool second;
};

// 300 and 350 are first passes and 400 is the second. Values in between or outside, such as 250
// and -1, count as neither and are not rounded to a neighbour.
TEST(AVCSettingsPasses, ByRateControlMode) {
    const PassRow rows[] = {
        {0, false, false},  {100, false, false}, {200, false, false}, {250, false, false},
        {300, true, false}, {350, true, false},  {400, false, true},  {-1, false, false},
    };
    CKorvanAVCSettings settings;
    for (const PassRow& row : rows) {
        settings.GetData()->eMode = row.mode;
        EXPECT_EQ(settings.IsFirstPass(), row.first) << row.mode;
        EXPECT_EQ(settings.IsSecondPass(), row.second) << row.mode;
    }
}

TEST(AVCSettingsPasses, ZeroFilledBlockIsNeitherPass) {
    CKorvanAVCSettings settings;
    ASSERT_EQ(settings.AllocData(0, 4), S_OK);
    // A block from AllocData is not ready for use: even its size field is left for the caller to
    // fill in. Its zero mode is a single-pass one.
    EXPECT_EQ(settings.GetData()->dwSize.Get(), 0u);
    EXPECT_FALSE(settings.IsFirstPass());
    EXPECT_FALSE(settings.IsSecondPass());
}

// The first call has a block but no target, the second a target but no block; each gap alone is
// enough for E_POINTER.
TEST(AVCSettingsCoreParams, NeedsASetAndABlock) {
    CKorvanAVCSettings settings;
    EXPECT_EQ(settings.ToCoreParams(nullptr), E_POINTER);
    settings.FreeData();
    x264_param_t param{};
    EXPECT_EQ(settings.ToCoreParams(&param), E_POINTER);
}

} // namespace
