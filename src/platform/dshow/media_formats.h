// Format blocks carried in AM_MEDIA_TYPE::pbFormat. Their layouts are read
// byte for byte by peers, so every offset the system reads is pinned.
#pragma once

#include "platform/dshow/dshow_types.h"

struct VIDEOINFOHEADER {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    // Counted in 100-nanosecond units, so 25 frames a second is 400000.
    REFERENCE_TIME AvgTimePerFrame;
    BITMAPINFOHEADER bmiHeader;
};
// Two 16-byte RECTs and two DWORDs make 40 bytes, the 8-byte frame time brings it to 48, and the
// 40-byte bitmap header ends it at 88.
static_assert(sizeof(VIDEOINFOHEADER) == 88, "VIDEOINFOHEADER layout");
static_assert(offsetof(VIDEOINFOHEADER, rcSource) == 0, "VIDEOINFOHEADER layout");
static_assert(offsetof(VIDEOINFOHEADER, AvgTimePerFrame) == 40, "VIDEOINFOHEADER layout");
static_assert(offsetof(VIDEOINFOHEADER, bmiHeader) == 48, "VIDEOINFOHEADER layout");

inline constexpr DWORD AMINTERLACE_IsInterlaced = 0x00000001;

// Matches VIDEOINFOHEADER up to offset 48. Six more DWORDs then push bmiHeader from 48 to 72, so
// the two cannot be read as each other and the format type must be checked first.
struct VIDEOINFOHEADER2 {
    RECT rcSource;
    RECT rcTarget;
    DWORD dwBitRate;
    DWORD dwBitErrorRate;
    REFERENCE_TIME AvgTimePerFrame;
    DWORD dwInterlaceFlags;
    DWORD dwCopyProtectFlags;
    DWORD dwPictAspectRatioX;
    DWORD dwPictAspectRatioY;
    // Both names share one DWORD, so the union adds 4 bytes and not 8.
    union {
        DWORD dwControlFlags;
        DWORD dwReserved1;
    };
    DWORD dwReserved2;
    BITMAPINFOHEADER bmiHeader;
};
static_assert(sizeof(VIDEOINFOHEADER2) == 112, "VIDEOINFOHEADER2 layout");
static_assert(offsetof(VIDEOINFOHEADER2, AvgTimePerFrame) == 40, "VIDEOINFOHEADER2 layout");
static_assert(offsetof(VIDEOINFOHEADER2, dwInterlaceFlags) == 48, "VIDEOINFOHEADER2 layout");
static_assert(offsetof(VIDEOINFOHEADER2, dwPictAspectRatioX) == 56, "VIDEOINFOHEADER2 layout");
static_assert(offsetof(VIDEOINFOHEADER2, bmiHeader) == 72, "VIDEOINFOHEADER2 layout");

// The sequence header runs on past the structure for cbSequenceHeader bytes.
struct MPEG1VIDEOINFO {
    VIDEOINFOHEADER hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    BYTE bSequenceHeader[1];
};
// 88 bytes of hdr plus the start time code give 92. The sequence bytes start at 96, yet sizeof is
// larger because of the array element and padding, so size checks must use offsetof.
static_assert(offsetof(MPEG1VIDEOINFO, cbSequenceHeader) == 92, "MPEG1VIDEOINFO layout");
static_assert(offsetof(MPEG1VIDEOINFO, bSequenceHeader) == 96, "MPEG1VIDEOINFO layout");
// With a 12-byte sequence header this gives 96 + 12 = 108. The count is taken as stated;
// FormatSequenceHeader is what compares it with the block's real size.
#define SIZE_MPEG1VIDEOINFO(pv) (offsetof(MPEG1VIDEOINFO, bSequenceHeader) + (pv)->cbSequenceHeader)

// dwSequenceHeader runs on past the structure for cbSequenceHeader bytes.
struct MPEG2VIDEOINFO {
    VIDEOINFOHEADER2 hdr;
    DWORD dwStartTimeCode;
    DWORD cbSequenceHeader;
    DWORD dwProfile;
    DWORD dwLevel;
    DWORD dwFlags;
    DWORD dwSequenceHeader[1];
};
// 112 bytes of hdr and five DWORDs reach 132, where the one-element array starts.
static_assert(sizeof(MPEG2VIDEOINFO) == 136, "MPEG2VIDEOINFO layout");
static_assert(offsetof(MPEG2VIDEOINFO, hdr.bmiHeader) == 72, "MPEG2VIDEOINFO layout");
static_assert(offsetof(MPEG2VIDEOINFO, cbSequenceHeader) == 116, "MPEG2VIDEOINFO layout");
static_assert(offsetof(MPEG2VIDEOINFO, dwFlags) == 128, "MPEG2VIDEOINFO layout");
static_assert(offsetof(MPEG2VIDEOINFO, dwSequenceHeader) == 132, "MPEG2VIDEOINFO layout");
// cbSequenceHeader counts bytes although the array is of DWORDs: 20 gives 132 + 20 = 152.
#define SIZE_MPEG2VIDEOINFO(pv)                                                                    \
    (offsetof(MPEG2VIDEOINFO, dwSequenceHeader) + (pv)->cbSequenceHeader)

inline constexpr WORD WAVE_FORMAT_PCM = 0x0001;
inline constexpr WORD WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

// cbSize extra bytes follow the 18-byte header.
#pragma pack(push, 1)
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    // For PCM this is nSamplesPerSec times nBlockAlign: 48000 * 4 = 192000.
    DWORD nAvgBytesPerSec;
    // For PCM, channels times bits divided by 8: 2 * 16 / 8 = 4.
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
// Without the one-byte packing the DWORD members would round the size up to 20, and the extra
// bytes would be looked for two bytes too late.
static_assert(sizeof(WAVEFORMATEX) == 18, "WAVEFORMATEX layout");
static_assert(offsetof(WAVEFORMATEX, cbSize) == 16, "WAVEFORMATEX layout");
