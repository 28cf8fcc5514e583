#include "platform/umc/yuv_to_rgb.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "code_paths.h"
#include "colour_descriptions.h"
#include "platform/ipp/primitive_table.h"
#include "platform/umc/color_space_conversion.h"

namespace {

using namespace UMC;
using umc_test::CodePath;
using umc_test::RunnableCodePaths;
using umc_test::ScopedCodePath;

using Description = umc_test::ColourDescription;
using umc_test::kEveryDescription;

// Sample rows: random, or the extremes that drive every sum to its end (and the saturating
// adds of the vector paths past theirs).
enum class Fill { Random, Zero, Full, Alternating };

void FillRow(std::vector<Ipp8u>& row, Fill fill, std::mt19937& rng) {
    for (size_t i = 0; i < row.size(); ++i) {
        switch (fill) {
        case Fill::Random:
            row[i] = static_cast<Ipp8u>(rng());
            break;
        case Fill::Zero:
            row[i] = 0;
            break;
        case Fill::Full:
            row[i] = 255;
            break;
        case Fill::Alternating:
            row[i] = i % 2 ? 255 : 0;
            break;
        }
    }
}

// The rows of every vector path against the plain ones, byte for byte: every width up to three
// whole steps of the widest path and beyond, a few picture widths, odd starts of every buffer,
// rows of each fill (luma and chroma filled independently), and guard bytes on both sides of
// the output. The sample buffers hold exactly what a row may read, so an over-read shows under
// AddressSanitizer.
TEST(YuvToRgbRows, EveryVectorPathEqualsThePlainOne) {
    std::vector<Ipp32s> widths;
    for (Ipp32s w = 1; w <= 100; ++w)
        widths.push_back(w);
    for (Ipp32s w : {127, 128, 129, 720, 1917, 1918, 1920, 1921})
        widths.push_back(w);
    const Fill fills[] = {Fill::Random, Fill::Zero, Fill::Full, Fill::Alternating};
    constexpr size_t kGuard = 40;
    const YuvToRgbRows& plain = PlainYuvToRgbRows();
    std::mt19937 rng(11);
    int compared = 0;
    for (const CodePath& path : RunnableCodePaths()) {
        const YuvToRgbRows& rows = YuvToRgbRowsFor(path.level);
        if (&rows == &plain)
            continue;
        for (const Description& d : kEveryDescription) {
            const RgbCoefficients k = RgbCoefficientsFor(d.matrix, d.range);
            for (Ipp32s width : widths) {
                const size_t shift = static_cast<size_t>(width) % 4; // odd starts
                std::vector<Ipp8u> y(shift + width), u(shift + (width + 1) / 2),
                    v(shift + (width + 1) / 2);
                FillRow(y, fills[rng() % 4], rng);
                FillRow(u, fills[rng() % 4], rng);
                FillRow(v, fills[rng() % 4], rng);
                for (int bytes : {4, 3}) {
                    SCOPED_TRACE(testing::Message()
                                 << rows.name << " matrix " << d.matrix << " range " << d.range
                                 << " width " << width << " bytes " << bytes);
                    const size_t size = static_cast<size_t>(bytes) * width + 2 * kGuard;
                    std::vector<Ipp8u> fast(size, 0x5A), want(size, 0x5A);
                    const YuvRowToRgb fastRow = bytes == 4 ? rows.bgra : rows.bgr;
                    const YuvRowToRgb plainRow = bytes == 4 ? plain.bgra : plain.bgr;
                    fastRow(y.data() + shift, u.data() + shift, v.data() + shift,
                            fast.data() + kGuard + shift, width, k);
                    plainRow(y.data() + shift, u.data() + shift, v.data() + shift,
                             want.data() + kGuard + shift, width, k);
                    ASSERT_EQ(want, fast);
                    ++compared;
                }
            }
        }
    }
#if defined(__x86_64__)
    EXPECT_GT(compared, 0) << "every 64-bit x86 processor has at least the SSE2 path";
#endif
}

// The rows follow the IPP stand-in's one choice of code path: a processor without AVX2 gets
// the SSE2 rows, one without SSE2 (or before ippStaticInit) the plain ones.
TEST(YuvToRgbRows, FollowTheSelectedCodePath) {
#if defined(__x86_64__) || defined(__i386__)
    const struct {
        KorvanIppPathLevel level;
        const char* rows;
    } table[] = {
        {korvanIppPathPx, "plain"}, {korvanIppPathW7, "sse2"}, {korvanIppPathV8, "sse2"},
        {korvanIppPathP8, "sse2"},  {korvanIppPathE9, "sse2"}, {korvanIppPathL9, "avx2"},
    };
    for (const auto& row : table)
        EXPECT_STREQ(row.rows, YuvToRgbRowsFor(row.level).name) << row.level;

    korvan_ipp::CpuFeatures f;
    const std::pair<const char*, const char*> steps[] = {
        {"", "plain"}, {"sse2", "sse2"}, {"avx", "sse2"}, {"avx2", "avx2"}};
    for (const auto& [feature, rows] : steps) {
        const std::string name = feature;
        f.x86 = true;
        f.sse = f.sse2 = f.sse2 || name == "sse2";
        f.avx = f.avx || name == "avx";
        f.avx2 = f.avx2 || name == "avx2";
        korvan_ipp::SelectPath(f);
        EXPECT_STREQ(rows, SelectedYuvToRgbRows().name) << "with " << KorvanIppCodePath();
    }
    korvan_ipp::SelectPath(korvan_ipp::CpuFeatures{});
#endif
    EXPECT_STREQ("plain", SelectedYuvToRgbRows().name);
}

// Whole pictures of an odd size through the conversion under each code path: every RGB target
// the same bytes as the plain path's, padding included.
TEST(YuvToRgbRows, PicturesAreTheSameOnEveryCodePath) {
    const Ipp32s w = 67, h = 9;
    VideoData yuv;
    ASSERT_EQ(UMC_OK, yuv.Init(w, h, YV12));
    ASSERT_EQ(UMC_OK, yuv.Alloc());
    std::mt19937 rng(5);
    for (size_t i = 0; i < yuv.GetMappingSize(); ++i)
        yuv.GetBufferPointer()[i] = static_cast<Ipp8u>(rng());
    yuv.SetDataSize(yuv.GetMappingSize());
    for (const Description& d : kEveryDescription)
        for (ColorFormat format : {RGB32, RGB24, RGB565, RGB555}) {
            yuv.SetColorDescription(d.matrix, d.range);
            std::vector<Ipp8u> plainPicture;
            for (const CodePath& path : RunnableCodePaths()) {
                SCOPED_TRACE(testing::Message() << path.name << " matrix " << d.matrix << " range "
                                                << d.range << " format " << format);
                ScopedCodePath chosen(path);
                VideoData rgb;
                ASSERT_EQ(UMC_OK, rgb.Init(w, h, format));
                ASSERT_EQ(UMC_OK, rgb.Alloc());
                std::memset(rgb.GetBufferPointer(), 0xA5, rgb.GetMappingSize());
                ColorSpaceConversion csc;
                ASSERT_EQ(UMC_OK, csc.GetFrame(&yuv, &rgb));
                const std::vector<Ipp8u> picture(rgb.GetBufferPointer(),
                                                 rgb.GetBufferPointer() + rgb.GetMappingSize());
                if (plainPicture.empty())
                    plainPicture = picture;
                else
                    ASSERT_EQ(plainPicture, picture);
            }
        }
}

} // namespace
