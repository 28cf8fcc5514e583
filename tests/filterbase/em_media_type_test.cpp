// The media type's readers of format blocks: which rows apply, codec data, frame durations,
// the MPEG-2 sequence header rewrite, source rectangles, and blocks too short to read.
#include "filterbase/em_media_type.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A type of the given kinds with a zeroed format block of size bytes (none for size 0).
CEMMediaType MakeType(const GUID& major, const GUID& format, ULONG size) {
    CEMMediaType mt;
    mt.SetType(&major);
    // The subtype is the same for audio and video alike, so the cases differ in major type, format
    // type and block size alone.
    mt.SetSubtype(&MEDIASUBTYPE_H264);
    mt.SetFormatType(&format);
    if (size) {
        BYTE* block = mt.AllocFormatBuffer(size);
        // Zeroes make each count, rectangle and duration read as 0 until a test writes it with
        // Put.
        std::memset(block, 0, size);
    }
    return mt;
}

// Writes a field by its byte offset, so a test can also fill blocks too short for the whole
// structure. The copy needs no alignment, and the bound check refuses a write past the block.
template <class T> void Put(CEMMediaType& mt, size_t offset, T value) {
    ASSERT_LE(offset + sizeof(T), mt.cbFormat);
    std::memcpy(mt.pbFormat + offset, &value, sizeof(T));
}

// A video type whose bitmap header says w x h.
CEMMediaType VideoOfSize(const GUID& format, ULONG size, LONG w, LONG h) {
    CEMMediaType mt = MakeType(MEDIATYPE_Video, format, size);
    // A block too short for its row has no bitmap header; the type is then returned without a
    // size, which the "short block" case further down relies on.
    if (BITMAPINFOHEADER* bih = mt.GetBitmapInfoHeader()) {
        bih->biWidth = w;
        bih->biHeight = h;
    }
    return mt;
}

struct RowCase {
    const char* name;
    const GUID* major;
    const GUID* format;
    ULONG size;
    bool applies;     // the row gives a bitmap header and a frame duration
    size_t bmiOffset; // where that header sits
};

