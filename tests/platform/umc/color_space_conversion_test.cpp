#include "platform/umc/color_space_conversion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_paths.h"
#include "colour_descriptions.h"

namespace {

using namespace UMC;

struct Rgb {
    int r, g, b;
};
struct Yuv {
    int y, u, v;
};

// The ITU-R definitions, in floating point, as the reference.
Yuv ToYuv(Rgb c, ColorMatrix matrix, ColorRange range) {
    // BT.601 weights apply unless one of the next two conditions replaces them. SMPTE 240M has no
    // weights here; ExactRgb has them.
    double kr = 0.299, kb = 0.114;
    if (matrix == COLOR_MATRIX_BT709)
        kr = 0.2126, kb = 0.0722;
    if (matrix == COLOR_MATRIX_BT2020)
        kr = 0.2627, kb = 0.0593;
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    // Green takes the remainder, so the three weights add up to 1 and white gives y = 1.
    const double y = kr * r + (1 - kr - kb) * g + kb * b;
    // The divisors scale both differences to -0.5 to 0.5. Pure red in BT.601 has y = 0.299 and pr
    // = 0.701 / 1.402 = 0.5, which in limited range becomes Y 81, U 90, V 240.
    const double pb = (b - y) / (2 * (1 - kb)), pr = (r - y) / (2 * (1 - kr));
    // Clamping is needed even for valid colours: in full range, pure red's V is 128 + 127.5, which
    // rounds to 256.
    auto clamp = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    if (range == COLOR_RANGE_FULL)
        return {clamp(255 * y), clamp(128 + 255 * pb), clamp(128 + 255 * pr)};
    return {clamp(16 + 219 * y), clamp(128 + 224 * pb), clamp(128 + 224 * pr)};
}

// Colour bars at 100% and 75%, 8 pixels a bar; the bottom half runs in the reverse order so a
// picture written bottom-up shows.
const Rgb kBars[] = {
    {255, 255, 255}, {255, 255, 0}, {0, 255, 255},   {0, 255, 0},   {255, 0, 255}, {255, 0, 0},
    {0, 0, 255},     {0, 0, 0},     {191, 191, 191}, {191, 191, 0}, {0, 191, 191}, {0, 191, 0},
    {191, 0, 191},   {191, 0, 0},   {0, 0, 191},     {16, 16, 16},
};
// Bars of even width, with the order reversing at the even row 8, keep each 2 x 2 chroma block
// inside one bar. Sharing chroma among four pixels therefore loses nothing, and the expected
// values need no averaging.
constexpr Ipp32s kBarWidth = 8;
constexpr Ipp32s kBarsWidth = 16 * kBarWidth;
constexpr Ipp32s kBarsHeight = 16;

Rgb BarAt(Ipp32s x, Ipp32s y) {
    // Row 0 starts with bar 0, white, while row 8 starts with bar 15, the dark grey. x must stay
    // below 128 to remain inside the table.
    const Ipp32s bar = x / kBarWidth;
    return kBars[y < kBarsHeight / 2 ? bar : 15 - bar];
}

// Returns void because the ASSERT macros require it; a failure leaves this helper but does not by
// itself end the calling test. The data size isn't set here, so the picture counts as empty until
// someone fills it.
void MakePicture(VideoData* v, Ipp32s w, Ipp32s h, ColorFormat f) {
    ASSERT_EQ(UMC_OK, v->Init(w, h, f));
    ASSERT_EQ(UMC_OK, v->Alloc());
}

// A YV12 picture of the bars in the given colour description.
void MakeBars(VideoData* v, ColorMatrix matrix, ColorRange range) {
    MakePicture(v, kBarsWidth, kBarsHeight, YV12);
    for (Ipp32s y = 0; y < kBarsHeight; ++y)
        for (Ipp32s x = 0; x < kBarsWidth; ++x) {
            const Yuv c = ToYuv(BarAt(x, y), matrix, range);
            v->GetPlanePointer(0)[y * v->GetPlanePitch(0) + x] = static_cast<Ipp8u>(c.y);
            // One chroma sample is written per 2 x 2 block, from its top left pixel. YV12 stores V
            // in plane 1 and U in plane 2.
            if (x % 2 == 0 && y % 2 == 0) {
                const size_t at = (y / 2) * v->GetPlanePitch(1) + x / 2;
                v->GetPlanePointer(1)[at] = static_cast<Ipp8u>(c.v);
                v->GetPlanePointer(2)[at] = static_cast<Ipp8u>(c.u);
            }
        }
    // The converter takes its matrix and range from the picture, so they must agree with those
    // used to compute the samples.
    v->SetColorDescription(matrix, range);
    v->SetDataSize(v->GetMappingSize());
}

// Fills the entire mapping, any row padding included, and marks it as filled. The same seed gives
// the same picture.
void FillRandom(VideoData* v, unsigned seed) {
    std::mt19937 rng(seed);
    Ipp8u* p = v->GetBufferPointer();
    for (size_t i = 0; i < v->GetMappingSize(); ++i)
        p[i] = static_cast<Ipp8u>(rng());
    v->SetDataSize(v->GetMappingSize());
}

// A new converter for each call, so no state passes from one conversion to the next.
Status Convert(VideoData& src, VideoData& dst) {
    ColorSpaceConversion csc;
    return csc.GetFrame(&src, &dst);
}

// Bytes of an RGB pixel in memory order B, G, R.
Rgb RgbAt(const VideoData& v, Ipp32s x, Ipp32s y, Ipp32s bytes) {
    const Ipp8u* p = v.GetPlanePointer(0) + y * v.GetPlanePitch(0) + x * bytes;
    return {p[2], p[1], p[0]};
}

struct RgbCase {
    ColorFormat format;
    Ipp32s bytes;
};

TEST(UmcColorSpaceConversion, RgbOfColourBarsIsWithinTwoOfTheDefinedValues) {
    struct Description {
        ColorMatrix matrix;
        ColorRange range;
    } const descriptions[] = {
        {COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED},  {COLOR_MATRIX_BT709, COLOR_RANGE_LIMITED},
        {COLOR_MATRIX_BT601, COLOR_RANGE_FULL},     {COLOR_MATRIX_BT709, COLOR_RANGE_FULL},
        {COLOR_MATRIX_BT2020, COLOR_RANGE_LIMITED},
    };
    const RgbCase formats[] = {{RGB32, 4}, {RGB24, 3}};
    for (const Description& d : descriptions)
        for (const RgbCase& f : formats) {
            SCOPED_TRACE(testing::Message() << "matrix " << d.matrix << " range " << d.range
                                            << " format " << f.format);
            VideoData bars, rgb;
            MakeBars(&bars, d.matrix, d.range);
            MakePicture(&rgb, kBarsWidth, kBarsHeight, f.format);
            ASSERT_EQ(UMC_OK, Convert(bars, rgb));
            // Setting the target's data size is the converter's job, and it must cover the whole
            // picture.
            EXPECT_EQ(rgb.GetMappingSize(), rgb.GetDataSize());
            int worst = 0;
            for (Ipp32s y = 0; y < kBarsHeight; ++y)
                for (Ipp32s x = 0; x < kBarsWidth; ++x) {
                    const Rgb want = BarAt(x, y), got = RgbAt(rgb, x, y, f.bytes);
                    worst = std::max({worst, std::abs(want.r - got.r), std::abs(want.g - got.g),
                                      std::abs(want.b - got.b)});
                }
            // The input is already rounded to whole YUV levels. In limited BT.601 half a level of
            // U moves blue by about 1.0 and half a level of Y by about 0.6, so an exact match
            // can't be expected.
            EXPECT_LE(worst, 2);
        }
}

TEST(UmcColorSpaceConversion, RgbRowsAreTopDownAndDwordAligned) {
    // An odd width leaves padding at the end of every RGB24 row.
    VideoData src, rgb;
    MakePicture(&src, 101, 4, YV12);
    // The fills take the planes to have no row padding: 101 bytes for a luma row and (101 + 1) / 2
    // = 51 for a chroma row. Chroma 128 is neutral, so luma 235 must come out white and 16 black.
    std::fill_n(src.GetPlanePointer(0), 101 * 2, 235); // top two rows white
    std::fill_n(src.GetPlanePointer(0) + 101 * 2, 101 * 2, 16);
    std::fill_n(src.GetPlanePointer(1), 51 * 2, 128);
    std::fill_n(src.GetPlanePointer(2), 51 * 2, 128);
    src.SetDataSize(src.GetMappingSize());
    MakePicture(&rgb, 101, 4, RGB24);
    // 101 pixels of 3 bytes are 303, rounded up to a multiple of 4.
    ASSERT_EQ(304u, rgb.GetPlanePitch(0));
    ASSERT_EQ(UMC_OK, Convert(src, rgb));
    // The first and last columns are enough to show rows that are upside down, shifted by a wrong
    // pitch or cut short. The channels take turns, since white and black have equal ones.
    for (Ipp32s x : {0, 100}) {
        EXPECT_GE(RgbAt(rgb, x, 0, 3).g, 253);
        EXPECT_GE(RgbAt(rgb, x, 1, 3).r, 253);
        EXPECT_LE(RgbAt(rgb, x, 2, 3).b, 2);
        EXPECT_LE(RgbAt(rgb, x, 3, 3).g, 2);
    }
}

TEST(UmcColorSpaceConversion, PackedAndSemiPlanarYuvKeepTheValues) {
    VideoData bars;
    MakeBars(&bars, COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED);
    // Byte order of each packed format over a pixel pair: which of Y0 U Y1 V sits where.
    struct {
        ColorFormat format;
        // Offsets within the four bytes of a pixel pair; in YVYU, for example, V is byte 1 and U
        // is byte 3.
        int y0, u, y1, v;
    } const packed[] = {{YUY2, 0, 1, 2, 3}, {UYVY, 1, 0, 3, 2}, {YVYU, 0, 3, 2, 1}};
    for (const auto& f : packed) {
        SCOPED_TRACE(f.format);
        VideoData out;
        MakePicture(&out, kBarsWidth, kBarsHeight, f.format);
        ASSERT_EQ(UMC_OK, Convert(bars, out));
        for (Ipp32s y = 0; y < kBarsHeight; ++y)
            for (Ipp32s x = 0; x < kBarsWidth; x += 2) {
                // Both pixels of a pair lie in the same bar, so one expected value serves for Y0
                // and Y1. Packing only moves and repeats samples, hence the exact comparison.
                const Yuv want = ToYuv(BarAt(x, y), COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED);
                const Ipp8u* p = out.GetPlanePointer(0) + y * out.GetPlanePitch(0) + x * 2;
                ASSERT_EQ(want.y, p[f.y0]);
                ASSERT_EQ(want.y, p[f.y1]);
                ASSERT_EQ(want.u, p[f.u]);
                ASSERT_EQ(want.v, p[f.v]);
            }
    }
    VideoData nv12;
    MakePicture(&nv12, kBarsWidth, kBarsHeight, NV12);
    ASSERT_EQ(UMC_OK, Convert(bars, nv12));
    for (Ipp32s y = 0; y < kBarsHeight; y += 2)
        for (Ipp32s x = 0; x < kBarsWidth; x += 2) {
            const Yuv want = ToYuv(BarAt(x, y), COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED);
            // U and V alternate, so an even pixel column is also the byte offset of its pair: x =
            // 6 is chroma column 3, which starts at byte 6.
            const Ipp8u* uv = nv12.GetPlanePointer(1) + (y / 2) * nv12.GetPlanePitch(1) + x;
            ASSERT_EQ(want.u, uv[0]);
            ASSERT_EQ(want.v, uv[1]);
        }
}

TEST(UmcColorSpaceConversion, SixteenBitRgbIsTheBarsAtItsPrecision) {
    VideoData bars;
    MakeBars(&bars, COLOR_MATRIX_BT601, COLOR_RANGE_LIMITED);
    struct {
        ColorFormat format;
        // Positions of red and green in the 16-bit pixel. Blue sits in the lowest five bits in
        // both formats; only green changes its width.
        int rShift, gShift, gBits;
    } const formats[] = {{RGB565, 11, 5, 6}, {RGB555, 10, 5, 5}};
    for (const auto& f : formats) {
        SCOPED_TRACE(f.format);
        VideoData out;
        MakePicture(&out, kBarsWidth, kBarsHeight, f.format);
        ASSERT_EQ(UMC_OK, Convert(bars, out));
        for (Ipp32s y = 0; y < kBarsHeight; ++y)
            for (Ipp32s x = 0; x < kBarsWidth; ++x) {
                const Ipp8u* p = out.GetPlanePointer(0) + y * out.GetPlanePitch(0) + x * 2;
                // The pixel is assembled low byte first, so the result doesn't depend on the
                // machine's byte order.
                const int px = p[0] | p[1] << 8;
                const Rgb want = BarAt(x, y);
                // Gives 63 for RGB565 and 31 for RGB555, serving both as the scale and as the
                // mask.
                const int gMax = (1 << f.gBits) - 1;
                // A tolerance of one step accepts rounding as well as truncation: blue 191 scales
                // to 23.2, so 23 and 24 both pass.
                EXPECT_NEAR(want.b * 31 / 255.0, px & 31, 1.0);
                EXPECT_NEAR(want.g * gMax / 255.0, px >> f.gShift & gMax, 1.0);
                EXPECT_NEAR(want.r * 31 / 255.0, px >> f.rShift & 31, 1.0);
            }
    }
}

TEST(UmcColorSpaceConversion, YV12IntoYV12IsAnExactCopyOfTheImage) {
    // Random planes make any exchange of U and V, or any resampling, show; the target is wider
    // and taller than the image, and nothing outside the image may be touched.
    VideoData src, dst;
    MakePicture(&src, 101, 61, YV12);
    FillRandom(&src, 1);
    MakePicture(&dst, 108, 64, YV12);
    std::fill_n(dst.GetBufferPointer(), dst.GetMappingSize(), 0xA5);
    ASSERT_EQ(UMC_OK, dst.LimitImageSize(101, 61));
    src.SetTime(1.25);
    src.SetFrameType(B_PICTURE);
    src.SetPreroll(true);
    ASSERT_EQ(UMC_OK, Convert(src, dst));

    const Ipp32s rows[3] = {61, 31, 31}, cols[3] = {101, 51, 51};
    const Ipp32s plannedRows[3] = {64, 32, 32};
    for (Ipp32s i = 0; i < 3; ++i)
        for (Ipp32s r = 0; r < plannedRows[i]; ++r)
            for (Ipp32s c = 0; c < static_cast<Ipp32s>(dst.GetPlanePitch(i)); ++c) {
                const Ipp8u got = dst.GetPlanePointer(i)[r * dst.GetPlanePitch(i) + c];
                if (r < rows[i] && c < cols[i])
                    ASSERT_EQ(src.GetPlanePointer(i)[r * src.GetPlanePitch(i) + c], got)
                        << "plane " << i << " at " << c << "," << r;
                else
                    ASSERT_EQ(0xA5, got) << "plane " << i << " outside at " << c << "," << r;
            }
    EXPECT_EQ(1.25, dst.GetTime());
    EXPECT_EQ(B_PICTURE, dst.GetFrameType());
    EXPECT_TRUE(dst.IsPreroll());
    EXPECT_EQ(dst.GetMappingSize(), dst.GetDataSize());
}

TEST(UmcColorSpaceConversion, PlanarSourcesArriveInYV12) {
    // I420 differs from YV12 only in the order of its chroma planes.
    VideoData i420, yv12;
    MakePicture(&i420, 100, 60, YUV420);
    FillRandom(&i420, 2);
    MakePicture(&yv12, 100, 60, YV12);
    ASSERT_EQ(UMC_OK, Convert(i420, yv12));
    // 6000 is 100 x 60 luma and 1500 is 50 x 30 chroma. Comparing each plane as one run relies on
    // rows without padding.
    EXPECT_TRUE(std::equal(i420.GetPlanePointer(0), i420.GetPlanePointer(0) + 6000,
                           yv12.GetPlanePointer(0)));
    EXPECT_TRUE(std::equal(i420.GetPlanePointer(1), i420.GetPlanePointer(1) + 1500,
                           yv12.GetPlanePointer(2)));
    EXPECT_TRUE(std::equal(i420.GetPlanePointer(2), i420.GetPlanePointer(2) + 1500,
                           yv12.GetPlanePointer(1)));

    // 4:2:2 and 4:1:1 chroma is averaged down to 4:2:0.
    for (ColorFormat f : {YUV422, YUV411}) {
        SCOPED_TRACE(f);
        VideoData src;
        MakePicture(&src, 101, 61, f);
        FillRandom(&src, 3);
        VideoData out;
        MakePicture(&out, 101, 61, YV12);
        ASSERT_EQ(UMC_OK, Convert(src, out));
        const size_t sp = src.GetPlanePitch(1), op = out.GetPlanePitch(1);
        for (Ipp32s y = 0; y < 31; ++y)
            for (Ipp32s x = 0; x < 51; ++x) {
                // 4:2:2 already has the target's horizontal chroma resolution. A 4:1:1 sample
                // serves two target columns, so column 50 reads sample 25, the last of 26.
                const Ipp32s sx = f == YUV422 ? x : x / 2;
                // With 61 rows the last chroma row has no partner: y = 30 would need row 61, so
                // row 60 is averaged with itself.
                const Ipp32s y1 = std::min(2 * y + 1, 60);
                for (Ipp32s plane : {1, 2}) {
                    const Ipp8u* s = src.GetPlanePointer(plane);
                    // Adding 1 rounds halves up, so 10 and 11 give 11. The comparison is exact, so
                    // a converter that truncates would fail.
                    const int want = (s[2 * y * sp + sx] + s[y1 * sp + sx] + 1) / 2;
                    // YV12 keeps V in plane 1 and U in plane 2.
                    const Ipp8u got = out.GetPlanePointer(3 - plane)[y * op + x];
                    ASSERT_EQ(want, got) << x << "," << y;
                }
            }
        EXPECT_TRUE(std::equal(src.GetPlanePointer(0), src.GetPlanePointer(0) + 101 * 61,
                               out.GetPlanePointer(0)));
    }
}

TEST(UmcColorSpaceConversion, QuarterChromaTargetsAverageTheSamplesTheyCover) {
    VideoData src;
    MakePicture(&src, 101, 61, YV12);
    FillRandom(&src, 4);
    const Ipp8u* su = src.GetPlanePointer(2);
    const Ipp8u* sv = src.GetPlanePointer(1);
    const size_t sp = src.GetPlanePitch(1);
    // Repeats the last chroma column and row beyond the edge, which is how blocks at the border of
    // an odd-sized picture are completed.
    auto at = [&](const Ipp8u* p, Ipp32s x, Ipp32s y) {
        return p[std::min(y, 30) * sp + std::min(x, 50)];
    };

    VideoData yvu9;
    MakePicture(&yvu9, 101, 61, YVU9);
    ASSERT_EQ(UMC_OK, Convert(src, yvu9));
    // A quarter of 61 x 101, rounded up, is 16 rows by 26 columns. At x = 25 the second column
    // would be 51 and is held at 50; at y = 15 the second row would be 31 and is held at 30.
    for (Ipp32s y = 0; y < 16; ++y)
        for (Ipp32s x = 0; x < 26; ++x)
            for (auto [s, plane] : {std::pair{sv, 1}, std::pair{su, 2}}) {
                // Adding 2 before dividing by 4 rounds to nearest with halves up: 1, 1, 2, 2 sum
                // to 6 and give 2.
                const int want = (at(s, 2 * x, 2 * y) + at(s, 2 * x + 1, 2 * y) +
                                  at(s, 2 * x, 2 * y + 1) + at(s, 2 * x + 1, 2 * y + 1) + 2) /
                                 4;
                ASSERT_EQ(want, yvu9.GetPlanePointer(plane)[y * yvu9.GetPlanePitch(1) + x]);
            }

    VideoData i411;
    MakePicture(&i411, 101, 61, YUV411);
    ASSERT_EQ(UMC_OK, Convert(src, i411));
    for (Ipp32s y = 0; y < 61; ++y)
        for (Ipp32s x = 0; x < 26; ++x)
            for (auto [s, plane] : {std::pair{su, 1}, std::pair{sv, 2}}) {
                // 4:1:1 has chroma on every line, so each source row is used for two lines through
                // y / 2, and averaging happens only sideways. The planes are U then V here, the
                // reverse of YVU9 above.
                const int want = (at(s, 2 * x, y / 2) + at(s, 2 * x + 1, y / 2) + 1) / 2;
                ASSERT_EQ(want, i411.GetPlanePointer(plane)[y * i411.GetPlanePitch(1) + x]);
            }
}

using Description = umc_test::ColourDescription;
using umc_test::kEveryDescription;

// The matrix's equations in floating point, rounded and clamped: the exact value.
Rgb ExactRgb(int y, int u, int v, ColorMatrix matrix, ColorRange range) {
    double kr = 0.299, kb = 0.114;
    if (matrix == COLOR_MATRIX_BT709)
        kr = 0.2126, kb = 0.0722;
    if (matrix == COLOR_MATRIX_BT2020)
        kr = 0.2627, kb = 0.0593;
    if (matrix == COLOR_MATRIX_SMPTE240M)
        kr = 0.212, kb = 0.087;
    const bool full = range == COLOR_RANGE_FULL;
    // Limited luma is stretched so that 16 becomes 0 and 235 becomes 255. Values outside go below
    // 0 or above 255 and stay that way until the final clamp.
    const double luma = full ? y : (y - 16) * 255.0 / 219.0;
    const double cb = full ? u - 128 : (u - 128) * 255.0 / 224.0;
    const double cr = full ? v - 128 : (v - 128) * 255.0 / 224.0;
    const double r = luma + 2 * (1 - kr) * cr;
    const double b = luma + 2 * (1 - kb) * cb;
    // Green is solved from the luma equation with red and blue still unclamped; clamping them
    // earlier would shift it. Limited BT.601 (81, 90, 240) gives about 254.4, -0.5 and -1.0, so
    // the result is (254, 0, 0).
    const double g = (luma - kr * r - kb * b) / (1 - kr - kb);
    auto level = [](double x) { return std::clamp(static_cast<int>(std::lround(x)), 0, 255); };
    return {level(r), level(g), level(b)};
}

// (U, V) pairs to try: those at and around the edges of the nominal range with each other, and
// a grid over the whole square.
std::vector<std::pair<int, int>> ChromaPairs() {
    // 13 values give 169 pairs, and the 15 x 15 grid below adds 225, so there are 394. The pair
    // (127, 241) occurs in both sets, which merely tests it twice.
    const int edges[] = {0, 1, 15, 16, 17, 127, 128, 129, 239, 240, 241, 254, 255};
    std::vector<std::pair<int, int>> pairs;
    for (int u : edges)
        for (int v : edges)
            pairs.emplace_back(u, v);
    for (int u = 8; u < 256; u += 17)
        for (int v = 3; v < 256; v += 17)
            pairs.emplace_back(u, v);
    return pairs;
}

class UmcColorSpaceConversionOnCodePath : public testing::TestWithParam<umc_test::CodePath> {};

// Every luma value against the chroma pairs, each a 2 x 2 block of one YV12 picture, through
// RGB32 and RGB24, on each code path the processor can run.
TEST_P(UmcColorSpaceConversionOnCodePath, RgbIsWithinThreeLevelsOfTheEquationsForEveryValue) {
    const umc_test::ScopedCodePath chosen(GetParam());
    const std::vector<std::pair<int, int>> chroma = ChromaPairs();
    const Ipp32s w = 2 * 256, h = 2 * static_cast<Ipp32s>(chroma.size());
    for (const Description& d : kEveryDescription) {
        VideoData yuv;
        MakePicture(&yuv, w, h, YV12);
        for (Ipp32s row = 0; row < h; ++row)
            for (Ipp32s x = 0; x < w; ++x)
                yuv.GetPlanePointer(0)[row * yuv.GetPlanePitch(0) + x] = static_cast<Ipp8u>(x / 2);
        for (size_t i = 0; i < chroma.size(); ++i)
            for (Ipp32s x = 0; x < w / 2; ++x) {
                const size_t at = i * yuv.GetPlanePitch(1) + x;
                yuv.GetPlanePointer(2)[at] = static_cast<Ipp8u>(chroma[i].first);  // U
                yuv.GetPlanePointer(1)[at] = static_cast<Ipp8u>(chroma[i].second); // V
            }
        yuv.SetColorDescription(d.matrix, d.range);
        yuv.SetDataSize(yuv.GetMappingSize());
        for (const RgbCase& f : {RgbCase{RGB32, 4}, RgbCase{RGB24, 3}}) {
            SCOPED_TRACE(testing::Message() << "matrix " << d.matrix << " range " << d.range
                                            << " format " << f.format);
            VideoData rgb;
            MakePicture(&rgb, w, h, f.format);
            ASSERT_EQ(UMC_OK, Convert(yuv, rgb));
            int worst = 0;
            for (Ipp32s row = 0; row < h; row += 2)
                for (Ipp32s x = 0; x < w; x += 2) {
                    const auto [u, v] = chroma[static_cast<size_t>(row / 2)];
                    const Rgb want = ExactRgb(x / 2, u, v, d.matrix, d.range);
                    const Rgb got = RgbAt(rgb, x, row, f.bytes);
                    const int off = std::max({std::abs(want.r - got.r), std::abs(want.g - got.g),
                                              std::abs(want.b - got.b)});
                    ASSERT_LE(off, 3) << "Y " << x / 2 << " U " << u << " V " << v;
                    worst = std::max(worst, off);
                }
            // The equations' own path is exact within a level.
            if (d.range == COLOR_RANGE_LIMITED ? d.matrix != COLOR_MATRIX_BT601
                                               : d.matrix == COLOR_MATRIX_SMPTE240M) {
                EXPECT_LE(worst, 1);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPath, UmcColorSpaceConversionOnCodePath,
                         testing::ValuesIn(umc_test::RunnableCodePaths()),
                         [](const testing::TestParamInfo<umc_test::CodePath>& info) {
                             return std::string(info.param.name);
                         });

// Limited-range super-white keeps its meaning: it is whiter than white, not a shade off it.
TEST(UmcColorSpaceConversion, SuperWhiteAndSuperBlackOfLimitedRange) {
    for (const Description& d : kEveryDescription) {
        if (d.range != COLOR_RANGE_LIMITED)
            continue;
        SCOPED_TRACE(d.matrix);
        VideoData yuv, rgb;
        MakePicture(&yuv, 4, 2, YV12);
        // Luma 252 stretches to about 275 and luma 5 to about -13, both outside what a byte can
        // hold, so the results must be clamped and not wrap.
        const Ipp8u luma[4] = {252, 252, 5, 5};
        for (Ipp32s row = 0; row < 2; ++row)
            std::copy(luma, luma + 4, yuv.GetPlanePointer(0) + row * yuv.GetPlanePitch(0));
        // The bright pair gets a slight tint: U 125 takes about 6 off blue in BT.601, leaving
        // roughly 269, still above 255. The dark pair has neutral chroma.
        const Ipp8u v[2] = {130, 128}, u[2] = {125, 128};
        std::copy(v, v + 2, yuv.GetPlanePointer(1));
        std::copy(u, u + 2, yuv.GetPlanePointer(2));
        yuv.SetColorDescription(d.matrix, d.range);
        yuv.SetDataSize(yuv.GetMappingSize());
        MakePicture(&rgb, 4, 2, RGB32);
        ASSERT_EQ(UMC_OK, Convert(yuv, rgb));
        const Rgb white = RgbAt(rgb, 0, 0, 4), black = RgbAt(rgb, 3, 1, 4);
        // No channel can exceed 255, so this sum is reached only when all three are at the top.
        EXPECT_EQ(white.r + white.g + white.b, 3 * 255);
        EXPECT_EQ(black.r + black.g + black.b, 0);
    }
}

TEST(UmcColorSpaceConversion, RefusesWhatItCannotConvert) {
    VideoData yv12, rgb, small, empty, unplanned;
    MakePicture(&yv12, 64, 32, YV12);
    FillRandom(&yv12, 5);
    MakePicture(&rgb, 64, 32, RGB32);
    MakePicture(&small, 32, 32, RGB32);
    // Allocated but never filled, so its data size stays unset, while `unplanned` above isn't even
    // initialised.
    MakePicture(&empty, 64, 32, YV12);
    MediaData notAPicture;

    ColorSpaceConversion csc;
    EXPECT_EQ(UMC_ERR_NULL_PTR, csc.GetFrame(nullptr, &rgb));
    // A plain MediaData is not a picture, and it is answered with the same code as a missing
    // pointer.
    EXPECT_EQ(UMC_ERR_NULL_PTR, csc.GetFrame(&yv12, &notAPicture));
    EXPECT_EQ(UMC_ERR_NOT_ENOUGH_DATA, csc.GetFrame(&empty, &rgb));
    EXPECT_EQ(UMC_ERR_NOT_INITIALIZED, csc.GetFrame(&yv12, &unplanned));
    EXPECT_EQ(UMC_ERR_INVALID_PARAMS, csc.GetFrame(&yv12, &small));
    // The source is filled first, so the refusal that follows concerns the formats and not missing
    // data.
    FillRandom(&rgb, 6);
    EXPECT_EQ(UMC_ERR_UNSUPPORTED, csc.GetFrame(&rgb, &yv12));
    // A picture of the target's own format is copied whatever the format.
    VideoData rgb2;
    MakePicture(&rgb2, 64, 32, RGB32);
    // The same converter has refused six calls by now and must still work.
    ASSERT_EQ(UMC_OK, csc.GetFrame(&rgb, &rgb2));
    EXPECT_TRUE(std::equal(rgb.GetBufferPointer(), rgb.GetBufferPointer() + rgb.GetMappingSize(),
                           rgb2.GetBufferPointer()));
    EXPECT_STREQ("ColorSpaceConversion", csc.GetClassName());
}

} // namespace
