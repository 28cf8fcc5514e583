/*
 * Interprets the raw format block of a media type as one of four video structures or a plain audio
 * one, testing the block's size before reading its fields. A small table ties each video format
 * GUID to its structure, least size and bitmap header offset. ApplyingVideoRow picks the row for a
 * type, and the typed getters, the frame duration and the codec data lookups build on its answer.
 * Pointers handed out lead into the object's own block, so they are valid only until that block is
 * replaced or freed.
 */
#include "filterbase/em_media_type.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace {

// The smallest block each row reads: the structure up to the first byte of its codec data
// (MPEG1VIDEOINFO declares one sequence-header byte, so its block is at least 97 bytes).
constexpr ULONG kMpeg1MinSize = offsetof(MPEG1VIDEOINFO, bSequenceHeader) + 1;
// This size includes the one DWORD of sequence header that the structure declares at offset 132,
// so codec data starts inside these 136 bytes, not after them.
constexpr ULONG kMpeg2HeaderSize = sizeof(MPEG2VIDEOINFO);
// The MPEG-1 sequence header starts at 96, which gives 97. A plain sizeof would be padded to 104
// and refuse the shortest valid blocks.
static_assert(kMpeg1MinSize == 97 && kMpeg2HeaderSize == 136, "format block sizes peers rely on");

// What a video row needs of the major type.
enum class Major { Video, Any };
// Names the structure at the start of a block; BlockOf compares it before a getter casts the
// pointer.
enum class Block { VideoInfo, VideoInfo2, Mpeg1, Mpeg2 };

// One supported video layout. minSize must reach past the whole bitmap header and the frame
// duration, because once a row applies the accessors read both without another size test.
struct VideoRow {
    Block block;
    const GUID* format;
    ULONG minSize;
    Major major;
    size_t bitmapHeader; // offset of the BITMAPINFOHEADER
};

// The four video rows in the order they are tried. rcSource sits at 0 and AvgTimePerFrame at 40
// in all of them.
const VideoRow kVideoRows[] = {
    {Block::VideoInfo, &FORMAT_VideoInfo, sizeof(VIDEOINFOHEADER), Major::Video,
     offsetof(VIDEOINFOHEADER, bmiHeader)},
    {Block::VideoInfo2, &FORMAT_VideoInfo2, sizeof(VIDEOINFOHEADER2), Major::Video,
     offsetof(VIDEOINFOHEADER2, bmiHeader)},
    {Block::Mpeg1, &FORMAT_MPEGVideo, kMpeg1MinSize, Major::Any,
     offsetof(MPEG1VIDEOINFO, hdr.bmiHeader)},
    {Block::Mpeg2, &FORMAT_MPEG2Video, kMpeg2HeaderSize, Major::Any,
     offsetof(MPEG2VIDEOINFO, hdr.bmiHeader)},
};
// GetAvgTimePerFrame and SetAvgTimePerFrame use the VIDEOINFOHEADER offset whatever row applies. A
// new row with its duration elsewhere would break them, so it has to be added to this check.
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40 &&
                  offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40 &&
                  offsetof(MPEG1VIDEOINFO, hdr.AvgTimePerFrame) == 40 &&
                  offsetof(MPEG2VIDEOINFO, hdr.AvgTimePerFrame) == 40,
              "every video row keeps its frame duration at offset 40");

// Matches on the format type alone. The block may still be missing or too short, so callers test
// that before reading it.
const VideoRow* FindFormatRow(const AM_MEDIA_TYPE& mt) {
    for (const VideoRow& row : kVideoRows)
        if (IsEqualGUID(mt.formattype, *row.format))
            return &row;
    return nullptr;
}

// The pointer is tested as well as the size, since a type can state a cbFormat and carry no block.
bool BlockHolds(const AM_MEDIA_TYPE& mt, ULONG size) {
    return mt.pbFormat && mt.cbFormat >= size;
}