// The smallest blocks that count are 88, 112, 97 and 136 bytes, and each "short" case is one byte
// below. For MPEG1 the sequence header bytes start at 96, so 97 means the fixed fields plus one
// byte. The MPEG formats also apply under the stream major type, while VideoInfo does not.
TEST(EMMediaTypeTest, RowsApplyByFormatTypeMajorTypeAndBlockSize) {
    const RowCase cases[] = {
        {"VideoInfo", &MEDIATYPE_Video, &FORMAT_VideoInfo, 88, true, 48},
        {"VideoInfo2", &MEDIATYPE_Video, &FORMAT_VideoInfo2, 112, true, 72},
        {"MPEG1", &MEDIATYPE_Video, &FORMAT_MPEGVideo, 97, true, 48},
        {"MPEG2", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 136, true, 72},
        {"MPEG1 of a stream", &MEDIATYPE_Stream, &FORMAT_MPEGVideo, 97, true, 48},
        {"MPEG2 of a stream", &MEDIATYPE_Stream, &FORMAT_MPEG2Video, 136, true, 72},
        {"VideoInfo of a stream", &MEDIATYPE_Stream, &FORMAT_VideoInfo, 88, false, 0},
        {"VideoInfo2 of audio", &MEDIATYPE_Audio, &FORMAT_VideoInfo2, 112, false, 0},
        {"short VideoInfo", &MEDIATYPE_Video, &FORMAT_VideoInfo, 87, false, 0},
        {"short VideoInfo2", &MEDIATYPE_Video, &FORMAT_VideoInfo2, 111, false, 0},
        {"short MPEG1", &MEDIATYPE_Video, &FORMAT_MPEGVideo, 96, false, 0},
        {"short MPEG2", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 135, false, 0},
        {"no block", &MEDIATYPE_Video, &FORMAT_VideoInfo, 0, false, 0},
        {"audio", &MEDIATYPE_Audio, &FORMAT_WaveFormatEx, 18, false, 0},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEMMediaType mt = MakeType(*c.major, *c.format, c.size);
        // The frame duration sits at offset 40 in all four video layouts and takes 8 bytes, hence
        // the 48. It is written for the short video blocks too, so the reader must refuse a value
        // that is really there.
        if (c.size >= 48)
            Put<REFERENCE_TIME>(mt, 40, 400000);
        BITMAPINFOHEADER* bih = mt.GetBitmapInfoHeader();
        if (!c.applies) {
            EXPECT_EQ(bih, nullptr);
            EXPECT_EQ(mt.GetAvgTimePerFrame(), kNoTime);
            EXPECT_EQ(mt.GetFrameRate(), -1.0);
            EXPECT_EQ(mt.SetAvgTimePerFrame(100), E_FAIL);
            continue;
        }
        EXPECT_EQ(reinterpret_cast<BYTE*>(bih), mt.pbFormat + c.bmiOffset);
        EXPECT_EQ(mt.GetAvgTimePerFrame(), 400000);
        // 400000 units of 100 ns are 40 ms a frame, which is 25 frames a second.
        EXPECT_DOUBLE_EQ(mt.GetFrameRate(), 25.0);
        // Zero is a storable duration but gives no rate, so the rate reads -1 as it does for a
        // type without a row. A negative duration is refused and leaves the stored 0 in place.
        EXPECT_EQ(mt.SetAvgTimePerFrame(0), S_OK);
        EXPECT_EQ(mt.GetAvgTimePerFrame(), 0);
        EXPECT_EQ(mt.GetFrameRate(), -1.0);
        EXPECT_EQ(mt.SetAvgTimePerFrame(-1), E_INVALIDARG);
        EXPECT_EQ(mt.GetAvgTimePerFrame(), 0);
    }
}

// An MPEG-2 block begins with a complete VideoInfo2 header and an MPEG-1 block with a VideoInfo
// header, yet the plain accessors must answer null for them: the format type decides, not the
// layout.
TEST(EMMediaTypeTest, BlockAccessorsAnswerOnlyTheirOwnRow) {
    CEMMediaType vih = MakeType(MEDIATYPE_Video, FORMAT_VideoInfo, 88);
    CEMMediaType vih2 = MakeType(MEDIATYPE_Video, FORMAT_VideoInfo2, 112);
    CEMMediaType mpeg1 = MakeType(MEDIATYPE_Video, FORMAT_MPEGVideo, 97);
    CEMMediaType mpeg2 = MakeType(MEDIATYPE_Video, FORMAT_MPEG2Video, 136);
    EXPECT_NE(vih.GetVideoInfo(), nullptr);
    EXPECT_EQ(vih.GetVideoInfo2(), nullptr);
    EXPECT_NE(vih2.GetVideoInfo2(), nullptr);
    EXPECT_EQ(vih2.GetMpeg2VideoInfo(), nullptr);
    EXPECT_NE(mpeg1.GetMpeg1VideoInfo(), nullptr);
    EXPECT_EQ(mpeg1.GetVideoInfo(), nullptr);
    EXPECT_NE(mpeg2.GetMpeg2VideoInfo(), nullptr);
    EXPECT_EQ(mpeg2.GetVideoInfo2(), nullptr);
    // 120 bytes hold the leading VideoInfo2 header and even the sequence header's count, but fall
    // short of the 136 the MPEG-2 row needs.
    CEMMediaType shortMpeg2 = MakeType(MEDIATYPE_Video, FORMAT_MPEG2Video, 120);
    EXPECT_EQ(shortMpeg2.GetMpeg2VideoInfo(), nullptr);
}

