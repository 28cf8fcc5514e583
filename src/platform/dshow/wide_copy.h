// Copies of a wide text: on the heap, as the base classes keep pin and filter names, and in task
// memory, as interface methods hand texts to their callers.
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

// *pszDest := a copy of pszSrc from CoTaskMemAlloc (the caller frees it). E_POINTER for a NULL
// pszDest, E_OUTOFMEMORY without memory; a NULL pszSrc copies as the empty text.
inline HRESULT AMGetWideString(LPCWSTR pszSrc, LPWSTR* pszDest) {
    if (!pszDest)
        return E_POINTER;
    const size_t n = pszSrc ? static_cast<size_t>(lstrlenW(pszSrc)) : 0;
    *pszDest = static_cast<LPWSTR>(CoTaskMemAlloc((n + 1) * sizeof(WCHAR)));
    if (!*pszDest)
        return E_OUTOFMEMORY;
    if (n)
        std::memcpy(*pszDest, pszSrc, n * sizeof(WCHAR));
    (*pszDest)[n] = 0;
    return S_OK;
}
