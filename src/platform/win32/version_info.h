// version.dll: a module's version block (VS_VERSIONINFO) read from its file by path, and queries
// of the block's fixed information, translations and strings.
#pragma once

#include "platform/win32/win_types.h"

struct VS_FIXEDFILEINFO {
    DWORD dwSignature; // VS_FFI_SIGNATURE
    DWORD dwStrucVersion;
    DWORD dwFileVersionMS;
    DWORD dwFileVersionLS;
    DWORD dwProductVersionMS;
    DWORD dwProductVersionLS;
    DWORD dwFileFlagsMask;
    DWORD dwFileFlags;
    DWORD dwFileOS;
    DWORD dwFileType;
    DWORD dwFileSubtype;
    DWORD dwFileDateMS;
    DWORD dwFileDateLS;
};
static_assert(sizeof(VS_FIXEDFILEINFO) == 52, "VS_FIXEDFILEINFO is 52 bytes");

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;
inline constexpr DWORD VS_FFI_STRUCVERSION = 0x00010000;
inline constexpr DWORD VS_FFI_FILEFLAGSMASK = 0x0000003F;
inline constexpr DWORD VS_FF_DEBUG = 0x1;
inline constexpr DWORD VS_FF_PRERELEASE = 0x2;
inline constexpr DWORD VOS_NT_WINDOWS32 = 0x00040004;
inline constexpr DWORD VOS__WINDOWS32 = 0x00000004;
inline constexpr DWORD VFT_UNKNOWN = 0;
inline constexpr DWORD VFT_APP = 1;
inline constexpr DWORD VFT_DLL = 2;
inline constexpr DWORD VFT2_UNKNOWN = 0;

inline constexpr WORD HIWORD(DWORD value) {
    return static_cast<WORD>(value >> 16);
}
inline constexpr WORD LOWORD(DWORD value) {
    return static_cast<WORD>(value & 0xFFFF);
}
inline constexpr DWORD MAKELONG(WORD low, WORD high) {
    return static_cast<DWORD>(low) | (static_cast<DWORD>(high) << 16);
}

// The size of the version block of the module file at path (its RT_VERSION resource 1), 0 with
// GetLastError: ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT (not a module file),
// ERROR_RESOURCE_DATA_NOT_FOUND (no resources),
// ERROR_RESOURCE_TYPE_NOT_FOUND (no version block) or ERROR_INVALID_PARAMETER. *handle := 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle);
// Copies up to size bytes of the block into data. When size is smaller than the block, the copy's
// length field is cut to size, so later queries stay inside what was copied.
BOOL GetFileVersionInfoW(LPCWSTR path, DWORD handle, DWORD size, LPVOID data);
// Finds a value in a block: "\" gives the VS_FIXEDFILEINFO (FALSE when the block has none),
// "\VarFileInfo\Translation" the translation array (length in bytes), and
// "\StringFileInfo\<language+code page>\<key>" a string (length in characters, terminator
// included). Keys compare without regard to case. Every length in the block is checked against the
// block's own length, which the caller's buffer must hold. FALSE when nothing matches.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length);
