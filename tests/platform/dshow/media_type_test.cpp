/*
 * Checks how CMediaType and the free functions around it own, copy, compare and read a media
 * type's format block. The first group covers ownership: deep copies, a separate reference on
 * pUnk, self-assignment, and the create, free and delete functions. It also covers the two
 * comparisons, full equality and matching against a partial pattern. The second group covers
 * access to the block as a structure, where a size claimed inside the data must be checked against
 * the bytes really held before a pointer is given out.
 */
#include "platform/dshow/dshow.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// An IUnknown that counts its references, to see what a media type holds.
struct CountingUnknown : public IUnknown {
    // Starts at 1 for the test itself. Release never deletes, so the object can live on the stack
    // and its count can be read at any point.
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID, void** ppv) override {
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; }
};

// Makes a video type whose format block is formatBytes long, every byte equal to fill. The block
// need not hold a sensible VIDEOINFOHEADER, as the tests using it look only at sizes and bytes.
CMediaType VideoType(const GUID& subtype, ULONG formatBytes, BYTE fill) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetSubtype(&subtype);
    mt.SetFormatType(&FORMAT_VideoInfo);
    BYTE* block = mt.AllocFormatBuffer(formatBytes);
    std::memset(block, fill, formatBytes);
    return mt;
}

TEST(MediaType, EmptyTypeIsFixedSizeOfOneWithoutFormat) {
    CMediaType mt;
    EXPECT_FALSE(mt.IsValid());
    EXPECT_TRUE(mt.bFixedSizeSamples);
    EXPECT_EQ(mt.lSampleSize, 1u);
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.cbFormat, 0u);
}

TEST(MediaType, CopyIsDeepAndHoldsItsOwnReference) {
    CountingUnknown unk;
    CMediaType source = VideoType(MEDIASUBTYPE_YV12, 88, 0x5A);
    // Setting the member directly takes no reference, so the AddRef below supplies the one that
    // source will give back. The count is then 2, and 3 while the copy lives.
    source.pUnk = &unk;
    unk.AddRef();
    {
        CMediaType copy(source);
        EXPECT_EQ(unk.refs, 3);
        ASSERT_NE(copy.pbFormat, source.pbFormat);
        EXPECT_EQ(std::memcmp(copy.pbFormat, source.pbFormat, 88), 0);
        EXPECT_TRUE(copy == source);
    }
    EXPECT_EQ(unk.refs, 2);
    // Releases pUnk, frees the block and clears the fields, so source's destructor finds nothing
    // to free a second time.
    FreeMediaType(source);
    EXPECT_EQ(unk.refs, 1);
    EXPECT_EQ(source.pbFormat, nullptr);
    EXPECT_EQ(source.cbFormat, 0u);
}

TEST(MediaType, PeerClaimingFormatBytesWithoutABlockCopiesNone) {
    AM_MEDIA_TYPE peer{};
    peer.majortype = MEDIATYPE_Video;
    peer.cbFormat = 1000; // a lie: no block behind it
    peer.pbFormat = nullptr;
    CMediaType copy(peer);
    // Size and pointer have to agree in the copy. Had 1000 been carried over, anyone trusting
    // cbFormat would read through a null pointer.
    EXPECT_EQ(copy.cbFormat, 0u);
    EXPECT_EQ(copy.pbFormat, nullptr);
}

TEST(MediaType, AssignmentToItselfKeepsTheFormat) {
    CMediaType mt = VideoType(MEDIASUBTYPE_YUY2, 16, 7);
    CMediaType& same = mt;
    // An assignment that freed the old block before copying from it would lose the format here;
    // the last of the 16 bytes is checked to show that it survived.
    mt = same;
    ASSERT_NE(mt.pbFormat, nullptr);
    EXPECT_EQ(mt.pbFormat[15], 7);
}

TEST(MediaType, EqualityComparesTypesAndFormatBytesOnly) {
    CMediaType a = VideoType(MEDIASUBTYPE_YV12, 88, 1);
    CMediaType b = VideoType(MEDIASUBTYPE_YV12, 88, 1);
    // Sample size and the compression flag take no part in equality, so these two changes leave a
    // and b equal.
    b.SetSampleSize(12345);
    b.SetTemporalCompression(TRUE);
    EXPECT_TRUE(a == b);
    b.pbFormat[40] = 2;
    EXPECT_FALSE(a == b);
    // Same fill but one byte shorter: the length alone makes the types differ.
    CMediaType c = VideoType(MEDIASUBTYPE_YV12, 87, 1);
    EXPECT_FALSE(a == c);
}

TEST(MediaType, MatchesPartialTreatsNullFieldsOfThePatternAsWildcards) {
    const CMediaType full = VideoType(MEDIASUBTYPE_YV12, 88, 3);
    // Each row is a pattern and whether the full YV12 type fits it; GUID_NULL leaves that field
    // open.
    struct Case {
        const GUID* major;
        const GUID* sub;
        const GUID* format;
        bool matches;
    } cases[] = {
        {&GUID_NULL, &GUID_NULL, &GUID_NULL, true},
        {&MEDIATYPE_Video, &GUID_NULL, &GUID_NULL, true},
        {&MEDIATYPE_Audio, &GUID_NULL, &GUID_NULL, false},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12, &GUID_NULL, true},
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YUY2, &GUID_NULL, false},
        // A format type in the pattern also compares the (empty) format bytes.
        {&MEDIATYPE_Video, &MEDIASUBTYPE_YV12, &FORMAT_VideoInfo, false},
    };
    for (const Case& c : cases) {
        CMediaType pattern(c.major);
        pattern.SetSubtype(c.sub);
        pattern.SetFormatType(c.format);
        EXPECT_EQ(full.MatchesPartial(&pattern) != FALSE, c.matches);
    }
}

