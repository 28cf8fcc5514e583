/*
 * Checks how VideoData turns a size and colour format into plane pitches, offsets and a total byte
 * count, and how it ties them to memory. Init computes the layout, then Alloc or SetBufferPointer
 * supplies storage, and from then on plane pointers are valid. Without a layout both storage calls
 * are refused. Reset empties the data but keeps layout and storage, while Close returns the object
 * to its defaults.
 */
#include "platform/umc/video_data.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace UMC;

// One expected layout. Pitches, offsets and the size are in bytes, and entries past the plane
// count stay zero and are not compared. Example, YV12 at 101x61: luma is 101 * 61 = 6161, each
// chroma plane is 51 * 31 = 1581, so the planes start at 0, 6161 and 7742 and end at 9323.
struct LayoutCase {
    ColorFormat format;
    Ipp32s width, height;
    Ipp32s planes;
    size_t pitch[3];
    size_t offset[3];
    size_t size;
};

// Odd sizes show the rounding: planar chroma takes the larger half, packed 4:2:2 whole pixel
// pairs, RGB rows a whole DWORD.
const LayoutCase kLayouts[] = {
    {YV12, 176, 144, 3, {176, 88, 88}, {0, 25344, 31680}, 38016},
    {YV12, 101, 61, 3, {101, 51, 51}, {0, 6161, 7742}, 9323},
    {YUV420, 100, 60, 3, {100, 50, 50}, {0, 6000, 7500}, 9000},
    {YUV422, 101, 61, 3, {101, 51, 51}, {0, 6161, 9272}, 12383},
    {YUV411, 101, 61, 3, {101, 26, 26}, {0, 6161, 7747}, 9333},
    {YVU9, 101, 61, 3, {101, 26, 26}, {0, 6161, 6577}, 6993},
    {NV12, 101, 61, 2, {101, 102}, {0, 6161}, 9323},
    {YUY2, 101, 61, 1, {204}, {0}, 12444},
    {UYVY, 720, 576, 1, {1440}, {0}, 829440},
    {YVYU, 2, 2, 1, {4}, {0}, 8},
    {RGB32, 101, 61, 1, {404}, {0}, 24644},
    {RGB24, 101, 61, 1, {304}, {0}, 18544},
    {RGB24, 722, 480, 1, {2168}, {0}, 1040640},
    {RGB565, 101, 61, 1, {204}, {0}, 12444},
    {RGB555, 1, 1, 1, {4}, {0}, 4},
};

TEST(UmcVideoData, LaysPlanesAsTheWindowsFormats) {
    for (const LayoutCase& c : kLayouts) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.width << "x" << c.height);
        VideoData v;
        ASSERT_EQ(UMC_OK, v.Init(c.width, c.height, c.format));
        // This must be an ASSERT, because the count bounds the loop over the three-entry arrays
        // below.
        ASSERT_EQ(c.planes, v.GetNumPlanes());
        EXPECT_EQ(c.size, v.GetMappingSize());
        ASSERT_EQ(UMC_OK, v.Alloc());
        for (Ipp32s i = 0; i < c.planes; ++i) {
            EXPECT_EQ(c.pitch[i], v.GetPlanePitch(i)) << "plane " << i;
            EXPECT_EQ(v.GetBufferPointer() + c.offset[i], v.GetPlanePointer(i)) << "plane " << i;
        }
        // The index just past the last plane gives null instead of an address beyond the picture.
        EXPECT_EQ(nullptr, v.GetPlanePointer(c.planes));
    }
}

// Depth 0 leaves the choice to the format; for YV12 an explicit 8 is accepted and 10 is not.
TEST(UmcVideoData, RefusesSizesFormatsAndDepthsItCannotLay) {
    struct {
        Ipp32s w, h;
        ColorFormat f;
        Ipp32s depth;
        Status expected;
    } const cases[] = {
        {0, 10, YV12, 0, UMC_ERR_INVALID_PARAMS},
        {10, -1, YV12, 0, UMC_ERR_INVALID_PARAMS},
        {kMaxPictureSide + 1, 2, RGB32, 0, UMC_ERR_INVALID_PARAMS},
        {INT32_MAX, INT32_MAX, RGB32, 0, UMC_ERR_INVALID_PARAMS},
        {16, 16, static_cast<ColorFormat>(7), 0, UMC_ERR_UNSUPPORTED},
        {16, 16, NONE, 0, UMC_ERR_UNSUPPORTED},
        {16, 16, YV12, 10, UMC_ERR_UNSUPPORTED},
        {16, 16, YV12, 8, UMC_OK},
    };
    for (const auto& c : cases) {
        VideoData v;
        EXPECT_EQ(c.expected, v.Init(c.w, c.h, c.f, c.depth)) << c.w << "x" << c.h << " " << c.f;
    }
}

