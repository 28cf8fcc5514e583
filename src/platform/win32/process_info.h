// kernel32 process, thread, time and system information, and the thread's last error.
#pragma once

#include "platform/win32/win_structs.h"
#include "platform/win32/win_types.h"

DWORD GetLastError();
void SetLastError(DWORD error);

DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
// Sleeps at least milliseconds; 0 yields the processor.
void Sleep(DWORD milliseconds);
// Milliseconds since an arbitrary start (monotonic; the 32-bit form wraps after 49.7 days).
DWORD GetTickCount();
ULONGLONG GetTickCount64();

// Fills info: processor count, page size, architecture and the address range of the process.
void GetSystemInfo(LPSYSTEM_INFO info);
void GetNativeSystemInfo(LPSYSTEM_INFO info);

struct OSVERSIONINFOW {
    DWORD dwOSVersionInfoSize;
    DWORD dwMajorVersion;
    DWORD dwMinorVersion;
    DWORD dwBuildNumber;
    DWORD dwPlatformId;
    WCHAR szCSDVersion[128];
};
typedef OSVERSIONINFOW* LPOSVERSIONINFOW;
typedef OSVERSIONINFOW OSVERSIONINFO;
inline constexpr DWORD VER_PLATFORM_WIN32s = 0;
inline constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
inline constexpr DWORD VER_PLATFORM_WIN32_NT = 2;
// Reports an NT platform, version 10.0. FALSE with ERROR_INSUFFICIENT_BUFFER when the size field
// is not the structure's size.
BOOL GetVersionExW(LPOSVERSIONINFOW info);
