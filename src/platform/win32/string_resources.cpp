/*
 * Looks up a numbered string in a module's string table and copies it out as UTF-16 or in the ANSI
 * code page. FindString locates the characters inside the resource without copying them. The two
 * LoadString functions then cut them to the caller's buffer and add a terminator, except in the
 * max 0 form, which hands out the resource's own characters.
 */
#include "platform/win32/string_resources.h"

#include <string>

#include "platform/win32/code_pages.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resources.h"
#include "platform/win32/win_errors.h"

namespace {

// The string's characters inside its block (16 counted strings per block), or false.
bool FindString(HINSTANCE instance, UINT id, const WCHAR** text, size_t* length) {
    // Blocks are numbered from 1: id 35 is in block 35 / 16 + 1 = 3, at index 35 % 16 = 3.
    HRSRC resource = FindResourceW(instance, MAKEINTRESOURCEW(id / 16 + 1), RT_STRING);
    if (!resource)
        return false;
    const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, resource)));
    const size_t size = SizeofResource(instance, resource);
    size_t at = 0;
    for (UINT index = 0;; ++index) {
        // at never exceeds size, so the subtraction cannot wrap, and a block that ends early fails
        // here instead of being read past its end.
        if (size - at < 2) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        const size_t count = bytes[at] | (bytes[at + 1] << 8);
        at += 2;
        if (count * 2 > size - at) {
            SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
            return false;
        }
        if (index == id % 16) {
            // An unused slot in a block has a zero count, so an empty string cannot be told from a
            // missing one.
            if (count == 0) {
                SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
                return false;
            }
            *text = reinterpret_cast<const WCHAR*>(bytes + at);
            *length = count;
            return true;
        }
        at += count * 2;
    }
}

} // namespace

int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int max) {
    if (!buffer || max < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const WCHAR* text = nullptr;
    size_t length = 0;
    if (!FindString(instance, id, &text, &length)) {
        if (max > 0)
            buffer[0] = 0;
        return 0;
    }
    if (max == 0) {
        *reinterpret_cast<const WCHAR**>(buffer) = text;
        return static_cast<int>(length);
    }
    // max is at least 1 here: a 10-character string with max 4 gives 3 characters and a
    // terminator.
    const size_t copied =
        length < static_cast<size_t>(max - 1) ? length : static_cast<size_t>(max - 1);
    for (size_t i = 0; i < copied; ++i)
        buffer[i] = text[i];
    buffer[copied] = 0;
    return static_cast<int>(copied);
}

int LoadStringA(HINSTANCE instance, UINT id, LPSTR buffer, int max) {
    if (!buffer || max <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    buffer[0] = 0;
    const WCHAR* text = nullptr;
    size_t length = 0;
    if (!FindString(instance, id, &text, &length))
        return 0;
    // Windows-1252 has one byte per UTF-16 unit at most, so the cut is by units.
    const size_t units =
        length < static_cast<size_t>(max - 1) ? length : static_cast<size_t>(max - 1);
    const std::string narrow = KorvanToNarrow(CP_ACP, text, units);
    narrow.copy(buffer, narrow.size());
    buffer[narrow.size()] = 0;
    return static_cast<int>(narrow.size());
}