// One block and what both readers must say of it. A dataOffset of 0 means GetExtraData gives null,
// though reportedSize may still be positive.
struct ExtraCase {
    const char* name;
    const GUID* major;
    const GUID* format;
    ULONG size;
    size_t countOffset; // where a sequence-header count or cbSize is written (0: none)
    DWORD count;
    bool countIsWord;
    WORD formatTag;
    ULONG dataOffset; // expected codec data (0: none)
    LONG dataSize;
    LONG reportedSize; // GetExtraDataSize, which also reads video rows of non-video types
};

// For VideoInfo and VideoInfo2 the codec data is whatever follows the header, as in 100 - 88 = 12.
// The other formats carry a count that must fit: MPEG-1 has 96 + 10 = 106, exactly the block, so a
// count of 11 yields nothing. The 4 GB count guards the sum itself: 132 + 0xFFFFFFF0 wraps to 116
// in 32 bits and would seem to fit in 146. The 22 extra bytes of WAVE_FORMAT_EXTENSIBLE are that
// structure's own fields, so they are not reported as codec data.
TEST(EMMediaTypeTest, CodecDataLiesWhollyInsideTheBlock) {
    const ExtraCase cases[] = {
        {"VideoInfo without codec data", &MEDIATYPE_Video, &FORMAT_VideoInfo, 88, 0, 0, false, 0, 0,
         0, 0},
        {"VideoInfo with 12 bytes", &MEDIATYPE_Video, &FORMAT_VideoInfo, 100, 0, 0, false, 0, 88,
         12, 12},
        {"VideoInfo2 with 3 bytes", &MEDIATYPE_Video, &FORMAT_VideoInfo2, 115, 0, 0, false, 0, 112,
         3, 3},
        {"VideoInfo of a stream", &MEDIATYPE_Stream, &FORMAT_VideoInfo, 100, 0, 0, false, 0, 0, 0,
         12},
        {"VideoInfo of audio", &MEDIATYPE_Audio, &FORMAT_VideoInfo, 100, 0, 0, false, 0, 0, 0, 0},
        {"MPEG1 sequence header", &MEDIATYPE_Video, &FORMAT_MPEGVideo, 106, 92, 10, false, 0, 96,
         10, 10},
        {"MPEG1 header past the block", &MEDIATYPE_Video, &FORMAT_MPEGVideo, 106, 92, 11, false, 0,
         0, 0, 0},
        {"MPEG2 sequence header", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 146, 116, 14, false, 0, 132,
         14, 14},
        {"MPEG2 header past the block", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 146, 116, 15, false,
         0, 0, 0, 0},
        {"MPEG2 header of 4 GB", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 146, 116, 0xFFFFFFF0u, false,
         0, 0, 0, 0},
        {"MPEG2 empty header", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 146, 116, 0, false, 0, 0, 0,
         0},
        {"MPEG2 of a stream", &MEDIATYPE_Stream, &FORMAT_MPEG2Video, 146, 116, 14, false, 0, 0, 0,
         14},
        {"WAVEFORMATEX extra bytes", &MEDIATYPE_Audio, &FORMAT_WaveFormatEx, 22, 16, 4, true,
         WAVE_FORMAT_PCM, 18, 4, 4},
        {"WAVEFORMATEX extra past the block", &MEDIATYPE_Audio, &FORMAT_WaveFormatEx, 22, 16, 5,
         true, WAVE_FORMAT_PCM, 0, 0, 0},
        {"WAVE_FORMAT_EXTENSIBLE", &MEDIATYPE_Audio, &FORMAT_WaveFormatEx, 40, 16, 22, true,
         WAVE_FORMAT_EXTENSIBLE, 0, 0, 0},
        {"short WAVEFORMATEX", &MEDIATYPE_Audio, &FORMAT_WaveFormatEx, 17, 0, 0, false, 0, 0, 0, 0},
    };
    for (const ExtraCase& c : cases) {
        SCOPED_TRACE(c.name);
        CEMMediaType mt = MakeType(*c.major, *c.format, c.size);
        if (c.countOffset) {
            // The audio count, cbSize, is a WORD at offset 16; writing a DWORD there would spill
            // into the extra bytes that begin at 18.
            if (c.countIsWord)
                Put<WORD>(mt, c.countOffset, static_cast<WORD>(c.count));
            else
                Put<DWORD>(mt, c.countOffset, c.count);
        }
        if (c.formatTag)
            Put<WORD>(mt, 0, c.formatTag);
        // The pointer must lead into the type's own block, not to a copy.
        EXPECT_EQ(mt.GetExtraData(), c.dataOffset ? mt.pbFormat + c.dataOffset : nullptr);
        EXPECT_EQ(mt.GetExtraDataSize(), c.reportedSize);
        // The two sizes differ just for the two stream cases, which report 12 and 14 bytes while
        // giving no pointer.
        if (c.dataOffset) {
            EXPECT_EQ(mt.GetExtraDataSize(), c.dataSize);
        }
    }
}