// The video row that applies to mt: by the row's own major-type rule, or (anyMajorButAudio) for
// any major type but audio. NULL when none does.
const VideoRow* ApplyingVideoRow(const AM_MEDIA_TYPE& mt, bool anyMajorButAudio = false) {
    const VideoRow* row = FindFormatRow(mt);
    if (!row || !BlockHolds(mt, row->minSize))
        return nullptr;
    // This replaces the row's own rule in both directions: a VideoInfo block under a non-video
    // major type is taken, and an MPEG block under audio, which its own row would accept, is
    // refused.
    if (anyMajorButAudio)
        return IsEqualGUID(mt.majortype, MEDIATYPE_Audio) ? nullptr : row;
    if (row->major == Major::Video && !IsEqualGUID(mt.majortype, MEDIATYPE_Video))
        return nullptr;
    return row;
}

// Codec data of a block: offset and size, both inside cbFormat.
struct ExtraData {
    ULONG offset = 0;
    ULONG size = 0;
};

// Subtracting after the first test cannot go below zero, while adding could wrap. With cbFormat
// 136, offset 132 and size 4294967295, the 32-bit sum would be 131 and seem to fit; the comparison
// with 136 - 132 = 4 refuses it.
bool Inside(const AM_MEDIA_TYPE& mt, ULONG offset, ULONG size) {
    return offset <= mt.cbFormat && size <= mt.cbFormat - offset;
}

// The row must already apply to mt, which guarantees that the length fields read below lie inside
// the block.
ExtraData VideoExtraData(const AM_MEDIA_TYPE& mt, const VideoRow& row) {
    ExtraData extra;
    if (row.block == Block::VideoInfo || row.block == Block::VideoInfo2) {
        // These headers have no length field for codec data, so everything behind them counts: a
        // 100-byte VIDEOINFOHEADER block gives offset 88 and size 12.
        if (mt.cbFormat > row.minSize) {
            extra.offset = row.minSize;
            extra.size = mt.cbFormat - row.minSize;
        }
        return extra;
    }
    const bool mpeg1 = row.block == Block::Mpeg1;
    DWORD size = 0;
    std::memcpy(&size,
                mt.pbFormat + (mpeg1 ? offsetof(MPEG1VIDEOINFO, cbSequenceHeader)
                                     : offsetof(MPEG2VIDEOINFO, cbSequenceHeader)),
                sizeof(size));
    const ULONG offset = mpeg1 ? offsetof(MPEG1VIDEOINFO, bSequenceHeader)
                               : offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    // A stated length that runs past the block yields no data at all, not a shortened piece. In a
    // 136-byte MPEG-2 block a length of 4 is accepted and 5 is refused.
    if (size != 0 && Inside(mt, offset, size)) {
        extra.offset = offset;
        extra.size = size;
    }
    return extra;
}

// The extra bytes of an audio WAVEFORMATEX block (none for WAVE_FORMAT_EXTENSIBLE).
ExtraData AudioExtraData(const AM_MEDIA_TYPE& mt) {
    ExtraData extra;
    if (!IsEqualGUID(mt.majortype, MEDIATYPE_Audio) ||
        !IsEqualGUID(mt.formattype, FORMAT_WaveFormatEx) || !BlockHolds(mt, sizeof(WAVEFORMATEX)))
        return extra;
    WAVEFORMATEX wfx;
    std::memcpy(&wfx, mt.pbFormat, sizeof(wfx));
    // For the extensible tag, cbSize counts the structure's own further fields, not codec data.
    // For other tags a 30-byte block with cbSize 12 gives offset 18 and size 12, while cbSize 13
    // gives nothing.
    if (wfx.wFormatTag != WAVE_FORMAT_EXTENSIBLE && wfx.cbSize != 0 &&
        Inside(mt, sizeof(WAVEFORMATEX), wfx.cbSize)) {
        extra.offset = sizeof(WAVEFORMATEX);
        extra.size = wfx.cbSize;
    }
    return extra;
}

// The block when the row that applies is of that kind, else NULL.
void* BlockOf(const AM_MEDIA_TYPE& mt, Block kind) {
    const VideoRow* row = ApplyingVideoRow(mt);
    return row && row->block == kind ? mt.pbFormat : nullptr;
}

// Bitmap heights may be negative for top-down pictures. Negating INT32_MIN would overflow, so it
// becomes INT32_MAX.
LONG Magnitude(LONG v) {
    return v < 0 ? (v == INT32_MIN ? INT32_MAX : -v) : v;
}

} // namespace

CEMMediaType::CEMMediaType(const AM_MEDIA_TYPE& source, HRESULT* result)
    : CMediaType(source, result) {}

