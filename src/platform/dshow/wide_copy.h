// A heap copy of a wide text, as the base classes keep pin and filter names.
#pragma once

#include "platform/win32/windows.h"

#include <cstring>
#include <new>

// new WCHAR[] (free with delete[]); NULL for a NULL text or without memory.
inline WCHAR* NewWideCopy(LPCWSTR text) {
    if (!text)
        return nullptr;
    const size_t n = static_cast<size_t>(lstrlenW(text));
    auto* copy = new (std::nothrow) WCHAR[n + 1];
    if (copy)
        std::memcpy(copy, text, (n + 1) * sizeof(WCHAR));
    return copy;
}