TEST(EMMediaTypeTest, SetExtraDataRewritesTheMpeg2SequenceHeader) {
    CEMMediaType mt = MakeType(MEDIATYPE_Video, FORMAT_MPEG2Video, 140);
    Put<LONG>(mt, 72 + 4, 1920); // biWidth, kept
    Put<DWORD>(mt, 116, 4);
    // An old four-byte header that the six new bytes must replace.
    Put<DWORD>(mt, 132, 0xAAAAAAAA);
    const BYTE header[6] = {0, 0, 0, 1, 0x67, 0x42};
    ASSERT_EQ(mt.SetExtraData(header, 6), S_OK);
    // The new size is the 136-byte structure plus the 6 header bytes. As the header is written
    // from 132, inside the structure's last field, it ends at 138 and leaves four bytes over,
    // which must be zero.
    ASSERT_EQ(mt.cbFormat, 142u);
    EXPECT_EQ(mt.GetBitmapInfoHeader()->biWidth, 1920);
    EXPECT_EQ(mt.GetMpeg2VideoInfo()->cbSequenceHeader, 6u);
    ASSERT_EQ(mt.GetExtraDataSize(), 6);
    EXPECT_EQ(std::memcmp(mt.GetExtraData(), header, 6), 0);
    EXPECT_EQ(std::vector<BYTE>(mt.pbFormat + 138, mt.pbFormat + 142), std::vector<BYTE>(4, 0));
}

