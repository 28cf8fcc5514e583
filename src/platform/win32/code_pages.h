// kernel32 code-page conversion between UTF-16 and narrow text.
//
// Narrow code pages here: UTF-8 and the ANSI code page, which is Windows-1252 for CP_ACP,
// CP_THREAD_ACP and 1252 alike. Sizes, terminators and errors follow Windows: a count of -1
// means "up to and including the terminator"; an output size of 0 asks for the needed size; a
// too small output fails with ERROR_INSUFFICIENT_BUFFER (through GetLastError).
#pragma once

#include <string>

#include "platform/win32/win_types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_MACCP = 2;
inline constexpr UINT CP_THREAD_ACP = 3;
inline constexpr UINT CP_WINDOWS_1252 = 1252;
inline constexpr UINT CP_UTF8 = 65001;

inline constexpr DWORD MB_PRECOMPOSED = 0x00000001;
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;
inline constexpr DWORD WC_COMPOSITECHECK = 0x00000200;
inline constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;
inline constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;

// UTF-16 to narrow. Windows-1252 writes the default character ('?' unless given) for every
// character it cannot represent and reports that in *usedDefault; UTF-8 writes U+FFFD for an
// unpaired surrogate (WC_ERR_INVALID_CHARS makes that an error, ERROR_NO_UNICODE_TRANSLATION)
// and refuses a default character (ERROR_INVALID_PARAMETER). Answers the bytes written or needed,
// or 0 on failure.
int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideCount, LPSTR narrow,
                        int narrowSize, LPCSTR defaultChar, LPBOOL usedDefault);
// Narrow to UTF-16. Every Windows-1252 byte has a character; malformed UTF-8 becomes U+FFFD per
// maximal bad sequence (MB_ERR_INVALID_CHARS makes it ERROR_NO_UNICODE_TRANSLATION). Answers the
// characters written or needed, or 0 on failure.
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowCount, LPWSTR wide,
                        int wideSize);

// The calling thread's ANSI code page and the process's (1252 here).
UINT GetACP();
UINT GetOEMCP();

// Whole-text conversions for C++ strings, by the rules above (no flags: U+FFFD and '?' where the
// text does not convert). Texts of more than 0x1FFFFFFF units give an empty result.
std::u16string KorvanToWide(UINT codePage, const char* text, size_t length);
std::u16string KorvanToWide(UINT codePage, const std::string& text);
std::string KorvanToNarrow(UINT codePage, const char16_t* text, size_t length);
std::string KorvanToNarrow(UINT codePage, const std::u16string& text);