// RGB32 takes four bytes a pixel, so 2^34 bytes means a side of 2^16. For YVU9 the chroma side is
// 2^14, which adds two planes of 2^28. Both totals exceed 32 bits, so the arithmetic has to be
// 64-bit.
TEST(UmcVideoData, TheLargestPictureIsSizedWithoutOverflow) {
    PlaneLayout layout;
    ASSERT_EQ(UMC_OK, ComputePlaneLayout(RGB32, kMaxPictureSide, kMaxPictureSide, &layout));
    EXPECT_EQ(uint64_t{1} << 34, layout.size);
    ASSERT_EQ(UMC_OK, ComputePlaneLayout(YVU9, kMaxPictureSide, kMaxPictureSide, &layout));
    EXPECT_EQ((uint64_t{1} << 32) + 2 * (uint64_t{1} << 28), layout.size);
}

TEST(UmcVideoData, RefusesABufferSmallerThanItsLayout) {
    VideoData v;
    // 176 * 144 * 3 / 2 = 38016, exactly the YV12 layout used below.
    std::vector<Ipp8u> buffer(38016);
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, v.SetBufferPointer(buffer.data(), buffer.size()));
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, v.Alloc());
    ASSERT_EQ(UMC_OK, v.Init(176, 144, YV12));
    EXPECT_FALSE(v.IsWritable());
    EXPECT_EQ(nullptr, v.GetPlanePointer(0));

    EXPECT_EQ(UMC_ERR_NOT_ENOUGH_BUFFER, v.SetBufferPointer(buffer.data(), buffer.size() - 1));
    // A refused buffer is not attached, so the object stays unwritable.
    EXPECT_FALSE(v.IsWritable());
    ASSERT_EQ(UMC_OK, v.SetBufferPointer(buffer.data(), buffer.size()));
    EXPECT_TRUE(v.IsWritable());
    EXPECT_EQ(buffer.data() + 31680, v.GetPlanePointer(2));
    // A larger buffer is fine; the picture's byte count is still its layout.
    buffer.resize(40000);
    // The resize may have moved the vector's storage, so the pointer has to be handed over again.
    ASSERT_EQ(UMC_OK, v.SetBufferPointer(buffer.data(), buffer.size()));
    EXPECT_EQ(UMC_OK, v.SetDataSize(v.GetMappingSize()));
}

TEST(UmcVideoData, LimitsTheImageInsideThePlannedPlanes) {
    VideoData v;
    ASSERT_EQ(UMC_OK, v.Init(720, 576, YV12));
    ASSERT_EQ(UMC_OK, v.Alloc());
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, v.LimitImageSize(721, 576));
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, v.LimitImageSize(704, 577));
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, v.LimitImageSize(0, 576));
    // Narrowing the visible image changes the reported width alone. Pitch and byte count stay
    // those of the planned size, 720 * 576 * 3 / 2 = 622080, so the plane addresses remain valid.
    ASSERT_EQ(UMC_OK, v.LimitImageSize(704, 576));
    EXPECT_EQ(704, v.GetWidth());
    EXPECT_EQ(720, v.GetPlannedWidth());
    EXPECT_EQ(720u, v.GetPlanePitch(0));
    EXPECT_EQ(622080u, v.GetMappingSize());
}

TEST(UmcVideoData, ResetKeepsTheLayoutAndStorageCloseDropsThem) {
    VideoData v;
    ASSERT_EQ(UMC_OK, v.Init(100, 60, RGB24));
    ASSERT_EQ(UMC_OK, v.Alloc());
    // Alloc returns storage aligned to 64 bytes.
    EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(v.GetBufferPointer()) % 64);
    v.SetDataSize(v.GetMappingSize());
    v.SetColorDescription(COLOR_MATRIX_BT709, COLOR_RANGE_FULL);

    ASSERT_EQ(UMC_OK, v.Reset());
    EXPECT_EQ(0u, v.GetDataSize());
    EXPECT_TRUE(v.IsWritable());
    EXPECT_EQ(RGB24, v.GetColorFormat());

    ASSERT_EQ(UMC_OK, v.Close());
    EXPECT_FALSE(v.IsWritable());
    EXPECT_EQ(NONE, v.GetColorFormat());
    EXPECT_EQ(0u, v.GetMappingSize());
    // BT.601 with limited range is the default that Close restores over the values set above.
    EXPECT_EQ(COLOR_MATRIX_BT601, v.GetColorMatrix());
    EXPECT_EQ(COLOR_RANGE_LIMITED, v.GetColorRange());
}

} // namespace
