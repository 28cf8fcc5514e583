/*
 * Describes uncompressed pictures in five layouts, as media types and buffer sizes, and converts
 * planar I420 into each of them. Sizes and conversion share the same chroma and pitch helpers, so
 * a buffer of SourcePictureBytes fits exactly what ConvertFromI420 fills; a change to one helper
 * moves both. Width and height are expected to be positive, with row direction passed separately
 * as topDown.
 */
#include "encode/source_picture_format.h"

#include <cstring>
#include <numeric>

#include <libyuv.h>

namespace korvan::host {
namespace {

struct FormatRow {
    SourceFormat format;
    const char* name;
    const GUID* subtype;
    DWORD compression;
    WORD bitCount;
};

// For the planar formats bitCount is an average: 8 bits of luma plus two chroma samples shared by
// four pixels make 12. The names are what ParseSourceFormat accepts, in exactly this spelling.
const FormatRow kFormats[] = {
    {SourceFormat::I420, "i420", &MEDIASUBTYPE_I420, MakeFourCC('I', '4', '2', '0'), 12},
    {SourceFormat::YV12, "yv12", &MEDIASUBTYPE_YV12, MakeFourCC('Y', 'V', '1', '2'), 12},
    {SourceFormat::YUY2, "yuy2", &MEDIASUBTYPE_YUY2, MakeFourCC('Y', 'U', 'Y', '2'), 16},
    {SourceFormat::RGB24, "rgb24", &MEDIASUBTYPE_RGB24, BI_RGB, 24},
    {SourceFormat::RGB32, "rgb32", &MEDIASUBTYPE_RGB32, BI_RGB, 32},
};

const FormatRow& RowOf(SourceFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row;
    // A value without a row falls back to I420, so the returned reference is always valid.
    return kFormats[0];
}

// Rounds up so that an odd last column still has a chroma sample: width 5 gives 3.
size_t ChromaWidth(LONG w) {
    return (static_cast<size_t>(w) + 1) / 2;
}
size_t ChromaHeight(LONG h) {
    return (static_cast<size_t>(h) + 1) / 2;
}

// The distance from one row to the next of a packed format.
size_t PackedPitch(SourceFormat format, LONG w) {
    switch (format) {
    case SourceFormat::YUY2:
        // Four bytes hold two pixels, and an odd width takes a whole pair for its last one: width
        // 5 gives 3 pairs, 12 bytes.
        return ChromaWidth(w) * 4;
    case SourceFormat::RGB24:
        // Bitmap rows are padded to a multiple of four bytes: width 5 needs 15 and gets 16, width
        // 4 needs exactly 12.
        return (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    case SourceFormat::RGB32:
        return static_cast<size_t>(w) * 4;
    // Planar formats have no single pitch; ConvertFromI420 asks for them too but does not use the
    // 0.
    default:
        return 0;
    }
}

} // namespace

const char* SourceFormatName(SourceFormat format) {
    return RowOf(format).name;
}

bool ParseSourceFormat(const std::string& name, SourceFormat* format) {
    for (const FormatRow& row : kFormats)
        if (name == row.name) {
            *format = row.format;
            return true;
        }
    return false;
}

bool IsRgbFormat(SourceFormat format) {
    return format == SourceFormat::RGB24 || format == SourceFormat::RGB32;
}

// Counted from the planes or padded rows rather than from bitCount, which would be wrong for odd
// sizes: I420 at 5x3 takes 15 + 2 * 3 * 2 = 27 bytes, where 12 bits a pixel would give 22.5.
size_t SourcePictureBytes(SourceFormat format, LONG width, LONG height) {
    if (format == SourceFormat::I420 || format == SourceFormat::YV12)
        return static_cast<size_t>(width) * static_cast<size_t>(height) +
               2 * ChromaWidth(width) * ChromaHeight(height);
    return PackedPitch(format, width) * static_cast<size_t>(height);
}

CMediaType SourcePictureType(SourceFormat format, LONG width, LONG height,
                             REFERENCE_TIME avgTimePerFrame, bool topDown) {
    const FormatRow& row = RowOf(format);
    const size_t bytes = SourcePictureBytes(format, width, height);
    VIDEOINFOHEADER vih{};
    vih.rcSource = {0, 0, width, height};
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = avgTimePerFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    // A negative height marks a top-down bitmap, which has a meaning for RGB only; YUV types
    // ignore topDown. The rectangles above keep the positive height.
    vih.bmiHeader.biHeight = IsRgbFormat(format) && topDown ? -height : height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = row.bitCount;
    vih.bmiHeader.biCompression = row.compression;
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(bytes);

    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(row.subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetTemporalCompression(FALSE);
    type.SetSampleSize(static_cast<ULONG>(bytes));
    type.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    return type;
}

CMediaType SourcePictureTypeWithAspect(SourceFormat format, LONG width, LONG height,
                                       REFERENCE_TIME avgTimePerFrame, bool topDown, int sarNum,
                                       int sarDen) {
    CMediaType type = SourcePictureType(format, width, height, avgTimePerFrame, topDown);
    // Points into the format block of type, so everything needed is copied to vih2 before
    // SetFormat replaces that block.
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.Format());
    VIDEOINFOHEADER2 vih2{};
    vih2.rcSource = vih->rcSource;
    vih2.rcTarget = vih->rcTarget;
    vih2.AvgTimePerFrame = vih->AvgTimePerFrame;
    vih2.bmiHeader = vih->bmiHeader;
    // The header wants the aspect of the whole picture, not of a pixel: 720x576 with 16:11 gives
    // 11520:6336, divided by 576 to 20:11. The products are 64-bit so that they cannot overflow
    // before the reduction.
    int64_t x = static_cast<int64_t>(width) * sarNum, y = static_cast<int64_t>(height) * sarDen;
    const int64_t g = std::gcd(x, y);
    // The divisor is 0 only when both products are 0; the check avoids dividing by it.
    if (g > 0) {
        x /= g;
        y /= g;
    }
    vih2.dwPictAspectRatioX = static_cast<DWORD>(x);
    vih2.dwPictAspectRatioY = static_cast<DWORD>(y);
    type.SetFormatType(&FORMAT_VideoInfo2);
    type.SetFormat(reinterpret_cast<BYTE*>(&vih2), sizeof(vih2));
    return type;
}

// Expects i420 tightly packed: luma rows of width bytes, then U, then V, without padding. Only the
// RGB cases look at topDown, so the caller should pass the same value here as to
// SourcePictureType.
void ConvertFromI420(SourceFormat format, bool topDown, LONG width, LONG height, const BYTE* i420,
                     BYTE* out) {
    const size_t lumaBytes = static_cast<size_t>(width) * static_cast<size_t>(height);
    const size_t chromaBytes = ChromaWidth(width) * ChromaHeight(height);
    const BYTE* y = i420;
    const BYTE* u = y + lumaBytes;
    const BYTE* v = u + chromaBytes;
    const int cw = static_cast<int>(ChromaWidth(width));
    const int pitch = static_cast<int>(PackedPitch(format, width));
    // libyuv writes the picture upside down for a negative height: bottom-up bitmaps.
    const int rgbHeight = topDown ? height : -height;
    switch (format) {
    case SourceFormat::I420:
        std::memcpy(out, i420, lumaBytes + 2 * chromaBytes);
        break;
    case SourceFormat::YV12:
        std::memcpy(out, y, lumaBytes);
        // YV12 stores V ahead of U, so the chroma planes trade places.
        std::memcpy(out + lumaBytes, v, chromaBytes);
        std::memcpy(out + lumaBytes + chromaBytes, u, chromaBytes);
        break;
    case SourceFormat::YUY2:
        libyuv::I420ToYUY2(y, width, u, cw, v, cw, out, pitch, width, height);
        break;
    case SourceFormat::RGB24:
        // libyuv writes just width * 3 bytes a row and would leave old buffer content in the gap,
        // one byte a row at width 5.
        if (pitch > width * 3) // the padding of the rows is left zero
            std::memset(out, 0, static_cast<size_t>(pitch) * static_cast<size_t>(height));
        libyuv::I420ToRGB24(y, width, u, cw, v, cw, out, pitch, width, rgbHeight);
        break;
    case SourceFormat::RGB32:
        // libyuv names ARGB after the little-endian word; in memory the bytes run B, G, R, A,
        // which is the order of RGB32.
        libyuv::I420ToARGB(y, width, u, cw, v, cw, out, pitch, width, rgbHeight);
        break;
    }
}

} // namespace korvan::host