BOOL CEMMediaType::IsEqual(const AM_MEDIA_TYPE* other) const {
    if (!other)
        return FALSE;
    // Equal sizes are established here, so the single length given to memcmp below fits both
    // blocks.
    if (!IsEqualGUID(majortype, other->majortype) || !IsEqualGUID(subtype, other->subtype) ||
        !IsEqualGUID(formattype, other->formattype) || cbFormat != other->cbFormat)
        return FALSE;
    if (cbFormat == 0)
        return TRUE;
    // With a size stated but a block missing, two types match only when both lack it; memcmp never
    // gets a null pointer.
    if (!pbFormat || !other->pbFormat)
        return pbFormat == other->pbFormat;
    return std::memcmp(pbFormat, other->pbFormat, cbFormat) == 0;
}

HRESULT CEMMediaType::Assign(const AM_MEDIA_TYPE* source) {
    if (!source)
        return E_POINTER;
    if (source == this)
        return S_OK;
    return Set(*source);
}

void CEMMediaType::Clear() {
    InitMediaType();
}

bool CEMMediaType::IsVideo() const {
    return IsEqualGUID(majortype, MEDIATYPE_Video);
}

// The pointer allows writing into the block although the method is const. The caller must not free
// it.
VIDEOINFOHEADER* CEMMediaType::GetVideoInfo() const {
    return static_cast<VIDEOINFOHEADER*>(BlockOf(*this, Block::VideoInfo));
}

VIDEOINFOHEADER2* CEMMediaType::GetVideoInfo2() const {
    return static_cast<VIDEOINFOHEADER2*>(BlockOf(*this, Block::VideoInfo2));
}

MPEG1VIDEOINFO* CEMMediaType::GetMpeg1VideoInfo() const {
    return static_cast<MPEG1VIDEOINFO*>(BlockOf(*this, Block::Mpeg1));
}

MPEG2VIDEOINFO* CEMMediaType::GetMpeg2VideoInfo() const {
    return static_cast<MPEG2VIDEOINFO*>(BlockOf(*this, Block::Mpeg2));
}

BITMAPINFOHEADER* CEMMediaType::GetBitmapInfoHeader() const {
    const VideoRow* row = ApplyingVideoRow(*this);
    return row ? reinterpret_cast<BITMAPINFOHEADER*>(pbFormat + row->bitmapHeader) : nullptr;
}

REFERENCE_TIME CEMMediaType::GetAvgTimePerFrame() const {
    if (!ApplyingVideoRow(*this))
        return kNoTime;
    REFERENCE_TIME t;
    std::memcpy(&t, pbFormat + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), sizeof(t));
    return t;
}

HRESULT CEMMediaType::SetAvgTimePerFrame(REFERENCE_TIME t) {
    // The sign is tested before the row, so a negative duration gives E_INVALIDARG even on a type
    // with no video block.
    if (t < 0)
        return E_INVALIDARG;
    if (!ApplyingVideoRow(*this))
        return E_FAIL;
    std::memcpy(pbFormat + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), &t, sizeof(t));
    return S_OK;
}

double CEMMediaType::GetFrameRate() const {
    const REFERENCE_TIME t = GetAvgTimePerFrame();
    // Durations are in units of 100 ns, so 400000 gives 25 frames per second. Zero is caught here
    // before it could become a divisor.
    if (t <= 0)
        return -1.0;
    return 10000000.0 / static_cast<double>(t);
}

BYTE* CEMMediaType::GetExtraData() const {
    ExtraData extra;
    // An MPEG block under a major type that is not video ends in the audio branch and gives NULL,
    // though its row would apply.
    if (IsVideo()) {
        if (const VideoRow* row = ApplyingVideoRow(*this))
            extra = VideoExtraData(*this, *row);
    } else {
        extra = AudioExtraData(*this);
    }
    return extra.size ? pbFormat + extra.offset : nullptr;
}

LONG CEMMediaType::GetExtraDataSize() const {
    ExtraData extra;
    // Because of the wider major-type rule, this can be nonzero while GetExtraData returns NULL.
    // Callers must test the pointer before using the size.
    if (const VideoRow* row = ApplyingVideoRow(*this, /*anyMajorButAudio=*/true))
        extra = VideoExtraData(*this, *row);
    else
        extra = AudioExtraData(*this);
    // A block stays far below 2 GB in practice; clamp rather than wrap.
    return extra.size > static_cast<ULONG>(INT32_MAX) ? INT32_MAX : static_cast<LONG>(extra.size);
}

