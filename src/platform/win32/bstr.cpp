#include "platform/win32/bstr.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32/wide_text.h"

namespace {

// The byte length prefix is 32 bits, so a BSTR holds at most this many bytes of text.
constexpr uint64_t kMaxBytes = 0xFFFFFFFFull - sizeof(uint32_t) - sizeof(OLECHAR);

uint32_t* Header(BSTR text) {
    return reinterpret_cast<uint32_t*>(text) - 1;
}

// A block of byteLength bytes of text plus prefix and a zero character; NULL when too large.
BSTR AllocateBytes(const void* source, uint64_t byteLength) {
    if (byteLength > kMaxBytes)
        return nullptr;
    const uint64_t total = sizeof(uint32_t) + byteLength + sizeof(OLECHAR) + 1;
    auto* block = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(total)));
    if (!block)
        return nullptr;
    const auto length = static_cast<uint32_t>(byteLength);
    std::memcpy(block, &length, sizeof length);
    uint8_t* text = block + sizeof(uint32_t);
    if (source)
        std::memcpy(text, source, static_cast<size_t>(byteLength));
    else
        std::memset(text, 0, static_cast<size_t>(byteLength));
    // Two zero bytes after the text, and one more so an odd byte length still ends in a full
    // zero character.
    std::memset(text + byteLength, 0, sizeof(OLECHAR) + 1);
    return reinterpret_cast<BSTR>(text);
}

} // namespace

BSTR SysAllocString(const OLECHAR* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT len) {
    return AllocateBytes(text, static_cast<uint64_t>(len) * sizeof(OLECHAR));
}

BSTR SysAllocStringByteLen(LPCSTR bytes, UINT len) {
    return AllocateBytes(bytes, len);
}

INT SysReAllocString(BSTR* target, const OLECHAR* text) {
    if (!target)
        return FALSE;
    if (!text) {
        SysFreeString(*target);
        *target = nullptr;
        return TRUE;
    }
    return SysReAllocStringLen(target, text,
                               static_cast<UINT>(std::char_traits<char16_t>::length(text)));
}

INT SysReAllocStringLen(BSTR* target, const OLECHAR* text, UINT len) {
    if (!target)
        return FALSE;
    // The source may be the target itself, so the copy is made before the old one is freed.
    BSTR copy = SysAllocStringLen(text, len);
    if (!copy)
        return FALSE;
    SysFreeString(*target);
    *target = copy;
    return TRUE;
}

UINT SysStringLen(BSTR text) {
    return text ? *Header(text) / sizeof(OLECHAR) : 0;
}

UINT SysStringByteLen(BSTR text) {
    return text ? *Header(text) : 0;
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(Header(text));
}

HRESULT VarBstrCmp(BSTR left, BSTR right, LCID, ULONG flags) {
    const UINT leftLength = SysStringLen(left);
    const UINT rightLength = SysStringLen(right);
    const UINT common = leftLength < rightLength ? leftLength : rightLength;
    const bool foldCase = (flags & NORM_IGNORECASE) != 0;
    for (UINT i = 0; i < common; ++i) {
        WCHAR a = left[i];
        WCHAR b = right[i];
        if (foldCase) {
            a = KorvanToLowerW(a);
            b = KorvanToLowerW(b);
        }
        if (a != b)
            return a < b ? VARCMP_LT : VARCMP_GT;
    }
    if (leftLength == rightLength)
        return VARCMP_EQ;
    return leftLength < rightLength ? VARCMP_LT : VARCMP_GT;
}