TEST(MediaType, ReallocKeepsLeadingBytesAndSampleSizeZeroMeansVariable) {
    CMediaType mt = VideoType(MEDIASUBTYPE_YV12, 8, 9);
    // Growing from 8 to 136 bytes carries the old content over; index 7 is the last of the old
    // bytes.
    ASSERT_NE(mt.ReallocFormatBuffer(136), nullptr);
    EXPECT_EQ(mt.cbFormat, 136u);
    EXPECT_EQ(mt.pbFormat[7], 9);
    // A size of 0 also turns off the fixed-size flag, after which GetSampleSize reports 0.
    mt.SetSampleSize(0);
    EXPECT_FALSE(mt.IsFixedSize());
    EXPECT_EQ(mt.GetSampleSize(), 0u);
    // Brings a used type back to the empty state and gives up its format block.
    mt.InitMediaType();
    EXPECT_EQ(mt.pbFormat, nullptr);
    EXPECT_FALSE(mt.IsValid());
}

TEST(MediaType, CreateAndDeleteMediaTypeRoundTrip) {
    const CMediaType source = VideoType(MEDIASUBTYPE_RGB32, 112, 4);
    AM_MEDIA_TYPE* created = CreateMediaType(&source);
    ASSERT_NE(created, nullptr);
    EXPECT_TRUE(CMediaType(*created) == source);
    // Frees the structure as well as its contents, unlike FreeMediaType, which suits a type that
    // lives on the stack or in another object. Null is accepted and does nothing.
    DeleteMediaType(created);
    DeleteMediaType(nullptr);
}

TEST(MediaFormats, FourCCSubtypeIsTheLittleEndianCharacters) {
    EXPECT_TRUE(IsEqualGUID(FourCCSubtype(MakeFourCC('H', '2', '6', '4')), MEDIASUBTYPE_H264));
    // The first character lands in the lowest byte: 'H' 0x48, '2' 0x32, '6' 0x36, '4' 0x34 give
    // 0x34363248.
    EXPECT_EQ(MEDIASUBTYPE_H264.Data1, 0x34363248u);
    EXPECT_TRUE(IsEqualGUID(FourCCSubtype(MakeFourCC('Y', 'V', '1', '2')), MEDIASUBTYPE_YV12));
}

} // namespace

namespace {

// A format block of n bytes of the given type, zero-filled.
CMediaType Block(const GUID& formatType, ULONG n) {
    CMediaType mt(&MEDIATYPE_Video);
    mt.SetFormatType(&formatType);
    // With n of 0 no block is allocated, so the type has a format GUID but a null pbFormat.
    if (n)
        std::memset(mt.AllocFormatBuffer(n), 0, n);
    return mt;
}

TEST(FormatAccess, ShortBlocksAreNeverViewedAsTheirStructure) {
    // The rows pair the smallest block that gives a bitmap header with one a byte shorter. The
    // wave format row is long enough for any of them, so there the format type alone decides.
    struct Case {
        const GUID* format;
        ULONG bytes;
        bool header;
    } cases[] = {
        {&FORMAT_VideoInfo, 88, true},      {&FORMAT_VideoInfo, 87, false},
        {&FORMAT_VideoInfo2, 112, true},    {&FORMAT_VideoInfo2, 111, false},
        {&FORMAT_MPEGVideo, 96, true},      {&FORMAT_MPEGVideo, 95, false},
        {&FORMAT_MPEG2Video, 132, true},    {&FORMAT_MPEG2Video, 131, false},
        {&FORMAT_WaveFormatEx, 200, false}, {&FORMAT_VideoInfo, 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatBitmapHeader(Block(*c.format, c.bytes)) != nullptr, c.header) << c.bytes;
}

TEST(FormatAccess, SequenceHeaderCountMustFitTheBlock) {
    // The fixed part takes 132 bytes, which leaves room for exactly 8 bytes of sequence header.
    CMediaType mt = Block(FORMAT_MPEG2Video, 140);
    auto* info = reinterpret_cast<MPEG2VIDEOINFO*>(mt.pbFormat);
    // Starts at 99 so that both outcomes show as writes: 8 on success, 0 on refusal.
    DWORD size = 99;
    info->cbSequenceHeader = 8;
    const BYTE* header = FormatSequenceHeader(mt, &size);
    EXPECT_EQ(header, mt.pbFormat + 132);
    EXPECT_EQ(size, 8u);
    info->cbSequenceHeader = 9; // one byte past the end
    EXPECT_EQ(FormatSequenceHeader(mt, &size), nullptr);
    EXPECT_EQ(size, 0u);
    // Added to 132 in 32 bits this count wraps round to 131, which would seem to fit in 140. The
    // check must not be fooled by that sum.
    info->cbSequenceHeader = 0xFFFFFFFF;
    EXPECT_EQ(FormatSequenceHeader(mt, &size), nullptr);
    // The block is longer than the 88 bytes needed, so it is the differing format type that makes
    // this null.
    EXPECT_EQ(FormatAs<VIDEOINFOHEADER>(mt, FORMAT_VideoInfo), nullptr);
}

} // namespace
