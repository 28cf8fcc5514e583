/*
 * Opens and deletes files named by UTF-16 or ANSI paths through the C and POSIX calls. Each path
 * is turned into UTF-8 by KorvanNativePath, and an empty result is refused before the system is
 * asked. The DeleteFile functions report failure through SetLastError, while the _w functions use
 * errno values.
 */
#include "platform/win32/file_api.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <unistd.h>

#include "platform/win32/code_pages.h"
#include "platform/win32/process_info.h"
#include "platform/win32/win_errors.h"

namespace {

DWORD ErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return ERROR_ACCESS_DENIED;
    default:
        return ERROR_INVALID_FUNCTION;
    }
}

// fopen mode letters from a wide mode; NULL when the mode holds anything else.
bool NarrowMode(const WCHAR* mode, std::string* out) {
    for (const WCHAR* c = mode; *c; ++c) {
        if (*c == u't')
            continue; // text mode has no meaning on this platform
        if (*c != u'r' && *c != u'w' && *c != u'a' && *c != u'+' && *c != u'b' && *c != u'x')
            return false;
        out->push_back(static_cast<char>(*c));
        if (out->size() > 8)
            return false;
    }
    // Dropping t turns "rt" into "r", while a mode of t alone leaves nothing and is refused.
    return !out->empty();
}

} // namespace

// Null gives an empty string, as does text too long for KorvanToNarrow, so callers need just one
// test.
std::string KorvanNativePath(LPCWSTR path) {
    return path ? KorvanToNarrow(CP_UTF8, path, std::char_traits<char16_t>::length(path))
                : std::string();
}

BOOL DeleteFileW(LPCWSTR path) {
    const std::string native = KorvanNativePath(path);
    if (native.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    if (unlink(native.c_str()) != 0) {
        SetLastError(ErrorFromErrno(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL DeleteFileA(LPCSTR path) {
    if (!path || !*path) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    // ANSI goes to UTF-16 here and to UTF-8 in DeleteFileW; the temporary string lives until that
    // call returns.
    return DeleteFileW(KorvanToWide(CP_ACP, path, std::strlen(path)).c_str());
}

int _wfopen_s(FILE** file, const WCHAR* path, const WCHAR* mode) {
    if (!file)
        return EINVAL;
    *file = nullptr;
    std::string narrowMode;
    if (!path || !mode || !NarrowMode(mode, &narrowMode))
        return EINVAL;
    const std::string native = KorvanNativePath(path);
    if (native.empty())
        return ENOENT;
    *file = std::fopen(native.c_str(), narrowMode.c_str());
    return *file ? 0 : errno;
}

FILE* _wfopen(const WCHAR* path, const WCHAR* mode) {
    FILE* file = nullptr;
    const int error = _wfopen_s(&file, path, mode);
    // _wfopen_s answers its error as the return value, so refusals made before fopen must be
    // copied into errno for callers of this function.
    if (error)
        errno = error;
    return file;
}

int _wremove(const WCHAR* path) {
    const std::string native = KorvanNativePath(path);
    if (native.empty()) {
        errno = ENOENT;
        return -1;
    }
    return std::remove(native.c_str()) == 0 ? 0 : -1;
}
