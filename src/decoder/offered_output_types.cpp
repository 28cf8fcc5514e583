/*
 * Builds the uncompressed types offered downstream, computes their picture and buffer sizes, and
 * checks a requested type against the offer. kOutputFormats drives all of it:
 * BuildVideoOutputTypes walks the table and has MakeVideoOutputType build each entry with both
 * header kinds, and MatchOfferedOutputType looks the subtype up again to decide whether
 * orientation matters. HostTakesOnlyRgb inspects the running program and can supply the reason for
 * leaving the YUV entries out. The functions keep no state between calls.
 */
#include "decoder/offered_output_types.h"

#include <cstring>

#include "platform/win32/module_loader.h"
#include "platform/win32/wide_text.h"

namespace {

struct OutputFormat {
    const GUID* subtype;
    WORD bitCount;
    DWORD compression;
    // Decides three things: whether the entry is dropped from an RGB-only offer, the sign of
    // biHeight in the built type, and whether matching compares that sign.
    bool yuv;
};

constexpr DWORD kBiRgb = 0;

// In the order they are offered.
const OutputFormat kOutputFormats[] = {
    {&MEDIASUBTYPE_YV12, 12, MakeFourCC('Y', 'V', '1', '2'), true},
    {&MEDIASUBTYPE_YUY2, 16, MakeFourCC('Y', 'U', 'Y', '2'), true},
    {&MEDIASUBTYPE_RGB32, 32, kBiRgb, false},
    {&MEDIASUBTYPE_RGB24, 24, kBiRgb, false},
};

const OutputFormat* FindOutputFormat(const GUID& subtype) {
    for (const OutputFormat& f : kOutputFormats)
        if (IsEqualGUID(subtype, *f.subtype))
            return &f;
    return nullptr;
}

// Widens before negating, since the lowest LONG, -2147483648, has no positive counterpart in 32
// bits.
int64_t Magnitude(LONG v) {
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

// The programs that take only RGB from this decoder, lower-case.
const char16_t* const kRgbOnlyHosts[] = {u"explorer.exe", u"moviemk.exe", u"vado.exe"};

constexpr DWORD kHostPathLimit = 1024;

// The fields shared by both headers: rcSource at 0, AvgTimePerFrame at 40.
void FillVideoHeader(BYTE* block, LONG width, LONG height, REFERENCE_TIME avgTimePerFrame) {
    const RECT picture = {0, 0, width, static_cast<LONG>(Magnitude(height))};
    std::memcpy(block + offsetof(VIDEOINFOHEADER, rcSource), &picture, sizeof(picture));
    std::memcpy(block + offsetof(VIDEOINFOHEADER, rcTarget), &picture, sizeof(picture));
    std::memcpy(block + offsetof(VIDEOINFOHEADER, AvgTimePerFrame), &avgTimePerFrame,
                sizeof(avgTimePerFrame));
}

} // namespace

// A magnitude times a bit count stays below 2^48; only the last product can leave 64 bits.
int64_t VideoPictureBytes(LONG width, LONG height, int bitCount) {
    // Each row is cut to whole bytes before the rows are multiplied: 5 x 3 at 12 bits gives 60 / 8
    // = 7 bytes a row, 21 in all.
    int64_t bytes = 0;
    if (bitCount < 0 ||
        __builtin_mul_overflow(Magnitude(width) * bitCount / 8, Magnitude(height), &bytes))
        return -1;
    return bytes > INT32_MAX ? -1 : bytes;
}

int64_t OutputBufferBytes(LONG width, LONG height, int bitCount) {
    // The width is padded first and bits become bytes only at the end: 5 x 3 at 12 bits becomes 8
    // x 12 x 3 = 288 bits, 36 bytes, against 21 from VideoPictureBytes. A 3 x 1 picture gives 48
    // bits, 6 bytes, rounded up to 8.
    const int64_t w = (Magnitude(width) + 3) / 4 * 4;
    int64_t bits = 0;
    if (bitCount < 0 || __builtin_mul_overflow(w * bitCount, Magnitude(height), &bits))
        return -1;
    const int64_t bytes = (bits / 8 + 3) / 4 * 4;
    return bytes > INT32_MAX ? -1 : bytes;
}

HRESULT MakeVideoOutputType(const CMediaType* input, const GUID& subtype, VideoHeaderKind kind,
                            CMediaType* out) {
    if (!input || !out)
        return E_POINTER;
    HRESULT hr = S_OK;
    const CEMMediaType source(*input, &hr);
    if (FAILED(hr))
        return hr;
    if (!source.IsVideo())
        return E_INVALIDARG;
    const BITMAPINFOHEADER* inputHeader = source.GetBitmapInfoHeader();
    if (!inputHeader)
        return E_POINTER;
    const OutputFormat* format = FindOutputFormat(subtype);
    if (!format)
        return E_INVALIDARG;
    const LONG w = inputHeader->biWidth;
    const LONG h = inputHeader->biHeight;
    const int64_t imageBytes = VideoPictureBytes(w, h, format->bitCount);
    // The second test matters for a width of 0: the image is then 0 bytes and passes the first,
    // yet a height of -2147483648 has a magnitude that no LONG biHeight can hold.
    if (imageBytes < 0 || Magnitude(h) > INT32_MAX)
        return E_INVALIDARG;

    // The refusals above leave *out untouched; from here its former content is lost, even when
    // AllocFormatBuffer then fails.
    out->InitMediaType();
    out->SetType(&MEDIATYPE_Video);
    out->SetSubtype(&subtype);
    out->SetTemporalCompression(FALSE);
    const bool v2 = kind == VideoHeaderKind::VideoInfo2;
    const ULONG blockSize = v2 ? sizeof(VIDEOINFOHEADER2) : sizeof(VIDEOINFOHEADER);
    BYTE* block = out->AllocFormatBuffer(blockSize);
    if (!block)
        return E_OUTOFMEMORY;
    std::memset(block, 0, blockSize);
    out->SetFormatType(v2 ? &FORMAT_VideoInfo2 : &FORMAT_VideoInfo);
    FillVideoHeader(block, w, h, source.GetAvgTimePerFrame());

    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = w;
    // The input's own sign is dropped: 1080 and -1080 both give 1080 for YUV and -1080 for RGB.
    // MatchOfferedOutputType depends on this sign for RGB.
    bih.biHeight = static_cast<LONG>(format->yuv ? Magnitude(h) : -Magnitude(h));
    bih.biPlanes = 1;
    bih.biBitCount = format->bitCount;
    bih.biCompression = format->compression;
    bih.biSizeImage = static_cast<DWORD>(imageBytes);
    if (v2) {
        auto* vih2 = reinterpret_cast<VIDEOINFOHEADER2*>(block);
        vih2->dwPictAspectRatioX = static_cast<DWORD>(Magnitude(w));
        vih2->dwPictAspectRatioY = static_cast<DWORD>(Magnitude(h));
        vih2->bmiHeader = bih;
    } else {
        reinterpret_cast<VIDEOINFOHEADER*>(block)->bmiHeader = bih;
    }
    out->SetSampleSize(bih.biSizeImage);
    return S_OK;
}

void BuildVideoOutputTypes(const CMediaType& input, bool yuv, std::vector<CMediaType>* list) {
    list->clear();
    for (const OutputFormat& format : kOutputFormats) {
        if (format.yuv && !yuv)
            continue;
        for (VideoHeaderKind kind : {VideoHeaderKind::VideoInfo2, VideoHeaderKind::VideoInfo}) {
            CMediaType type;
            // Each format is tried on its own, so a large picture can lose some of them: 30000 x
            // 30000 fits as YV12 (1.35e9 bytes) and YUY2 (1.8e9), but not as RGB32 or RGB24, which
            // leaves four types.
            if (SUCCEEDED(MakeVideoOutputType(&input, *format.subtype, kind, &type)))
                list->push_back(type);
        }
    }
}

bool HostTakesOnlyRgb() {
    WCHAR path[kHostPathLimit + 1] = {};
    // A null module means the executable of the running process, not the library holding this
    // code.
    const DWORD n = GetModuleFileNameW(nullptr, path, kHostPathLimit);
    // A truncated path is reported as the full buffer size, so reaching the limit means the end,
    // where the program name stands, may be missing.
    if (n == 0 || n >= kHostPathLimit)
        return false;
    if (_wcslwr_s(path, kHostPathLimit + 1) != 0)
        return false;
    const std::u16string host(path, n);
    // The search covers the whole path, so a name also matches inside a folder or a longer file
    // name.
    for (const char16_t* name : kRgbOnlyHosts)
        if (host.find(name) != std::u16string::npos)
            return true;
    return false;
}

HRESULT MatchOfferedOutputType(const std::vector<CMediaType>& offered,
                               const CMediaType* requested) {
    if (!requested)
        return E_POINTER;
    // A mismatch moves on to the next offered type, because the same subtype is normally listed
    // twice, once per header kind.
    for (const CMediaType& type : offered) {
        if (!IsEqualGUID(type.majortype, requested->majortype) ||
            !IsEqualGUID(type.subtype, requested->subtype) ||
            !IsEqualGUID(type.formattype, requested->formattype))
            continue;
        if (!type.pbFormat || type.cbFormat < 1 || !requested->pbFormat || requested->cbFormat < 1)
            continue;
        if (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) &&
            !IsEqualGUID(type.formattype, FORMAT_VideoInfo2))
            continue;
        const OutputFormat* format = FindOutputFormat(type.subtype);
        if (format && !format->yuv) {
            const BITMAPINFOHEADER* mine = FormatBitmapHeader(type);
            const BITMAPINFOHEADER* theirs = FormatBitmapHeader(*requested);
            if (!mine || !theirs)
                continue;
            // Strict comparisons on both sides let a height of 0 match either orientation. Against
            // an offered -1080, a requested 1080 is passed over while -720 is accepted.
            if ((mine->biHeight < 0 && theirs->biHeight > 0) ||
                (mine->biHeight > 0 && theirs->biHeight < 0))
                continue;
        }
        return S_OK;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}
