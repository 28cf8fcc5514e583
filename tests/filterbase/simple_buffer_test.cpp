// The aligned byte buffer: growth keeps the bytes in use, failures leave it unchanged, and no
// size arithmetic wraps.
#include "filterbase/simple_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// A null pointer passes as well, since 0 is a multiple of the alignment. The tests therefore check
// capacity or contents beside it.
bool Aligned(const BYTE* p) {
    return reinterpret_cast<uintptr_t>(p) % CDSFSimpleBuffer::kAlignment == 0;
}

// Copies the bytes in use, not the whole capacity, so an empty buffer gives an empty vector.
std::vector<BYTE> Bytes(const CDSFSimpleBuffer& b) {
    return std::vector<BYTE>(b.GetData(), b.GetData() + b.GetSize());
}

TEST(SimpleBufferTest, AllocateGivesAnExactAlignedBlockAndZeroDiscards) {
    CDSFSimpleBuffer b;
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.Allocate(100), S_OK);
    EXPECT_TRUE(Aligned(b.GetData()));
    EXPECT_EQ(b.GetCapacity(), 100u);
    EXPECT_EQ(b.GetSize(), 0u);
    // Gives Allocate(0) a non-zero size to reset along with the block.
    ASSERT_EQ(b.SetSize(40), S_OK);
    EXPECT_EQ(b.Allocate(0), S_FALSE);
    EXPECT_EQ(b.GetData(), nullptr);
    EXPECT_EQ(b.GetCapacity(), 0u);
    EXPECT_EQ(b.GetSize(), 0u);
}

TEST(SimpleBufferTest, AppendGrowsByExactlyWhatIsMissingAndKeepsTheBytes) {
    CDSFSimpleBuffer b;
    ASSERT_EQ(b.Allocate(16), S_OK);
    const BYTE first[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_EQ(b.Append(first, 10), S_OK);
    EXPECT_EQ(b.GetCapacity(), 16u); // fits without growing
    const BYTE second[10] = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20};
    ASSERT_EQ(b.Append(second, 10), S_OK);
    // The new capacity is the old capacity plus the appended count, 16 + 10 = 26, and not the 20
    // bytes then in use.
    EXPECT_EQ(b.GetCapacity(), 26u);
    EXPECT_TRUE(Aligned(b.GetData()));
    std::vector<BYTE> expected(first, first + 10);
    expected.insert(expected.end(), second, second + 10);
    EXPECT_EQ(Bytes(b), expected);
}

TEST(SimpleBufferTest, AppendToAnEmptyBufferAllocatesExactly) {
    CDSFSimpleBuffer b;
    const BYTE data[3] = {7, 8, 9};
    ASSERT_EQ(b.Append(data, 3), S_OK);
    EXPECT_EQ(b.GetCapacity(), 3u);
    EXPECT_EQ(Bytes(b), std::vector<BYTE>({7, 8, 9}));
}

TEST(SimpleBufferTest, AppendArgumentChecks) {
    CDSFSimpleBuffer b;
    const BYTE data[1] = {1};
    EXPECT_EQ(b.Append(nullptr, 1), E_POINTER);
    EXPECT_EQ(b.Append(data, -1), E_INVALIDARG);
    EXPECT_EQ(b.Append(data, 0), S_FALSE);
    EXPECT_EQ(b.GetData(), nullptr);
}

TEST(SimpleBufferTest, ReserveKeepsALargeEnoughBlockAndGrowsOtherwise) {
    CDSFSimpleBuffer b;
    const BYTE data[4] = {1, 2, 3, 4};
    ASSERT_EQ(b.Append(data, 4), S_OK);
    BYTE* const block = b.GetData();
    // Unlike Allocate(0), this keeps the block. The size still falls to 0, so Reserve is no way to
    // make room behind bytes in use.
    EXPECT_EQ(b.Reserve(0), S_OK);
    EXPECT_EQ(b.GetData(), block);
    EXPECT_EQ(b.GetCapacity(), 4u);
    EXPECT_EQ(b.GetSize(), 0u);

    ASSERT_EQ(b.Reserve(64), S_OK);
    EXPECT_EQ(b.GetCapacity(), 64u);
    EXPECT_EQ(b.GetSize(), 0u);
    EXPECT_TRUE(Aligned(b.GetData()));
    // Read through the pointer because the size is 0 and Bytes would return nothing. The four
    // bytes outlive the growth even though they no longer counted as in use.
    EXPECT_EQ(std::vector<BYTE>(b.GetData(), b.GetData() + 4), std::vector<BYTE>({1, 2, 3, 4}));

    CDSFSimpleBuffer empty;
    EXPECT_EQ(empty.Reserve(0), S_OK);
    EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(SimpleBufferTest, GrowthPastFourGigabytesFailsInsteadOfWrapping) {
    CDSFSimpleBuffer b;
    // A block just above 2 GB (address space only: its pages are never touched), so that the
    // largest count Append takes would carry capacity + n past 32 bits.
    ASSERT_EQ(b.Allocate(0x80000010u), S_OK);
    ASSERT_EQ(b.SetSize(0x80000000u), S_OK);
    const BYTE data[1] = {1};
    // Capacity plus count is 0x80000010 + 0x7FFFFFFF = 0x10000000F, which would wrap to 15. Size
    // plus count, 0xFFFFFFFF, would still fit, so it is the capacity that decides. The refusal has
    // to come before any copying, as data holds a single byte.
    EXPECT_EQ(b.Append(data, INT32_MAX), E_OUTOFMEMORY);
    EXPECT_EQ(b.GetCapacity(), 0x80000010u);
    EXPECT_EQ(b.GetSize(), 0x80000000u);
}

TEST(SimpleBufferTest, SetSizeAndClear) {
    CDSFSimpleBuffer b;
    ASSERT_EQ(b.Allocate(8), S_OK);
    // The size may reach the capacity, 8, but not pass it.
    EXPECT_EQ(b.SetSize(9), E_INVALIDARG);
    EXPECT_EQ(b.SetSize(8), S_OK);
    // A non-zero fill makes the zeroing visible. Clear(false) wipes the bytes and keeps the size,
    // while Clear(true) also sets the size to 0.
    std::fill(b.GetData(), b.GetData() + 8, BYTE{0xAB});
    b.Clear(false);
    EXPECT_EQ(b.GetSize(), 8u);
    EXPECT_EQ(Bytes(b), std::vector<BYTE>(8, 0));
    b.Clear(true);
    EXPECT_EQ(b.GetSize(), 0u);
}

} // namespace
