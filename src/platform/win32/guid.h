// GUID, its reference aliases, comparison, and DEFINE_GUID.
//
// DEFINE_GUID makes a C++17 inline constexpr variable, so every translation unit may include a
// header of definitions and the linker keeps one copy; there is no INITGUID step.
#pragma once

#include "platform/win32/win_types.h"

// Sixteen bytes without padding. The first three fields are native integers, so on a little-endian
// machine a Data1 of 0x00112233 lies in memory as 33 22 11 00, while Data4 keeps its bytes in text
// order.
struct GUID {
    DWORD Data1;
    WORD Data2;
    WORD Data3;
    BYTE Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
// The size check alone would still pass if fields of equal width were swapped, so the offsets are
// pinned too.
static_assert(offsetof(GUID, Data2) == 4 && offsetof(GUID, Data3) == 6 &&
                  offsetof(GUID, Data4) == 8,
              "GUID fields sit where the in-memory byte order puts them");

// Aliases of one type, so the compiler accepts a CLSID where an IID is expected and overloads
// cannot tell them apart.
typedef GUID IID;
typedef GUID CLSID;
typedef GUID FMTID;
typedef GUID* LPGUID;
typedef IID* LPIID;
typedef CLSID* LPCLSID;
typedef const GUID& REFGUID;
typedef const IID& REFIID;
typedef const CLSID& REFCLSID;
typedef const FMTID& REFFMTID;

// The casts drop high bits silently: a w1 of 0x12345 becomes 0x2345, where plain brace
// initialisation would refuse it. The semicolon comes from the place of use.
#define DEFINE_GUID(name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8)                               \
    inline constexpr GUID name = {static_cast<DWORD>(l),                                           \
                                  static_cast<WORD>(w1),                                           \
                                  static_cast<WORD>(w2),                                           \
                                  {static_cast<BYTE>(b1), static_cast<BYTE>(b2),                   \
                                   static_cast<BYTE>(b3), static_cast<BYTE>(b4),                   \
                                   static_cast<BYTE>(b5), static_cast<BYTE>(b6),                   \
                                   static_cast<BYTE>(b7), static_cast<BYTE>(b8)}}

// Compares field by field because memcmp is not constexpr; this way ids can also be compared at
// compile time.
inline constexpr bool IsEqualGUID(REFGUID a, REFGUID b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
        return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i])
            return false;
    return true;
}
inline constexpr bool IsEqualIID(REFIID a, REFIID b) {
    return IsEqualGUID(a, b);
}
inline constexpr bool IsEqualCLSID(REFCLSID a, REFCLSID b) {
    return IsEqualGUID(a, b);
}
// Serves IID and CLSID operands as well, since they are the same type.
inline constexpr bool operator==(REFGUID a, REFGUID b) {
    return IsEqualGUID(a, b);
}
inline constexpr bool operator!=(REFGUID a, REFGUID b) {
    return !IsEqualGUID(a, b);
}

DEFINE_GUID(GUID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(IID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
DEFINE_GUID(CLSID_NULL, 0x00000000, 0x0000, 0x0000, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00);
