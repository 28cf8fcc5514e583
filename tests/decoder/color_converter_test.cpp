// The colour converter without a decoder: which format each subtype gets, how large a sample
// must be, when the decoder writes straight into the sample, and the samples that get no target.
#include "decoder/color_converter.h"

#include <gtest/gtest.h>

#include "exact_sample.h"
#include "video_output_type.h"

namespace {

using decoder_test::ExactSample;
using decoder_test::VideoOutputType;

// The lookup goes by the front of the GUID alone, so a subtype differing only in its tail must
// still be found, while a null out pointer is reported apart from an unknown subtype.
TEST(SubtypeToColorFormatTest, EveryOutputSubtypeHasItsOwnLayout) {
    // {XXXXXXXX-0000-0010-8000-00AA00389B71} with 'NV12' in front, whatever follows.
    GUID nv12Other = MEDIASUBTYPE_NV12;
    // Flipping the last byte leaves Data1, which carries the four characters, as it was.
    nv12Other.Data4[7] ^= 0xFF;
    const struct {
        const GUID* subtype;
        UMC::ColorFormat format;
    } cases[] = {
        {&MEDIASUBTYPE_YV12, UMC::YV12},
        {&MEDIASUBTYPE_YVU9, UMC::YVU9},
        {&MEDIASUBTYPE_YUY2, UMC::YUY2},
        {&MEDIASUBTYPE_YVYU, UMC::YVYU},
        {&MEDIASUBTYPE_UYVY, UMC::UYVY},
        {&MEDIASUBTYPE_RGB24, UMC::RGB24},
        {&MEDIASUBTYPE_RGB32, UMC::RGB32},
        {&MEDIASUBTYPE_RGB565, UMC::RGB565},
        {&MEDIASUBTYPE_RGB555, UMC::RGB555},
        {&MEDIASUBTYPE_NV12, UMC::NV12},
        {&nv12Other, UMC::NV12},
    };
    for (const auto& c : cases) {
        // Starting from NONE, which no row expects, catches a call that answers S_OK without
        // writing the format.
        UMC::ColorFormat format = UMC::NONE;
        EXPECT_EQ(SubtypeToColorFormat(*c.subtype, &format), S_OK);
        EXPECT_EQ(format, c.format);
    }
    // YVYU is not YUY2: its chroma bytes lie the other way round.
    EXPECT_NE(UMC::YVYU, UMC::YUY2);
    // I420 and IYUV carry the same 4:2:0 planes as YV12 with the two chroma planes swapped, and
    // they are refused rather than taken for it.
    for (const GUID* refused : {&MEDIASUBTYPE_I420, &MEDIASUBTYPE_IYUV, &MEDIASUBTYPE_H264,
                                &MEDIASUBTYPE_YUYV, &GUID_NULL}) {
        UMC::ColorFormat format = UMC::NONE;
        EXPECT_EQ(SubtypeToColorFormat(*refused, &format), E_INVALIDARG);
    }
    EXPECT_EQ(SubtypeToColorFormat(MEDIASUBTYPE_YV12, nullptr), E_POINTER);
}

class ColorConverterTest : public ::testing::Test {
protected:
    // The source format has to be known before Setup, which answers E_FAIL without it, so each
    // test starts with the decoder's YV12 in place.
    void SetUp() override { converter.SetSourceFormat(UMC::YV12); }
    CVeltoUMCColorConverter converter;
};

// The smallest sample that takes a picture is exactly the picture's layout: a byte less gets no
// target, so nothing is ever written past the sample's GetSize.
TEST_F(ColorConverterTest, SampleSizeBoundsEveryFormat) {
    // The odd sizes show the rounding. YV12 at 101x61 has 6161 luma bytes and two chroma planes of
    // 51x31, 9323 in all. UYVY at width 721 pads to 722 pixels, 1444 bytes a row. RGB24 at width
    // 722 needs 2166 bytes and pads to 2168, a multiple of four; RGB565 at 721 goes from 1442 to
    // 1444. A negative height adds nothing to the size.
    const struct {
        const GUID* subtype;
        LONG width, height;
        WORD bits;
        size_t bytes;
        bool passThrough;
    } cases[] = {
        {&MEDIASUBTYPE_YV12, 720, 576, 12, 622080, true},
        {&MEDIASUBTYPE_YV12, 101, 61, 12, 6161 + 2 * 51 * 31, true},
        {&MEDIASUBTYPE_NV12, 720, 576, 12, 622080, false},
        {&MEDIASUBTYPE_YVU9, 720, 576, 9, 414720 + 2 * 180 * 144, false},
        {&MEDIASUBTYPE_YUY2, 720, 576, 16, 829440, false},
        {&MEDIASUBTYPE_YVYU, 720, 576, 16, 829440, false},
        {&MEDIASUBTYPE_UYVY, 721, 2, 16, 2 * 1444, false},
        {&MEDIASUBTYPE_RGB32, 720, -576, 32, 1658880, false},
        {&MEDIASUBTYPE_RGB24, 722, -480, 24, 2168 * 480, false},
        {&MEDIASUBTYPE_RGB565, 721, -3, 16, 1444 * 3, false},
        {&MEDIASUBTYPE_RGB555, 720, -576, 16, 829440, false},
    };
    for (const auto& c : cases) {
        const CEMMediaType type = VideoOutputType(*c.subtype, c.width, c.height, c.bits);
        ASSERT_EQ(converter.Setup(&type), S_OK) << c.bytes;
        EXPECT_EQ(converter.IsPassThrough(), c.passThrough);
        EXPECT_EQ(converter.GetDestinationPicture().GetMappingSize(), c.bytes);

        // The heap block really is one byte short as well, so a write of the full picture would
        // leave it. From the second row on, the null pointer checked below also shows that the
        // previous row's sample is no longer referred to.
        auto small = ExactSample::Reporting(c.bytes - 1, static_cast<LONG>(c.bytes - 1));
        EXPECT_EQ(converter.GetTargetPicture(small->get()), nullptr) << c.bytes;
        EXPECT_EQ(converter.GetDestinationPicture().GetBufferPointer(), nullptr);

        auto exact = ExactSample::Reporting(c.bytes, static_cast<LONG>(c.bytes));
        // The same converter accepts the exact sample straight after refusing the small one, so a
        // refusal does not need a new Setup.
        const UMC::VideoData* target = converter.GetTargetPicture(exact->get());
        ASSERT_NE(target, nullptr) << c.bytes;
        EXPECT_EQ(converter.GetDestinationPicture().GetBufferPointer(), exact->data());
        // Pass-through: the decoder writes into the sample; otherwise into the source picture.
        EXPECT_EQ(target == &converter.GetDestinationPicture(), c.passThrough);
        EXPECT_EQ(target->GetColorFormat(), UMC::YV12); // the decoder's own format, always
        EXPECT_TRUE(target->IsWritable());
    }
}

// A sample that reports no buffer size gets no picture, even when it hands out a pointer: what
// lies behind that pointer is unknown.
TEST_F(ColorConverterTest, SamplesWithoutAKnownBufferGetNoTarget) {
    const CEMMediaType type = VideoOutputType(MEDIASUBTYPE_YUY2, 720, 576, 16);
    ASSERT_EQ(converter.Setup(&type), S_OK);
    // The block does hold the full 720 * 576 * 2 = 829440 bytes; only the reported size is zero,
    // so the refusal can come from nothing but GetSize.
    auto noSize = ExactSample::Reporting(829440, 0);
    EXPECT_EQ(converter.GetTargetPicture(noSize->get()), nullptr);

    HRESULT hr = S_OK;
    // The reverse case: the size is sufficient but there is no memory behind it.
    CMediaSample noBuffer(u"no buffer", nullptr, &hr);
    noBuffer.SetPointer(nullptr, 829440);
    EXPECT_EQ(converter.GetTargetPicture(&noBuffer), nullptr);
    EXPECT_EQ(converter.GetTargetPicture(nullptr), nullptr);
    EXPECT_EQ(converter.Convert(nullptr), E_POINTER);
}

TEST_F(ColorConverterTest, SourceRectangleLimitsThePictures) {
    // Of the 720 pixels in a bitmap row only 704 are picture. The visible width follows the
    // rectangle, while the planned width and the pitch of 2880 bytes follow the bitmap, otherwise
    // each row would start 64 bytes too early.
    const CEMMediaType type = VideoOutputType(MEDIASUBTYPE_RGB32, 720, -576, 32, 704, 576);
    ASSERT_EQ(converter.Setup(&type), S_OK);
    const UMC::VideoData& destination = converter.GetDestinationPicture();
    EXPECT_EQ(destination.GetWidth(), 704);
    EXPECT_EQ(destination.GetHeight(), 576);
    EXPECT_EQ(destination.GetPlannedWidth(), 720);
    EXPECT_EQ(destination.GetPlanePitch(0), 720u * 4);
    EXPECT_EQ(converter.GetSourcePicture().GetWidth(), 704);
    EXPECT_EQ(converter.GetSourcePicture().GetPlannedWidth(), 720);

    // A rectangle larger than the bitmap is refused.
    const CEMMediaType tooWide = VideoOutputType(MEDIASUBTYPE_RGB32, 720, -576, 32, 800, 576);
    EXPECT_EQ(converter.Setup(&tooWide), E_INVALIDARG);
}

TEST_F(ColorConverterTest, FailedSetupLeavesNoTarget) {
    const CEMMediaType good = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
    // 38016 is 176 * 144 * 3 / 2, exactly one YV12 picture of the good type.
    auto sample = ExactSample::Reporting(38016, 38016);

    // The copy keeps its subtype and loses only the format block, so E_POINTER answers the missing
    // block.
    CEMMediaType noFormat = good;
    noFormat.ResetFormatBuffer();
    const CEMMediaType unknown = VideoOutputType(MEDIASUBTYPE_I420, 176, 144, 12);
    // At 1048576 x 144 the picture would take 226492416 bytes, which still fits a LONG, so the
    // refusal does not depend on the size overflowing.
    const CEMMediaType huge = VideoOutputType(MEDIASUBTYPE_YV12, 1 << 20, 144, 12);
    const struct {
        const CEMMediaType* type;
        HRESULT hr;
    } cases[] = {{&noFormat, E_POINTER},
                 {&unknown, E_INVALIDARG},
                 {&huge, E_INVALIDARG},
                 {nullptr, E_POINTER}};
    for (const auto& c : cases) {
        // A working setup comes first in each round. Without it the null target after the failure
        // would prove nothing, since it might have been null all along.
        ASSERT_EQ(converter.Setup(&good), S_OK);
        ASSERT_NE(converter.GetTargetPicture(sample->get()), nullptr);
        EXPECT_EQ(converter.Setup(c.type), c.hr);
        EXPECT_EQ(converter.GetTargetPicture(sample->get()), nullptr);
    }

    // Here SetSourceFormat was never called, so even the good type fails.
    CVeltoUMCColorConverter unset;
    EXPECT_EQ(unset.Setup(&good), E_FAIL);
    EXPECT_EQ(unset.GetTargetPicture(sample->get()), nullptr);
}

TEST_F(ColorConverterTest, PlanarSourcesPassThroughOnlyIntoTheirOwnLayout) {
    const struct {
        UMC::ColorFormat source;
        const GUID* subtype;
        bool passThrough;
    } cases[] = {
        {UMC::YV12, &MEDIASUBTYPE_YV12, true},    {UMC::YUV420, &MEDIASUBTYPE_YV12, true},
        {UMC::YUV422, &MEDIASUBTYPE_YV12, false}, {UMC::YV12, &MEDIASUBTYPE_YUY2, false},
        {UMC::YV12, &MEDIASUBTYPE_NV12, false},
    };
    for (const auto& c : cases) {
        // The source format changes on a converter already set up for the previous row; the Setup
        // that follows has to take it up.
        converter.SetSourceFormat(c.source);
        const CEMMediaType type = VideoOutputType(*c.subtype, 176, 144, 12);
        ASSERT_EQ(converter.Setup(&type), S_OK);
        EXPECT_EQ(converter.IsPassThrough(), c.passThrough);
        if (!c.passThrough) {
            EXPECT_EQ(converter.GetSourcePicture().GetColorFormat(), c.source);
        }
    }
}

// Convert on a target the decoder left empty: no bytes, S_FALSE, in both kinds of setup.
TEST_F(ColorConverterTest, EmptyTargetGivesNoData) {
    // One subtype passes through and the other converts. At 16x16 they need 384 and 1024 bytes, so
    // the 1024-byte sample suits both.
    for (const GUID* subtype : {&MEDIASUBTYPE_YV12, &MEDIASUBTYPE_RGB32}) {
        const CEMMediaType type = VideoOutputType(*subtype, 16, -16, 32);
        ASSERT_EQ(converter.Setup(&type), S_OK);
        auto sample = ExactSample::Reporting(1024, 1024);
        // The stale length of 7 makes the zero below meaningful: Convert must have written it.
        sample->sample().SetActualDataLength(7);
        ASSERT_NE(converter.GetTargetPicture(sample->get()), nullptr);
        EXPECT_EQ(converter.Convert(sample->get()), S_FALSE);
        EXPECT_EQ(sample->sample().GetActualDataLength(), 0);
    }
}

} // namespace
