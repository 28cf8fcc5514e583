// File functions on wide paths: kernel32 DeleteFile and the C runtime's wide-path open.
//
// Wide paths are UTF-16 and reach the file system as UTF-8 bytes; the path's separators are
// taken as they stand.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32/win_types.h"

// The path as the file system takes it (UTF-8); invalid UTF-16 becomes U+FFFD.
std::string KorvanNativePath(LPCWSTR path);

// TRUE when the file was removed; FALSE with ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND or
// ERROR_ACCESS_DENIED.
BOOL DeleteFileW(LPCWSTR path);
BOOL DeleteFileA(LPCSTR path);

// fopen on a wide path; mode as fopen's ("rb", "wb", ...), the 'b' and 't' letters accepted.
FILE* _wfopen(const WCHAR* path, const WCHAR* mode);
// 0 and *file on success, else an errno value and *file NULL (EINVAL for NULL arguments).
int _wfopen_s(FILE** file, const WCHAR* path, const WCHAR* mode);
// remove() on a wide path: 0 on success, -1 otherwise.
int _wremove(const WCHAR* path);
