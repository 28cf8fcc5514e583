/*
 * Describes a picture buffer from its media type, so that code reading it needs no arithmetic of
 * its own for each format. The table ties each format to its name and subtype and serves the
 * lookups in both directions. DescribePicture checks the type, settles the shown size, then
 * records offset, pitch and row length for each plane. Offsets and pitches follow the whole
 * bitmap, while row lengths and row counts follow the shown part.
 */
#include "decode/picture_layout.h"

#include <cstdint>
#include <cstring>

namespace korvan::host {
namespace {

struct FormatRow {
    PictureFormat format;
    const char* name;
    const GUID* subtype;
};

const FormatRow kFormats[] = {
    {PictureFormat::YV12, "yv12", &MEDIASUBTYPE_YV12},
    {PictureFormat::YUY2, "yuy2", &MEDIASUBTYPE_YUY2},
    {PictureFormat::RGB32, "rgb32", &MEDIASUBTYPE_RGB32},
    {PictureFormat::RGB24, "rgb24", &MEDIASUBTYPE_RGB24},
};

// Pictures larger than this on a side are refused.
constexpr int64_t kMaxSide = 1 << 16;

// Widens before negating, since the lowest LONG has no positive counterpart in 32 bits.
int64_t Magnitude(LONG v) {
    return v < 0 ? -static_cast<int64_t>(v) : v;
}

} // namespace

const char* PictureFormatName(PictureFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return row.name;
    // Not null, because callers append the result to strings.
    return "?";
}

// The match is exact, case included; *format is left alone when no name matches.
bool ParsePictureFormat(const char* name, PictureFormat* format) {
    for (const FormatRow& row : kFormats)
        if (std::strcmp(name, row.name) == 0) {
            *format = row.format;
            return true;
        }
    return false;
}

const GUID& PictureFormatSubtype(PictureFormat format) {
    for (const FormatRow& row : kFormats)
        if (row.format == format)
            return *row.subtype;
    return GUID_NULL;
}

bool DescribePicture(const AM_MEDIA_TYPE& type, PictureLayout* layout) {
    const FormatRow* row = nullptr;
    for (const FormatRow& r : kFormats)
        if (IsEqualGUID(type.subtype, *r.subtype))
            row = &r;
    const BITMAPINFOHEADER* bih = FormatBitmapHeader(type);
    // The format block is checked here because the cast to VIDEOINFOHEADER below holds only for
    // these two.
    if (!row || !bih || !IsEqualGUID(type.majortype, MEDIATYPE_Video) ||
        (!IsEqualGUID(type.formattype, FORMAT_VideoInfo) &&
         !IsEqualGUID(type.formattype, FORMAT_VideoInfo2)))
        return false;
    const int64_t w = Magnitude(bih->biWidth), h = Magnitude(bih->biHeight);
    // With sides of at most 65536 the products below stay far inside 64 bits.
    if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
        return false;
    // rcSource and AvgTimePerFrame sit at the same offsets in both headers.
    const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
    const RECT& shown = vih->rcSource;
    int64_t sw = w, sh = h;
    // The rectangle is used only when it starts at the top left and lies within the bitmap; an
    // empty one means the whole bitmap. A 1920 x 1088 bitmap with a 1920 x 1080 rectangle shows
    // 1080 rows, yet its second plane still starts after 1088.
    if (shown.left == 0 && shown.top == 0 && shown.right > 0 && shown.bottom > 0 &&
        shown.right <= w && shown.bottom <= h) {
        sw = shown.right;
        sh = shown.bottom;
    }

    *layout = PictureLayout();
    layout->format = row->format;
    layout->width = static_cast<LONG>(sw);
    layout->height = static_cast<LONG>(sh);
    layout->avgTimePerFrame = vih->AvgTimePerFrame;
    // Appends the next plane, so the order of the calls is the order in planes, on which
    // CPictureFile relies when it swaps V and U.
    auto plane = [&](size_t offset, int64_t pitch, int64_t rowBytes, int64_t rows) {
        PicturePlane& p = layout->planes[layout->planeCount++];
        p.offset = offset;
        p.pitch = static_cast<ptrdiff_t>(pitch);
        p.rowBytes = static_cast<size_t>(rowBytes);
        p.rows = static_cast<LONG>(rows);
    };
    switch (row->format) {
    case PictureFormat::YV12: {
        // Halves are rounded up: a 5 x 3 bitmap has 3 x 2 chroma planes, with V at 15, U at 21 and
        // 27 bytes in all.
        const int64_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        plane(0, w, sw, sh);
        plane(static_cast<size_t>(w * h), cw, (sw + 1) / 2, (sh + 1) / 2);
        plane(static_cast<size_t>(w * h + cw * ch), cw, (sw + 1) / 2, (sh + 1) / 2);
        layout->bufferBytes = static_cast<size_t>(w * h + 2 * cw * ch);
        break;
    }
    case PictureFormat::YUY2: {
        // Two pixels share 4 bytes, so a width of 5 takes three pairs, 12 bytes.
        const int64_t pitch = (w + 1) / 2 * 4;
        plane(0, pitch, (sw + 1) / 2 * 4, sh);
        layout->bufferBytes = static_cast<size_t>(pitch * h);
        break;
    }
    case PictureFormat::RGB32:
    case PictureFormat::RGB24: {
        const int bytes = row->format == PictureFormat::RGB32 ? 4 : 3;
        // Rounded up to a multiple of 4: 5 pixels of RGB24 are 15 bytes in a row of 16.
        const int64_t pitch = (w * bytes + 3) / 4 * 4;
        // Bottom-up bitmaps keep their top row last.
        const bool bottomUp = bih->biHeight > 0;
        // A bottom-up picture starts at its last row in memory and steps backwards: with 3 rows of
        // 16 bytes, offset 32 and pitch -16. Readers then get the top row first either way.
        plane(bottomUp ? static_cast<size_t>(pitch * (h - 1)) : 0, bottomUp ? -pitch : pitch,
              sw * bytes, sh);
        layout->bufferBytes = static_cast<size_t>(pitch * h);
        break;
    }
    }
    return true;
}

} // namespace korvan::host