HRESULT CEMMediaType::SetExtraData(const BYTE* data, LONG n) {
    if (!data)
        return E_POINTER;
    if (!pbFormat)
        return E_ACCESSDENIED;
    if (n < 1)
        return E_INVALIDARG;
    if (IsEqualGUID(majortype, MEDIATYPE_Audio))
        return E_NOTIMPL;
    if (IsEqualGUID(formattype, FORMAT_VideoInfo) || IsEqualGUID(formattype, FORMAT_VideoInfo2) ||
        IsEqualGUID(formattype, FORMAT_MPEGVideo))
        return E_NOTIMPL;
    if (!IsEqualGUID(formattype, FORMAT_MPEG2Video))
        return S_OK;
    if (cbFormat < kMpeg2HeaderSize)
        return E_INVALIDARG;

    // The header is saved on the stack because resetting the buffer frees the old block. For the
    // same reason data must not point into this type's own block, for instance at the result of
    // GetExtraData.
    BYTE header[kMpeg2HeaderSize];
    std::memcpy(header, pbFormat, sizeof(header));
    ResetFormatBuffer();
    // n <= INT32_MAX, so the size stays inside 32 bits.
    const ULONG size = kMpeg2HeaderSize + static_cast<ULONG>(n);
    BYTE* block = AllocFormatBuffer(size);
    if (!block)
        return E_POINTER;
    std::memset(block, 0, size);
    // The length and the data must be written after this copy, which also brings along the old
    // length at 116 and the old bytes at 132 to 135. With n = 10 the block has 146 bytes and the
    // new data fills offsets 132 to 141.
    std::memcpy(block, header, sizeof(header));
    const DWORD cbSequenceHeader = static_cast<DWORD>(n);
    std::memcpy(block + offsetof(MPEG2VIDEOINFO, cbSequenceHeader), &cbSequenceHeader,
                sizeof(cbSequenceHeader));
    std::memcpy(block + offsetof(MPEG2VIDEOINFO, dwSequenceHeader), data, static_cast<size_t>(n));
    return S_OK;
}

HRESULT CEMMediaType::GetSourceRect(RECT* out) const {
    if (!out)
        return E_POINTER;
    *out = RECT{};
    if (!pbFormat)
        return E_POINTER;
    // The row is looked up by format type alone, so that an unknown format and a known one with a
    // short block give different errors.
    const VideoRow* row = FindFormatRow(*this);
    if (!row)
        return E_INVALIDARG;
    if (cbFormat < row->minSize)
        return E_POINTER;
    RECT source;
    std::memcpy(&source, pbFormat, sizeof(source));
    // Differences in 64 bits: a rectangle of extreme coordinates must not wrap into a proper one.
    const int64_t width = static_cast<int64_t>(source.right) - source.left;
    const int64_t height = static_cast<int64_t>(source.bottom) - source.top;
    // The left edge must not be negative: {0, 0, 640, 480} is returned as it is, while {-8, 0,
    // 632, 480} falls through to the bitmap size.
    if (width > 0 && source.right > 0 && source.left >= 0 && height > 0) {
        *out = source;
        return S_OK;
    }
    // This lookup does apply the major-type rule, so a VideoInfo block under another major type
    // leaves the rectangle zero, still with S_OK. The height keeps its sign: a biHeight of -480
    // gives a bottom of -480.
    if (const BITMAPINFOHEADER* bih = GetBitmapInfoHeader()) {
        out->right = bih->biWidth;
        out->bottom = bih->biHeight;
    }
    return S_OK;
}

BOOL CEMMediaType::IsUsableVideoFormat() const {
    const VideoRow* row = ApplyingVideoRow(*this);
    if (!row || (row->block != Block::VideoInfo && row->block != Block::VideoInfo2))
        return FALSE;
    const BITMAPINFOHEADER* bih = GetBitmapInfoHeader();
    // The same row was found just above, so the bitmap header cannot be NULL here. Sizes are
    // compared without sign: 8 by -8 passes and 7 by 480 does not.
    return Magnitude(bih->biWidth) >= 8 && Magnitude(bih->biHeight) >= 8;
}
