// kernel32 module loader and module file names.
//
// A module is a shared object. LoadLibrary dlopen()s it and, on its first load in the process,
// calls its exported DllMain(instance, DLL_PROCESS_ATTACH, NULL) when it has one; the last
// FreeLibrary calls DllMain(DLL_PROCESS_DETACH) and closes it. Modules still loaded when the
// process exits get DLL_PROCESS_DETACH (reserved non-NULL) before their global objects are
// destroyed, as on Windows. An HMODULE/HINSTANCE is the module's base address, so any address
// inside a module leads to its handle and its file name.
#pragma once

#include <string>

#include "platform/win32/win_types.h"

inline constexpr DWORD DLL_PROCESS_DETACH = 0;
inline constexpr DWORD DLL_PROCESS_ATTACH = 1;
inline constexpr DWORD DLL_THREAD_ATTACH = 2;
inline constexpr DWORD DLL_THREAD_DETACH = 3;

// The entry point a module may export (with C linkage) under the name "DllMain".
typedef BOOL (*KORVAN_DLLMAIN)(HINSTANCE instance, DWORD reason, LPVOID reserved);

// Loads a module by path; NULL with GetLastError set (ERROR_MOD_NOT_FOUND, ERROR_DLL_INIT_FAILED
// when DllMain refused the attach, ERROR_INVALID_PARAMETER for a NULL path).
HMODULE LoadLibraryW(LPCWSTR path);
HMODULE LoadLibraryA(LPCSTR path);
// Drops one load of module; the last one detaches and unloads it. FALSE for an unknown handle.
BOOL FreeLibrary(HMODULE module);
// Looks up an exported symbol; NULL with ERROR_PROC_NOT_FOUND. module may also be a handle from
// KorvanModuleFromAddress (a module the loader did not load).
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// NULL name: the executable's handle. Otherwise the handle of a loaded module whose file name
// (or path) matches, or NULL with ERROR_MOD_NOT_FOUND.
HMODULE GetModuleHandleW(LPCWSTR name);

// Writes the module's full path (NULL module: the process's executable, see the test seam below)
// and answers its length without the terminator. A buffer too small receives size - 1 characters
// and a terminator, the answer is size and the last error ERROR_INSUFFICIENT_BUFFER. 0 with
// ERROR_MOD_NOT_FOUND for an address that is no module.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
// The same in the ANSI code page.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);

// Thread notifications are never sent here, so this only checks the handle.
BOOL DisableThreadLibraryCalls(HMODULE module);

// The handle of the module (shared object or executable) that contains address, NULL when the
// address belongs to none. Code linked into a test executable finds its "module" this way.
HINSTANCE KorvanModuleFromAddress(const void* address);

// The file a module was loaded from, as the file system names it (UTF-8); the executable's real
// file for NULL, whatever the test seam below says. Empty when module is no module.
std::string KorvanModuleFile(HMODULE module);

// Test seam: makes GetModuleFileNameW(NULL) (and the executable's handle) report path, e.g.
// u"C:\\Windows\\EXPLORER.EXE". NULL restores the real path from /proc/self/exe.
void KorvanSetProcessPathForTesting(LPCWSTR path);

// The virtual-memory query the system uses to find the module that holds its code: for an
// address inside a module, AllocationBase is the module's handle.
struct MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;
    PVOID AllocationBase;
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
};
typedef MEMORY_BASIC_INFORMATION* PMEMORY_BASIC_INFORMATION;
inline constexpr DWORD MEM_COMMIT = 0x1000;
inline constexpr DWORD MEM_FREE = 0x10000;
inline constexpr DWORD MEM_PRIVATE = 0x20000;
inline constexpr DWORD MEM_IMAGE = 0x1000000;
inline constexpr DWORD PAGE_READONLY = 0x02;
inline constexpr DWORD PAGE_EXECUTE_READ = 0x20;
// Answers sizeof(MEMORY_BASIC_INFORMATION), or 0 (ERROR_INVALID_PARAMETER) when info is NULL
// or length is too small.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length);
