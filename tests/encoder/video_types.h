// Uncompressed video media types as sources offer them, for the encoder's tests.
#pragma once

#include <cstring>

#include "platform/dshow/dshow.h"

namespace korvan::test {

// The first character goes into the lowest byte, so I420 is 0x30323449 and lies in little-endian
// memory in reading order.
inline constexpr DWORD kI420 = MakeFourCC('I', '4', '2', '0');
inline constexpr DWORD kIYUV = MakeFourCC('I', 'Y', 'U', 'V');
inline constexpr DWORD kYV12 = MakeFourCC('Y', 'V', '1', '2');
inline constexpr DWORD kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
inline constexpr DWORD kYUYV = MakeFourCC('Y', 'U', 'Y', 'V');
inline constexpr DWORD kUYVY = MakeFourCC('U', 'Y', 'V', 'Y');
inline constexpr DWORD kH264 = MakeFourCC('H', '2', '6', '4');
inline constexpr DWORD kX264 = MakeFourCC('X', '2', '6', '4');

// A video type: compression BI_RGB (0) with a bit count, or a FourCC. FORMAT_VideoInfo or
// FORMAT_VideoInfo2 (with interlace flags); the subtype follows the compression.
inline CMediaType VideoType(DWORD compression, WORD bits, LONG width, LONG height,
                            REFERENCE_TIME frameDuration, const GUID& format = FORMAT_VideoInfo,
                            DWORD interlaceFlags = 0) {
    // Fills type, subtype and format block together so that they agree. The bit count selects the
    // subtype for BI_RGB only; with a FourCC it is merely copied into the header.
    CMediaType mt;
    mt.SetType(&MEDIATYPE_Video);
    if (compression == BI_RGB) {
        // Only 24 and 32 bits have a subtype here. Another depth, such as 16, gets GUID_NULL,
        // which gives a test an RGB type without a usable subtype.
        mt.SetSubtype(bits == 24   ? &MEDIASUBTYPE_RGB24
                      : bits == 32 ? &MEDIASUBTYPE_RGB32
                                   : &GUID_NULL);
    } else {
        const GUID subtype = FourCCSubtype(compression);
        mt.SetSubtype(&subtype);
    }
    mt.SetFormatType(&format);
    // Will point into the format block owned by mt, so the common fields can be filled once for
    // both layouts.
    BITMAPINFOHEADER* header = nullptr;
    if (IsEqualGUID(format, FORMAT_VideoInfo2)) {
        auto* vih2 =
            reinterpret_cast<VIDEOINFOHEADER2*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER2)));
        // Fields not set below, such as the rectangles, the bit rate and biSizeImage, stay zero.
        std::memset(vih2, 0, sizeof(*vih2));
        vih2->AvgTimePerFrame = frameDuration;
        vih2->dwInterlaceFlags = interlaceFlags;
        header = &vih2->bmiHeader;
    } else {
        // Any format other than FORMAT_VideoInfo2 gets this layout, and the interlace flags are
        // then ignored because it has no field for them.
        auto* vih =
            reinterpret_cast<VIDEOINFOHEADER*>(mt.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
        std::memset(vih, 0, sizeof(*vih));
        vih->AvgTimePerFrame = frameDuration;
        header = &vih->bmiHeader;
    }
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = width;
    // The sign is kept; in an RGB bitmap header a negative height means that the rows run from top
    // to bottom.
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = bits;
    header->biCompression = compression;
    return mt;
}

// Asks for FORMAT_VideoInfo alone, so it is not the accessor for types built with
// FORMAT_VideoInfo2, whose header has other offsets.
inline const VIDEOINFOHEADER* VideoInfo(const AM_MEDIA_TYPE& mt) {
    return FormatAs<VIDEOINFOHEADER>(mt, FORMAT_VideoInfo);
}

} // namespace korvan::test
