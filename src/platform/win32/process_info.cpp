/*
 * Answers the Win32 process, time, system and version queries from POSIX and Linux calls, and
 * stores the last error that the module loader also reports through. The stored values are per
 * thread, so no call takes a lock or needs another call first.
 */
#include "platform/win32/process_info.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <thread>

#include "platform/win32/win_errors.h"

namespace {

// Kept per thread, so a failure on one thread cannot replace the code another is about to read; a
// new thread starts at 0.
thread_local DWORD t_lastError = 0;

ULONGLONG MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Widened before the multiplication so it is done in 64 bits. Fractions are cut: 2 s and
    // 345,678,901 ns give 2000 + 345 = 2345.
    return static_cast<ULONGLONG>(now.tv_sec) * 1000u +
           static_cast<ULONGLONG>(now.tv_nsec) / 1000000u;
}

} // namespace

DWORD GetLastError() {
    return t_lastError;
}

void SetLastError(DWORD error) {
    t_lastError = error;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

DWORD GetCurrentThreadId() {
    thread_local const DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
    return id;
}

void Sleep(DWORD milliseconds) {
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    timespec delay{static_cast<time_t>(milliseconds / 1000),
                   static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal ends nanosleep early and leaves the remaining time in delay, so the loop sleeps
    // only for the rest.
    while (nanosleep(&delay, &delay) != 0) {
    }
}

DWORD GetTickCount() {
    return static_cast<DWORD>(MonotonicMilliseconds());
}

ULONGLONG GetTickCount64() {
    return MonotonicMilliseconds();
}

void GetSystemInfo(LPSYSTEM_INFO info) {
    if (!info)
        return;
    *info = SYSTEM_INFO{};
#if defined(__x86_64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    info->dwProcessorType = PROCESSOR_AMD_X8664;
#elif defined(__i386__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_INTEL;
    info->dwProcessorType = PROCESSOR_INTEL_PENTIUM;
#elif defined(__aarch64__)
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_ARM64;
#else
    info->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_UNKNOWN;
#endif
    const long page = sysconf(_SC_PAGESIZE);
    info->dwPageSize = page > 0 ? static_cast<DWORD>(page) : 4096;
    info->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x10000));
    info->lpMaximumApplicationAddress =
        reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x00007FFFFFFEFFFFull));
    const long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = processors > 0 ? static_cast<DWORD>(processors) : 1;
    // Shifting a 64-bit value by 64 is undefined, so 64 or more processors take the all-ones mask;
    // 4 processors give (1 << 4) - 1 = 0xF.
    const unsigned maskBits = info->dwNumberOfProcessors >= 64 ? 64 : info->dwNumberOfProcessors;
    info->dwActiveProcessorMask = maskBits == 64 ? ~0ull : ((1ull << maskBits) - 1);
    info->dwAllocationGranularity = 65536;
    info->wProcessorLevel = 6;
}

void GetNativeSystemInfo(LPSYSTEM_INFO info) {
    GetSystemInfo(info);
}

BOOL GetVersionExW(LPOSVERSIONINFOW info) {
    if (!info || info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOW)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    *info = OSVERSIONINFOW{};
    info->dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
    info->dwMajorVersion = 10;
    info->dwMinorVersion = 0;
    info->dwBuildNumber = 19045;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    return TRUE;
}
