// Plain Windows records that cross boundaries: geometry, bitmap header, system information,
// counted GUID arrays and property-page information. Layouts are checked where peers read them.
#pragma once

#include "platform/win32/guid.h"
#include "platform/win32/win_types.h"

// Declares plain records whose memory layout is part of their contract, so they can be handed over
// by pointer or as raw bytes without conversion. Fields use the fixed-width types of win_types.h,
// and static assertions stop the build when a checked size or offset moves. Some records embed
// others: BITMAPINFO starts with BITMAPINFOHEADER, PROPPAGEINFO holds a SIZE and MSG a POINT, so a
// change to an inner record also moves the outer one.
struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;
static_assert(sizeof(RECT) == 16, "RECT is four LONGs");

struct POINT {
    LONG x;
    LONG y;
};
struct SIZE {
    LONG cx;
    LONG cy;
};
typedef SIZE* LPSIZE;

// One 64-bit count in two halves: (high << 32) | low, so high 1 and low 0 give 4294967296. Widen
// the high half before shifting. The struct is only 4-byte aligned, so copy the halves rather than
// casting its address to a 64-bit pointer.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};
static_assert(sizeof(FILETIME) == 8, "FILETIME is two DWORDs");

// Uncompressed bitmap layout; the video formats embed this header byte for byte.
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    // Signed because Windows uses the sign for row order: positive is bottom-up, negative
    // top-down. Take the magnitude before computing sizes.
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    // Rows are padded to 4 bytes: ((width * bits + 31) / 32) * 4, so 3 pixels of 24 bits take 12
    // bytes, not 9.
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
typedef BITMAPINFOHEADER* PBITMAPINFOHEADER;
typedef BITMAPINFOHEADER* LPBITMAPINFOHEADER;
static_assert(sizeof(BITMAPINFOHEADER) == 40, "BITMAPINFOHEADER is 40 bytes");
// The size check alone would miss two swapped fields of equal width, such as biWidth and biHeight,
// so the offsets are pinned too.
static_assert(offsetof(BITMAPINFOHEADER, biWidth) == 4 &&
                  offsetof(BITMAPINFOHEADER, biHeight) == 8 &&
                  offsetof(BITMAPINFOHEADER, biPlanes) == 12 &&
                  offsetof(BITMAPINFOHEADER, biBitCount) == 14 &&
                  offsetof(BITMAPINFOHEADER, biCompression) == 16 &&
                  offsetof(BITMAPINFOHEADER, biSizeImage) == 20 &&
                  offsetof(BITMAPINFOHEADER, biXPelsPerMeter) == 24 &&
                  offsetof(BITMAPINFOHEADER, biYPelsPerMeter) == 28 &&
                  offsetof(BITMAPINFOHEADER, biClrUsed) == 32 &&
                  offsetof(BITMAPINFOHEADER, biClrImportant) == 36,
              "BITMAPINFOHEADER field offsets");

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    // Stands for a table of variable length: 256 colours need 40 + 256 * 4 = 1064 bytes, while
    // sizeof counts only the first entry.
    RGBQUAD bmiColors[1];
};
static_assert(sizeof(BITMAPINFO) == 44, "BITMAPINFO is the header and one colour");

inline constexpr DWORD BI_RGB = 0;
inline constexpr DWORD BI_RLE8 = 1;
inline constexpr DWORD BI_RLE4 = 2;
inline constexpr DWORD BI_BITFIELDS = 3;

struct SYSTEM_INFO {
    union {
        DWORD dwOemId;
        struct {
            WORD wProcessorArchitecture;
            WORD wReserved;
        };
    };
    DWORD dwPageSize;
    LPVOID lpMinimumApplicationAddress;
    LPVOID lpMaximumApplicationAddress;
    DWORD_PTR dwActiveProcessorMask;
    DWORD dwNumberOfProcessors;
    DWORD dwProcessorType;
    DWORD dwAllocationGranularity;
    WORD wProcessorLevel;
    WORD wProcessorRevision;
};
typedef SYSTEM_INFO* LPSYSTEM_INFO;
// The fields fill 48 bytes without padding: 8 before the pointers, 24 for the pointers and mask,
// 16 after them.
static_assert(sizeof(SYSTEM_INFO) == 48, "SYSTEM_INFO has the 64-bit Windows layout");

inline constexpr WORD PROCESSOR_ARCHITECTURE_INTEL = 0;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM = 5;
inline constexpr WORD PROCESSOR_ARCHITECTURE_AMD64 = 9;
inline constexpr WORD PROCESSOR_ARCHITECTURE_ARM64 = 12;
inline constexpr WORD PROCESSOR_ARCHITECTURE_UNKNOWN = 0xFFFF;
inline constexpr DWORD PROCESSOR_INTEL_PENTIUM = 586;
inline constexpr DWORD PROCESSOR_AMD_X8664 = 8664;

// A counted array of GUIDs; the callee allocates pElems with CoTaskMemAlloc, the caller frees.
struct CAUUID {
    // Counts GUIDs, not bytes.
    ULONG cElems;
    GUID* pElems;
};

struct PROPPAGEINFO {
    ULONG cb;
    LPOLESTR pszTitle;
    SIZE size;
    LPOLESTR pszDocString;
    LPOLESTR pszHelpFile;
    DWORD dwHelpContext;
};
typedef PROPPAGEINFO* LPPROPPAGEINFO;

struct MSG {
    HWND hwnd;
    UINT message;
    // Pointer-sized, so a message can carry an address in either parameter without losing its
    // upper half.
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
typedef MSG* LPMSG;
