// kernel32 resources of a module: find a resource by type and integer id, and reach its bytes.
//
// A module's resources are read from its file (see resource_format.h); the bytes stay valid for
// the life of the process.
#pragma once

#include "platform/win32/win_types.h"

// An integer resource id in a name or type argument, as MAKEINTRESOURCE makes it.
#define MAKEINTRESOURCEW(i) (reinterpret_cast<LPWSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCEA(i) (reinterpret_cast<LPSTR>(static_cast<ULONG_PTR>(static_cast<WORD>(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEW
#define IS_INTRESOURCE(p) ((reinterpret_cast<ULONG_PTR>(p) >> 16) == 0)

inline constexpr WORD KORVAN_RT_DIALOG = 5;
inline constexpr WORD KORVAN_RT_STRING = 6;
inline constexpr WORD KORVAN_RT_VERSION = 16;
#define RT_DIALOG MAKEINTRESOURCEW(KORVAN_RT_DIALOG)
#define RT_STRING MAKEINTRESOURCEW(KORVAN_RT_STRING)
#define RT_VERSION MAKEINTRESOURCEW(KORVAN_RT_VERSION)
inline constexpr WORD VS_VERSION_INFO = 1;

inline constexpr WORD LANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_NEUTRAL = 0x00;
inline constexpr WORD SUBLANG_DEFAULT = 0x01;
inline constexpr WORD LANG_ENGLISH = 0x09;
inline constexpr WORD LANG_GERMAN = 0x07;
inline constexpr WORD MAKELANGID(WORD primary, WORD sub) {
    return static_cast<WORD>((sub << 10) | primary);
}

// The resource of that type and id (integer ids only: a string name gives
// ERROR_RESOURCE_NAME_NOT_FOUND), of any language; NULL module means the executable. NULL with
// ERROR_RESOURCE_DATA_NOT_FOUND (no resources at all), ERROR_RESOURCE_TYPE_NOT_FOUND or
// ERROR_RESOURCE_NAME_NOT_FOUND.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
// The same for one language (0: any), ERROR_RESOURCE_LANG_NOT_FOUND when only others exist.
HRSRC FindResourceExW(HMODULE module, LPCWSTR type, LPCWSTR name, WORD language);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
BOOL FreeResource(HGLOBAL loaded);