// The first three cases each break several rules at once, so the code returned shows the order:
// null data, then a missing block, then an empty length, then the kind of type. A video type of an
// unrelated format succeeds without being changed.
TEST(EMMediaTypeTest, SetExtraDataChecksInOrderAndLeavesOtherBlocksAlone) {
    const BYTE data[4] = {1, 2, 3, 4};
    struct Case {
        const char* name;
        const GUID* major;
        const GUID* format;
        ULONG size;
        const BYTE* data;
        LONG n;
        HRESULT expected;
    } cases[] = {
        {"NULL data first", &MEDIATYPE_Audio, &FORMAT_VideoInfo2, 0, nullptr, 0, E_POINTER},
        {"no block", &MEDIATYPE_Audio, &FORMAT_VideoInfo2, 0, data, 0, E_ACCESSDENIED},
        {"empty data", &MEDIATYPE_Audio, &FORMAT_VideoInfo2, 112, data, 0, E_INVALIDARG},
        {"audio", &MEDIATYPE_Audio, &FORMAT_MPEG2Video, 136, data, 4, E_NOTIMPL},
        {"VideoInfo", &MEDIATYPE_Video, &FORMAT_VideoInfo, 88, data, 4, E_NOTIMPL},
        {"VideoInfo2", &MEDIATYPE_Video, &FORMAT_VideoInfo2, 112, data, 4, E_NOTIMPL},
        {"MPEG1", &MEDIATYPE_Video, &FORMAT_MPEGVideo, 97, data, 4, E_NOTIMPL},
        {"another format", &MEDIATYPE_Video, &FORMAT_None, 20, data, 4, S_OK},
        {"short MPEG2", &MEDIATYPE_Video, &FORMAT_MPEG2Video, 120, data, 4, E_INVALIDARG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEMMediaType mt = MakeType(*c.major, *c.format, c.size);
        // With no block this is an empty range, so the comparison below holds for that case too.
        const std::vector<BYTE> before(mt.pbFormat, mt.pbFormat + mt.cbFormat);
        EXPECT_EQ(mt.SetExtraData(c.data, c.n), c.expected);
        EXPECT_EQ(std::vector<BYTE>(mt.pbFormat, mt.pbFormat + mt.cbFormat), before);
    }
}

// The fallback keeps the sign of the height, so a top-down picture gives a bottom of -576. A
// negative left edge is refused, while the last case shows that a negative top is accepted. Its
// height is 4294967295, which would wrap to -1 in 32 bits and be taken for inverted.
TEST(EMMediaTypeTest, SourceRectIsRcSourceWhenProperElseThePicture) {
    struct Case {
        const char* name;
        RECT source;
        RECT expected;
    } cases[] = {
        {"proper", {10, 20, 330, 260}, {10, 20, 330, 260}},
        {"empty", {0, 0, 0, 0}, {0, 0, 720, -576}},
        {"negative left", {-1, 0, 100, 100}, {0, 0, 720, -576}},
        {"zero height", {0, 5, 100, 5}, {0, 0, 720, -576}},
        {"inverted", {100, 0, 50, 100}, {0, 0, 720, -576}},
        // Measured without wrapping: the height does not fit 32 bits but is positive.
        {"height beyond 32 bits",
         {0, -2147483647 - 1, 2147483647, 2147483647},
         {0, -2147483647 - 1, 2147483647, 2147483647}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CEMMediaType mt = VideoOfSize(FORMAT_VideoInfo2, 112, 720, -576);
        Put<RECT>(mt, 0, c.source);
        // Ones, so that a rectangle left unwritten cannot pass for a result.
        RECT out{1, 1, 1, 1};
        ASSERT_EQ(mt.GetSourceRect(&out), S_OK);
        EXPECT_EQ(out.left, c.expected.left);
        EXPECT_EQ(out.top, c.expected.top);
        EXPECT_EQ(out.right, c.expected.right);
        EXPECT_EQ(out.bottom, c.expected.bottom);
    }
}

TEST(EMMediaTypeTest, SourceRectErrors) {
    RECT out{1, 1, 1, 1};
    CEMMediaType none = MakeType(MEDIATYPE_Video, FORMAT_VideoInfo, 0);
    EXPECT_EQ(none.GetSourceRect(&out), E_POINTER);
    // The output is cleared even when the call fails.
    EXPECT_EQ(out.right, 0);
    CEMMediaType audio = MakeType(MEDIATYPE_Audio, FORMAT_WaveFormatEx, 18);
    EXPECT_EQ(audio.GetSourceRect(&out), E_INVALIDARG);
    // 40 bytes contain the whole source rectangle, but the block is still below the 88 of its row
    // and is refused.
    CEMMediaType shortBlock = MakeType(MEDIATYPE_Video, FORMAT_VideoInfo, 40);
    EXPECT_EQ(shortBlock.GetSourceRect(&out), E_POINTER);
    // A video block under another major type has no picture to fall back on.
    CEMMediaType stream = MakeType(MEDIATYPE_Stream, FORMAT_VideoInfo, 88);
    // Offset 52 is biWidth. Were the bitmap header used as the fallback here, the right edge would
    // come out as 640 instead of 0.
    Put<LONG>(stream, 48 + 4, 640);
    // The calls above may have left zeros in the rectangle, which would make the last check pass
    // by itself.
    out = RECT{1, 1, 1, 1};
    EXPECT_EQ(stream.GetSourceRect(&out), S_OK);
    EXPECT_EQ(out.right, 0);
}

// Sizes count by magnitude, so bottom-up and top-down pictures are treated alike. The most
// negative height has no positive 32-bit counterpart and must still count as large. MPEG-2 is
// refused at any size, since just the two plain video headers qualify.
TEST(EMMediaTypeTest, UsableVideoFormatNeedsAVideoHeaderOfEightByEight) {
    struct Case {
        const char* name;
        CEMMediaType mt;
        BOOL usable;
    } cases[] = {
        {"8 x 8", VideoOfSize(FORMAT_VideoInfo, 88, 8, 8), TRUE},
        {"bottom-up 720 x -576", VideoOfSize(FORMAT_VideoInfo2, 112, 720, -576), TRUE},
        {"4 x 4", VideoOfSize(FORMAT_VideoInfo, 88, 4, 4), FALSE},
        {"8 x 7", VideoOfSize(FORMAT_VideoInfo2, 112, 8, 7), FALSE},
        {"most negative height", VideoOfSize(FORMAT_VideoInfo, 88, 8, -2147483647 - 1), TRUE},
        {"MPEG2", VideoOfSize(FORMAT_MPEG2Video, 136, 720, 576), FALSE},
        {"short block", VideoOfSize(FORMAT_VideoInfo, 87, 720, 576), FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.mt.IsUsableVideoFormat(), c.usable) << c.name;
}

// The sample size and the temporal compression flag describe samples, not the format, so changing
// them keeps two types equal.
TEST(EMMediaTypeTest, EqualityIgnoresSampleFieldsButNotFormatBytes) {
    CEMMediaType a = VideoOfSize(FORMAT_VideoInfo, 88, 320, 240);
    CEMMediaType b = a;
    b.SetSampleSize(12345);
    b.SetTemporalCompression(TRUE);
    EXPECT_TRUE(a.IsEqual(&b));
    EXPECT_FALSE(a.IsEqual(nullptr));
    // The copy owns its block, so this alters b and leaves a at 240.
    b.GetBitmapInfoHeader()->biHeight = -240;
    EXPECT_FALSE(a.IsEqual(&b));
    // The four added bytes are zero and the rest matches, so the block length alone makes the
    // difference.
    CEMMediaType c = VideoOfSize(FORMAT_VideoInfo, 92, 320, 240);
    EXPECT_FALSE(a.IsEqual(&c));
    CEMMediaType d = a;
    // Here the format blocks are identical and the subtype alone differs.
    d.SetSubtype(&MEDIASUBTYPE_YV12);
    EXPECT_FALSE(a.IsEqual(&d));
}

TEST(EMMediaTypeTest, AssignCopiesDeeplyAndClearEmpties) {
    CEMMediaType source = VideoOfSize(FORMAT_VideoInfo2, 112, 64, 48);
    CEMMediaType target;
    EXPECT_EQ(target.Assign(nullptr), E_POINTER);
    ASSERT_EQ(target.Assign(&source), S_OK);
    EXPECT_TRUE(target.IsEqual(&source));
    // Each type frees its own block, so sharing one would free it twice.
    EXPECT_NE(target.pbFormat, source.pbFormat);
    // Assigning a type to itself must not release the block before copying from it.
    EXPECT_EQ(target.Assign(&target), S_OK);
    EXPECT_TRUE(target.IsEqual(&source));

    HRESULT hr = S_OK;
    // A constructor cannot return a failure, so the result of the copy comes back through hr.
    CEMMediaType copied(source, &hr);
    EXPECT_EQ(hr, S_OK);
    EXPECT_TRUE(copied.IsEqual(&source));

    // The target still owns a block at this point, so clearing has to drop it and reset the sample
    // fields to their defaults: fixed-size samples of 1 byte, not 0.
    target.Clear();
    EXPECT_FALSE(target.IsVideo());
    EXPECT_EQ(target.pbFormat, nullptr);
    EXPECT_EQ(target.cbFormat, 0u);
    EXPECT_EQ(target.lSampleSize, 1u);
    EXPECT_TRUE(target.bFixedSizeSamples);
}

} // namespace
