/*
 * Checks how MediaData tracks a window of valid bytes inside a buffer owned by the caller. Setting
 * the buffer starts that window empty, SetDataSize fills it and MoveDataPointer consumes from its
 * front, so the calls come in that order.
 */
#include "platform/umc/media_data.h"

#include <gtest/gtest.h>

namespace {

using namespace UMC;

TEST(UmcMediaData, ConsumesFromThePositionWithinTheBuffer) {
    Ipp8u bytes[16] = {};
    MediaData d;
    ASSERT_EQ(UMC_OK, d.SetBufferPointer(bytes, sizeof bytes));
    EXPECT_EQ(0u, d.GetDataSize());
    EXPECT_EQ(bytes, d.GetDataPointer());
    ASSERT_EQ(UMC_OK, d.SetDataSize(10));

    ASSERT_EQ(UMC_OK, d.MoveDataPointer(4));
    EXPECT_EQ(bytes + 4, d.GetDataPointer());
    EXPECT_EQ(6u, d.GetDataSize());
    // Only 6 bytes remain, so moving by 7 fails and must leave the size as it was.
    EXPECT_EQ(UMC_ERR_NOT_ENOUGH_DATA, d.MoveDataPointer(7));
    EXPECT_EQ(6u, d.GetDataSize());
    // The data may grow to the buffer's end from where it now starts, not beyond.
    EXPECT_EQ(UMC_OK, d.SetDataSize(12));
    // The start is now at byte 4 of 16, which leaves room for 12 bytes and not 13.
    EXPECT_EQ(UMC_ERR_NOT_ENOUGH_BUFFER, d.SetDataSize(13));
    EXPECT_EQ(UMC_OK, d.MoveDataPointer(12));
    EXPECT_EQ(0u, d.GetDataSize());
}

TEST(UmcMediaData, ResetRewindsAndCloseForgetsTheBuffer) {
    Ipp8u bytes[8] = {};
    MediaData d;
    d.SetBufferPointer(bytes, sizeof bytes);
    d.SetDataSize(8);
    d.MoveDataPointer(3);
    d.SetTime(1.5, 2.0);
    d.SetFrameType(I_PICTURE);
    d.SetPreroll(true);

    // Reset keeps the buffer but clears position, size, times, frame type and preroll mark; -1.0
    // stands for no time.
    ASSERT_EQ(UMC_OK, d.Reset());
    EXPECT_EQ(bytes, d.GetDataPointer());
    EXPECT_EQ(0u, d.GetDataSize());
    EXPECT_EQ(sizeof bytes, d.GetBufferSize());
    Ipp64f start = 0, end = 0;
    d.GetTime(start, end);
    EXPECT_EQ(-1.0, start);
    EXPECT_EQ(-1.0, end);
    EXPECT_EQ(NONE_PICTURE, d.GetFrameType());
    EXPECT_FALSE(d.IsPreroll());

    ASSERT_EQ(UMC_OK, d.Close());
    EXPECT_EQ(nullptr, d.GetBufferPointer());
    EXPECT_EQ(0u, d.GetBufferSize());
    EXPECT_EQ(UMC_ERR_NOT_ENOUGH_BUFFER, d.SetDataSize(1));
}

TEST(UmcMediaData, RefusesWhatItCannotHold) {
    MediaData d;
    EXPECT_EQ(UMC_ERR_NULL_PTR, d.SetBufferPointer(nullptr, 4));
    // A null buffer is acceptable only with a length of zero.
    EXPECT_EQ(UMC_OK, d.SetBufferPointer(nullptr, 0));
    EXPECT_EQ(UMC_OK, d.SetDataSize(0));
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, d.SetFrameType(static_cast<FrameType>(7)));
    EXPECT_EQ(UMC_OK, d.SetFrameType(P_PICTURE));
    EXPECT_EQ(P_PICTURE, d.GetFrameType());
    EXPECT_EQ(UMC_OK, d.SetTime(0.04, 0.08));
    EXPECT_EQ(0.04, d.GetTime());
}

} // namespace
