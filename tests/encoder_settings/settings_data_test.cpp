#include "encoder_settings/settings_data.h"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>

#include <gtest/gtest.h>

namespace {

// A block placed at an odd address inside a zeroed buffer, so every multi-byte field is
// misaligned; the sanitizers would report an access through a misaligned pointer.
class MisalignedBlock : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(storage_, 0, sizeof storage_);
        block_ = new (storage_ + 1) KorvanAVCSettingsData();
    }
    const unsigned char* Raw() const { return storage_ + 1; }
    uint64_t RawLE(std::size_t offset, std::size_t size) const {
        uint64_t v = 0;
        for (std::size_t i = 0; i < size; ++i)
            v |= uint64_t{Raw()[offset + i]} << (8 * i);
        return v;
    }

    alignas(8) unsigned char storage_[sizeof(KorvanAVCSettingsData) + 8];
    KorvanAVCSettingsData* block_ = nullptr;
};

TEST_F(MisalignedBlock, MultiByteFieldsAreLittleEndianAtTheirOffsets) {
    block_->iNoiseReductionIntensity = 0x12345678;
    block_->iNumberOfBFrames = -2;
    block_->iPARHeight = 65536;
    block_->dwReserved2 = kSettingsReserved2;
    block_->dFactorBetweenIandPQuants = 1.4;

    EXPECT_EQ(RawLE(37, 4), 0x12345678u);
    EXPECT_EQ(RawLE(697, 4), 0xFFFFFFFEu);
    EXPECT_EQ(RawLE(731, 4), 0x00010000u);
    EXPECT_EQ(RawLE(771, 4), 0xFFFFFFFFu);
    // 1.4 as an IEEE 754 double.
    EXPECT_EQ(RawLE(80, 8), 0x3FF6666666666666u);

    EXPECT_EQ(block_->iNoiseReductionIntensity.Get(), 0x12345678);
    EXPECT_EQ(block_->iNumberOfBFrames.Get(), -2);
    EXPECT_EQ(block_->dFactorBetweenIandPQuants.Get(), 1.4);
}

TEST_F(MisalignedBlock, GuidKeepsItsMemoryLayout) {
    const GUID g = {0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
    block_->guidMeidaType = g;
    const unsigned char expected[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_EQ(std::memcmp(Raw() + 740, expected, 16), 0);
    EXPECT_TRUE(IsEqualGUID(block_->guidMeidaType.Get(), g));
}

TEST_F(MisalignedBlock, IntermediateFileHoldsAtMost259Units) {
    const std::u16string fits(259, u'a');
    ASSERT_TRUE(block_->wsIntermeiateFile.Assign(fits));
    EXPECT_EQ(block_->wsIntermeiateFile.Read(), fits);
    EXPECT_EQ(RawLE(160 + 2 * 259, 2), 0u) << "terminating NUL";

    EXPECT_FALSE(block_->wsIntermeiateFile.Assign(std::u16string(260, u'b')));
    EXPECT_EQ(block_->wsIntermeiateFile.Read(), fits) << "a refused text changes nothing";

    // A shorter text clears what the longer one left behind it.
    ASSERT_TRUE(block_->wsIntermeiateFile.Assign(u"C:\\x.log"));
    EXPECT_EQ(block_->wsIntermeiateFile.Read(), u"C:\\x.log");
    for (std::size_t i = 8; i < 260; ++i)
        ASSERT_EQ(block_->wsIntermeiateFile.At(i), 0) << i;
    EXPECT_EQ(RawLE(680, 4), 0u) << "the field after the text is untouched";
}

TEST_F(MisalignedBlock, UnterminatedTextStopsAtTheFieldsEnd) {
    // A damaged block with no NUL in the text must not read into the next field.
    for (std::size_t i = 0; i < 260; ++i) {
        storage_[1 + 160 + 2 * i] = 'z';
        storage_[1 + 160 + 2 * i + 1] = 0;
    }
    block_->iMinGOPInterval = 0x00410041; // "AA" if the read ran on
    EXPECT_EQ(block_->wsIntermeiateFile.Length(), 260u);
    EXPECT_EQ(block_->wsIntermeiateFile.Read(), std::u16string(260, u'z'));
}

} // namespace
