// The picture unit with the real kit decoder: fixtures decoded into output samples of every
// format, as the codec does it, against the kit decoding the same fixture straight into pictures
// of that format.
#include "decoder/post_processing.h"

#include <gtest/gtest.h>

#include "exact_sample.h"
#include "h264_test_streams.h"
#include "video_output_type.h"

namespace {

using decoder_test::Bytes;
using decoder_test::ExactSample;
using decoder_test::VideoOutputType;

// subtype and bits build the media type offered to the unit, while format drives the reference
// decode. Both must describe the same byte layout, because the tests compare the results byte for
// byte.
struct OutputFormat {
    const char* name;
    const GUID* subtype;
    UMC::ColorFormat format;
    // Average over all planes: 4:2:0 has 8 luma bits plus two chroma planes at a quarter of the
    // samples, 8 + 2 + 2 = 12. YVU9 has them at a sixteenth, 8 + 0.5 + 0.5 = 9.
    WORD bits;
};

// Tests below pick rows by position (0 YV12, 3 YUY2, 4 YVYU, 6 RGB32), so new rows belong at the
// end.
const OutputFormat kFormats[] = {
    {"YV12", &MEDIASUBTYPE_YV12, UMC::YV12, 12},
    {"NV12", &MEDIASUBTYPE_NV12, UMC::NV12, 12},
    {"YVU9", &MEDIASUBTYPE_YVU9, UMC::YVU9, 9},
    {"YUY2", &MEDIASUBTYPE_YUY2, UMC::YUY2, 16},
    {"YVYU", &MEDIASUBTYPE_YVYU, UMC::YVYU, 16},
    {"UYVY", &MEDIASUBTYPE_UYVY, UMC::UYVY, 16},
    {"RGB32", &MEDIASUBTYPE_RGB32, UMC::RGB32, 32},
    {"RGB24", &MEDIASUBTYPE_RGB24, UMC::RGB24, 24},
    {"RGB565", &MEDIASUBTYPE_RGB565, UMC::RGB565, 16},
    {"RGB555", &MEDIASUBTYPE_RGB555, UMC::RGB555, 16},
};

bool IsRgb(UMC::ColorFormat f) {
    return f == UMC::RGB32 || f == UMC::RGB24 || f == UMC::RGB565 || f == UMC::RGB555;
}

struct Fixture {
    const char* name;
    Ipp32s width, height;
};
// 176x144 is 11 by 9 whole macroblocks of 16. 100 and 60 are not multiples of 16, so that stream
// codes a larger picture than it shows and the cropping is compared too.
const Fixture kFixtures[] = {{"high_qcif.264", 176, 144}, {"small_100x60.264", 100, 60}};

// Pieces are cut without regard to NAL unit borders, so a picture may need several calls and
// NOT_ENOUGH_DATA is an ordinary answer.
constexpr size_t kChunk = 4096;

// Both decoding paths start their decoder here, so that their results can differ only through the
// target they decode into.
bool InitDecoder(UMC::H264VideoDecoder& decoder, Ipp32s width, Ipp32s height) {
    UMC::H264VideoDecoderParams params;
    params.numThreads = 2;
    params.info.streamType = UMC::H264_VIDEO;
    params.info.width = width;
    params.info.height = height;
    return decoder.Init(&params) == UMC::UMC_OK;
}

// The kit's own pictures of the stream, written straight in format.
std::vector<Bytes> DecodeStraight(const Bytes& stream, Ipp32s width, Ipp32s height,
                                  UMC::ColorFormat format) {
    std::vector<Bytes> pictures;
    UMC::H264VideoDecoder decoder;
    // EXPECT rather than ASSERT, because gtest's fatal assertions need a function returning void.
    // After a failure here the function still runs on.
    EXPECT_TRUE(InitDecoder(decoder, width, height));
    UMC::VideoData picture;
    EXPECT_EQ(picture.Init(width, height, format), UMC::UMC_OK);
    EXPECT_EQ(picture.Alloc(), UMC::UMC_OK);
    // One picture is the target of every call, so its bytes have to be copied out before the next
    // call overwrites them.
    auto take = [&] {
        pictures.emplace_back(picture.GetBufferPointer(),
                              picture.GetBufferPointer() + picture.GetDataSize());
    };
    // The decoder works on pointers into this private copy, so the caller's stream is unchanged
    // for the next decode.
    Bytes copy = stream;
    for (size_t at = 0; at < copy.size(); at += kChunk) {
        UMC::MediaData input;
        // The last piece is cut to what is left: 10000 bytes go in as 4096, 4096 and 1808.
        input.SetBufferPointer(copy.data() + at, std::min(kChunk, copy.size() - at));
        input.SetDataSize(input.GetBufferSize());
        // One piece may hold several pictures or none, so the decoder is called until it has
        // consumed the piece, not once per piece.
        while (input.GetDataSize() > 0)
            if (decoder.GetFrame(&input, &picture) == UMC::UMC_OK)
                take();
    }
    // NULL input asks for the pictures the decoder still holds back. Without this loop the last
    // ones in output order would be lost.
    while (decoder.GetFrame(nullptr, &picture) == UMC::UMC_OK)
        take();
    return pictures;
}

struct UnitRun {
    std::vector<Bytes> delivered;
    std::vector<size_t> dropped; // indices, in output order, of the pictures not delivered
    bool intoSample = false;     // every delivered picture was decoded into the sample itself
    // Cleared when the unit gives no target, the decoder answers with an unexpected status, or the
    // conversion does not return S_OK. Decoding then stops, keeping the pictures delivered so far.
    bool ok = true;
};

// Decodes as the codec does: before every decoder call a target, the unit's picture for the
// output sample or, for a picture to drop (every dropEvery-th), the own picture; a picture that
// came out into a sample is converted into it.
UnitRun DecodeThroughUnit(CVeltoUMCPostProcessing& unit, const Bytes& stream, Ipp32s width,
                          Ipp32s height, size_t sampleSize, size_t dropEvery) {
    UnitRun run;
    // Starts true because each delivered picture is ANDed in. It therefore stays true when nothing
    // was delivered, so check the picture count as well.
    run.intoSample = true;
    UMC::H264VideoDecoder decoder;
    if (!InitDecoder(decoder, width, height))
        return {{}, {}, false, false};
    auto sample = ExactSample::Reporting(sampleSize, static_cast<LONG>(sampleSize));
    // Counts pictures that came out, dropped ones included. A call without a picture leaves it
    // alone, so the next call makes the same drop decision again.
    size_t pictures = 0;
    // One decoder call; false when the decoder answered anything but a picture.
    auto call = [&](UMC::MediaData* input) {
        // With dropEvery 3 the pictures 2, 5, 8 and so on are dropped, as 2 + 1 is the first
        // multiple of 3. Zero means no drops and must be tested first, or the remainder would
        // divide by zero.
        const bool drop = dropEvery && (pictures + 1) % dropEvery == 0;
        UMC::VideoData* target = unit.GetOwnPicture();
        if (drop)
            target->Reset();
        else
            target = unit.GetOutputFrame(sample->get());
        // The unit refuses a sample that is too small for the picture. Stop before the decoder is
        // called with a NULL target.
        if (!target) {
            run.ok = false;
            return false;
        }
        const UMC::Status s = decoder.GetFrame(input, target);
        if (s != UMC::UMC_OK) {
            // Running out of data is fine at any time, the end of the stream only while draining.
            // The &= keeps an earlier failure from being overwritten.
            run.ok &=
                s == UMC::UMC_ERR_NOT_ENOUGH_DATA || (!input && s == UMC::UMC_ERR_END_OF_STREAM);
            return false;
        }
        if (drop) {
            run.dropped.push_back(pictures++);
            return true;
        }
        // The addresses match only if the decoder wrote straight into the sample's memory. A
        // single picture decoded elsewhere clears the flag for the whole run.
        run.intoSample &= target->GetBufferPointer() == sample->data();
        run.ok &= unit.ConvertIntoSample(sample->get()) == S_OK;
        // The same sample receives the next picture, so what it holds now is saved here.
        run.delivered.push_back(sample->Contents());
        ++pictures;
        return true;
    };
    Bytes copy = stream;
    for (size_t at = 0; at < copy.size() && run.ok; at += kChunk) {
        UMC::MediaData input;
        input.SetBufferPointer(copy.data() + at, std::min(kChunk, copy.size() - at));
        input.SetDataSize(input.GetBufferSize());
        // The result of call is ignored: false may just mean that more data is needed. Only
        // consumed input or a failure ends this loop.
        while (input.GetDataSize() > 0 && run.ok)
            call(&input);
    }
    while (run.ok && call(nullptr)) {
    }
    return run;
}

// Init without Alloc works out the layout but takes no storage. Without row padding, YV12 at
// 176x144 needs 176 * 144 * 3 / 2 = 38016 bytes.
size_t LayoutSize(UMC::ColorFormat format, Ipp32s width, Ipp32s height) {
    UMC::VideoData v;
    EXPECT_EQ(v.Init(width, height, format), UMC::UMC_OK);
    return v.GetMappingSize();
}

CEMMediaType OutputTypeFor(const OutputFormat& f, Ipp32s width, Ipp32s height) {
    // RGB is offered top-down, as the kit writes it.
    return VideoOutputType(*f.subtype, width, IsRgb(f.format) ? -height : height, f.bits);
}

TEST(PostProcessingDecodeTest, EveryOutputFormatMatchesTheKitsOwnPictures) {
    for (const Fixture& fixture : kFixtures) {
        const Bytes stream = decoder_test::ReadFixture(fixture.name);
        for (const OutputFormat& f : kFormats) {
            SCOPED_TRACE(std::string(fixture.name) + " into " + f.name);
            CVeltoUMCPostProcessing unit;
            // The decoder's format, here 0 for YV12, has to be set first: SetOutputType refuses
            // every type while there is no valid source format.
            ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
            const CEMMediaType type = OutputTypeFor(f, fixture.width, fixture.height);
            ASSERT_EQ(unit.SetOutputType(&type), S_OK);
            const std::vector<Bytes> expected =
                DecodeStraight(stream, fixture.width, fixture.height, f.format);
            // Guards against a decode that yields nothing, which would make the comparison below
            // pass without comparing a picture.
            ASSERT_GE(expected.size(), 6u);

            const size_t size = LayoutSize(f.format, fixture.width, fixture.height);
            const UnitRun run =
                DecodeThroughUnit(unit, stream, fixture.width, fixture.height, size, 0);
            ASSERT_TRUE(run.ok);
            // Only YV12 is the decoder's own format: there it writes into the sample directly.
            EXPECT_EQ(run.intoSample, f.format == UMC::YV12);
            ASSERT_EQ(run.delivered.size(), expected.size());
            for (size_t i = 0; i < expected.size(); ++i)
                EXPECT_TRUE(run.delivered[i] == expected[i]) << "picture " << i;
        }
    }
}

// Pictures to drop go into the own picture; those delivered are unchanged by it.
TEST(PostProcessingDecodeTest, DroppedPicturesLeaveTheOthersIntact) {
    const Bytes stream = decoder_test::ReadFixture("bframes_qcif.264");
    // YV12 takes the direct path into the sample and RGB32 the path through a conversion.
    for (const OutputFormat* f : {&kFormats[0], &kFormats[6]}) {
        CVeltoUMCPostProcessing unit;
        ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
        const CEMMediaType type = OutputTypeFor(*f, 176, 144);
        ASSERT_EQ(unit.SetOutputType(&type), S_OK);
        const std::vector<Bytes> all = DecodeStraight(stream, 176, 144, f->format);
        ASSERT_EQ(all.size(), 12u);
        const UnitRun run =
            DecodeThroughUnit(unit, stream, 176, 144, LayoutSize(f->format, 176, 144), 3);
        ASSERT_TRUE(run.ok);
        // Of 12 pictures the indices 2, 5, 8 and 11 are dropped, which leaves 8. The i % 3 != 2
        // below selects those same 8 from the reference.
        ASSERT_EQ(run.dropped.size(), 4u);
        std::vector<Bytes> expected;
        for (size_t i = 0; i < all.size(); ++i)
            if (i % 3 != 2)
                expected.push_back(all[i]);
        EXPECT_TRUE(run.delivered == expected) << f->name;
    }
}

// YVYU carries the chroma of YUY2 in the other order: Y0 V Y1 U.
TEST(PostProcessingDecodeTest, YvyuIsWrittenInItsOwnByteOrder) {
    const Bytes stream = decoder_test::ReadFixture("high_qcif.264");
    std::vector<Bytes> runs[2];
    for (int k = 0; k < 2; ++k) {
        const OutputFormat& f = kFormats[k == 0 ? 3 : 4];
        CVeltoUMCPostProcessing unit;
        ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
        const CEMMediaType type = OutputTypeFor(f, 176, 144);
        ASSERT_EQ(unit.SetOutputType(&type), S_OK);
        // Packed 4:2:2 takes two bytes a pixel, so both formats need 176 * 2 * 144 = 50688 bytes.
        const UnitRun run = DecodeThroughUnit(unit, stream, 176, 144, 176 * 2 * 144, 0);
        ASSERT_TRUE(run.ok);
        runs[k] = run.delivered;
    }
    ASSERT_EQ(runs[0].size(), 10u);
    ASSERT_EQ(runs[1].size(), 10u);
    for (size_t i = 0; i < runs[0].size(); ++i) {
        Bytes swapped = runs[0][i];
        // Each four bytes hold two pixels. Exchanging bytes 1 and 3 turns Y0 U Y1 V into Y0 V Y1 U
        // and leaves the luma in place.
        for (size_t at = 0; at + 3 < swapped.size(); at += 4)
            std::swap(swapped[at + 1], swapped[at + 3]);
        EXPECT_TRUE(swapped == runs[1][i]) << "picture " << i;
        // Shows that the fixture has chroma with U and V unlike each other. Were they equal, the
        // check above would pass for either byte order.
        EXPECT_FALSE(runs[0][i] == runs[1][i]) << "picture " << i;
    }
}

// A sample one byte short of the picture gets no target: the codec sees NULL, never a picture
// written past the sample's end.
TEST(PostProcessingDecodeTest, ShortSampleGetsNoPicture) {
    const Bytes stream = decoder_test::ReadFixture("high_qcif.264");
    for (const OutputFormat* f : {&kFormats[0], &kFormats[6]}) {
        CVeltoUMCPostProcessing unit;
        ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
        const CEMMediaType type = OutputTypeFor(*f, 176, 144);
        ASSERT_EQ(unit.SetOutputType(&type), S_OK);
        const UnitRun run =
            DecodeThroughUnit(unit, stream, 176, 144, LayoutSize(f->format, 176, 144) - 1, 0);
        EXPECT_FALSE(run.ok);
        EXPECT_TRUE(run.delivered.empty());
    }
}

TEST(PostProcessingTest, DecoderFormatCodes) {
    CVeltoUMCPostProcessing unit;
    const CEMMediaType type = VideoOutputType(MEDIASUBTYPE_YV12, 176, 144, 12);
    // The accepted codes have the same values as UMC::ColorFormat, so each comes back unchanged
    // from the converter and from the own picture.
    for (LONG code : {0, 4, 5, 6}) {
        EXPECT_EQ(unit.SetFrameColorFormat(code), S_OK);
        EXPECT_EQ(unit.GetConverter()->GetSourceFormat(), code);
        EXPECT_EQ(unit.SetOutputType(&type), S_OK);
        EXPECT_EQ(unit.GetOwnPicture()->GetColorFormat(), code);
    }
    for (LONG code : {-1, 1, 2, 3, 11, 12, 20, 21}) {
        // A valid format goes in first, so that NONE afterwards proves the refused code cleared it
        // and is not left over from the previous round.
        ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
        EXPECT_EQ(unit.SetFrameColorFormat(code), E_INVALIDARG) << code;
        EXPECT_EQ(unit.GetConverter()->GetSourceFormat(), UMC::NONE);
        EXPECT_EQ(unit.SetOutputType(&type), E_INVALIDARG);
    }
}

TEST(PostProcessingTest, OutputTypePlansTheOwnPictureAndTheConversion) {
    CVeltoUMCPostProcessing unit;
    ASSERT_EQ(unit.SetFrameColorFormat(0), S_OK);
    // The bitmap is 720 wide but only 704 of it is shown. The own picture follows the bitmap, the
    // converter's destination the shown part, and the negative height only marks the rows as
    // top-down.
    const CEMMediaType rgb = VideoOutputType(MEDIASUBTYPE_RGB32, 720, -576, 32, 704, 576);
    ASSERT_EQ(unit.SetOutputType(&rgb), S_OK);
    EXPECT_TRUE(unit.GetOutputType()->IsEqual(&rgb));
    // The own picture is the whole bitmap, in the decoder's format, with storage of its own.
    const UMC::VideoData* own = unit.GetOwnPicture();
    EXPECT_EQ(own->GetColorFormat(), UMC::YV12);
    EXPECT_EQ(own->GetWidth(), 720);
    EXPECT_EQ(own->GetHeight(), 576);
    EXPECT_TRUE(own->IsWritable());
    EXPECT_FALSE(unit.GetConverter()->IsPassThrough());
    EXPECT_EQ(unit.GetConverter()->GetDestinationPicture().GetWidth(), 704);

    EXPECT_EQ(unit.SetOutputType(nullptr), E_POINTER);
    CEMMediaType noFormat = rgb;
    noFormat.ResetFormatBuffer();
    EXPECT_EQ(unit.SetOutputType(&noFormat), E_POINTER);
    // A refused type also takes away the storage planned for the type accepted before it.
    EXPECT_FALSE(unit.GetOwnPicture()->IsWritable());
    const CEMMediaType unknown = VideoOutputType(MEDIASUBTYPE_I420, 176, 144, 12);
    EXPECT_EQ(unit.SetOutputType(&unknown), E_INVALIDARG);
    EXPECT_EQ(unit.GetOutputFrame(nullptr), nullptr);
    EXPECT_EQ(unit.ConvertIntoSample(nullptr), E_POINTER);
}

TEST(PostProcessingTest, StagesAreKnownByTheirClassNames) {
    CVeltoUMCDeringingProcessor deringing;
    CVeltoUMCDeblockingProcessor deblocking;
    EXPECT_STREQ(deringing.GetClassName(), "CVeltoUMCDeringingProcessor");
    EXPECT_STREQ(deblocking.GetClassName(), "CVeltoUMCDeblockingProcessor");
    EXPECT_EQ(deringing.lEnabled, 0);
    UMC::VideoData picture;
    EXPECT_EQ(deblocking.GetFrame(&picture, &picture), UMC::UMC_ERR_NOT_IMPLEMENTED);
}

} // namespace
