/*
 * Converts GUIDs to and from the 38-character registry form. Both text-producing functions go
 * through WriteGuid, which fills exactly 38 characters and leaves the terminator to its caller.
 * Both parsing functions set the result to the null id first and then call ParseGuid, which stores
 * a value only after the whole text has passed; they differ in the error code for malformed text.
 */
#include "platform/win32/guid_text.h"

#include "platform/win32/com_memory.h"

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The 38 characters of the registry form, without a terminator.
void WriteGuid(REFGUID guid, OLECHAR* out) {
    int at = 0;
    // Emits a fixed number of digits from the highest down, so leading zeros stay: for 4 digits
    // the shifts are 12, 8, 4 and 0, and 0x2B gives "002B".
    auto hex = [&](uint64_t value, int digits) {
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out[at++] = static_cast<OLECHAR>(kHexDigits[(value >> shift) & 0xF]);
    };
    out[at++] = u'{';
    hex(guid.Data1, 8);
    out[at++] = u'-';
    hex(guid.Data2, 4);
    out[at++] = u'-';
    hex(guid.Data3, 4);
    out[at++] = u'-';
    // The first two bytes of Data4 make the fourth group and the other six the fifth.
    hex(guid.Data4[0], 2);
    hex(guid.Data4[1], 2);
    out[at++] = u'-';
    for (int i = 2; i < 8; ++i)
        hex(guid.Data4[i], 2);
    out[at++] = u'}';
}

int HexValue(OLECHAR c) {
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Strict parse of the registry form; the text must end right after the closing brace.
bool ParseGuid(LPCOLESTR text, GUID* out) {
    // Never read past the text's terminator: check the length before looking at positions.
    for (int i = 0; i < KORVAN_GUID_STRING_LENGTH; ++i) {
        // Stopping at the first terminator also makes text[38] readable for the next check.
        if (text[i] == 0)
            return false;
    }
    // The dash positions follow from the group widths: 1 + 8 = 9, then 9 + 1 + 4 = 14, 19 and 24.
    if (text[KORVAN_GUID_STRING_LENGTH] != 0 || text[0] != u'{' || text[37] != u'}' ||
        text[9] != u'-' || text[14] != u'-' || text[19] != u'-' || text[24] != u'-')
        return false;
    int at = 1;
    bool ok = true;
    auto hex = [&](int digits) {
        uint64_t value = 0;
        for (int i = 0; i < digits; ++i) {
            const int v = HexValue(text[at++]);
            // A bad digit counts as 0 and clears ok for good; parsing goes on, so the positions
            // stay in step.
            ok = ok && v >= 0;
            value = (value << 4) | static_cast<uint64_t>(v < 0 ? 0 : v);
        }
        return value;
    };
    GUID guid{};
    guid.Data1 = static_cast<DWORD>(hex(8));
    // Steps over a dash whose place was checked above.
    ++at;
    guid.Data2 = static_cast<WORD>(hex(4));
    ++at;
    guid.Data3 = static_cast<WORD>(hex(4));
    ++at;
    guid.Data4[0] = static_cast<BYTE>(hex(2));
    guid.Data4[1] = static_cast<BYTE>(hex(2));
    ++at;
    for (int i = 2; i < 8; ++i)
        guid.Data4[i] = static_cast<BYTE>(hex(2));
    // On failure *out is not touched, so the caller's null id stands.
    if (!ok)
        return false;
    *out = guid;
    return true;
}

} // namespace

HRESULT StringFromCLSID(REFCLSID clsid, LPOLESTR* text) {
    if (!text)
        return E_INVALIDARG;
    *text =
        static_cast<LPOLESTR>(CoTaskMemAlloc((KORVAN_GUID_STRING_LENGTH + 1) * sizeof(OLECHAR)));
    if (!*text)
        return E_OUTOFMEMORY;
    WriteGuid(clsid, *text);
    (*text)[KORVAN_GUID_STRING_LENGTH] = 0;
    return S_OK;
}

HRESULT StringFromIID(REFIID iid, LPOLESTR* text) {
    return StringFromCLSID(iid, text);
}

int StringFromGUID2(REFGUID guid, LPOLESTR text, int capacity) {
    // A buffer that is too small is left unwritten, never filled in part.
    if (!text || capacity < KORVAN_GUID_STRING_LENGTH + 1)
        return 0;
    WriteGuid(guid, text);
    text[KORVAN_GUID_STRING_LENGTH] = 0;
    return KORVAN_GUID_STRING_LENGTH + 1;
}

HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_NULL;
    if (!text)
        return S_OK;
    return ParseGuid(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR text, LPIID iid) {
    if (!iid)
        return E_INVALIDARG;
    *iid = IID_NULL;
    if (!text)
        return S_OK;
    return ParseGuid(text, iid) ? S_OK : E_INVALIDARG;
}
