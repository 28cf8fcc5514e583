// advapi32 registry over a file-backed hive.
//
// The hive is a text file: $KORVAN_REGISTRY when set, else $XDG_CONFIG_HOME/korvan/registry,
// else ~/.config/korvan/registry (the variable is read on every call, so a test can point it at
// a file of its own). Four roots exist: HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE and HKEY_USERS. HKEY_CLASSES_ROOT is a root of its own here, not a merged
// view of the machine's and the user's classes.
//
// Every write re-reads the file under an advisory lock (a ".lock" file beside it), applies its
// change and replaces the file atomically (temporary file, fsync, rename), so two processes never
// lose each other's keys and a crash never leaves a torn file; the temporary file of a save that
// was killed before its rename ("registry.saving-" and six letters or digits, for a hive named
// "registry") is removed by the next save. Reads see the file as last saved.
// A file that does not parse makes every call fail with ERROR_REGISTRY_CORRUPT; it is never
// overwritten. A hive file that may not be written (no write bit in its mode, even for root, or
// refused to this process) is read-only: a call that would change it fails with
// ERROR_ACCESS_DENIED and leaves it as it is. The registry prints nothing: every failure to read
// or save the hive keeps a one-line diagnostic that names the hive file and the cause, for
// KorvanRegistryCheck and KorvanRegistryTakeFailure.
//
// Names of keys and values compare without regard to case and keep the case they were created
// with. Handles are checked: an unknown handle gives ERROR_INVALID_HANDLE, a right the handle was
// not opened with gives ERROR_ACCESS_DENIED, a key deleted behind an open handle gives
// ERROR_KEY_DELETED. Key name components hold at most 255 characters, value names 16383 and
// value data 64 MiB.
#pragma once

#include <string>

#include "platform/win32/win_structs.h"
#include "platform/win32/win_types.h"

#define HKEY_CLASSES_ROOT (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000000u)))
#define HKEY_CURRENT_USER (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u)))
#define HKEY_LOCAL_MACHINE (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000002u)))
#define HKEY_USERS (reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000003u)))

inline constexpr REGSAM DELETE = 0x00010000;
inline constexpr REGSAM READ_CONTROL = 0x00020000;
inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_CREATE_SUB_KEY = 0x0004;
inline constexpr REGSAM KEY_ENUMERATE_SUB_KEYS = 0x0008;
inline constexpr REGSAM KEY_NOTIFY = 0x0010;
inline constexpr REGSAM KEY_CREATE_LINK = 0x0020;
inline constexpr REGSAM KEY_WOW64_64KEY = 0x0100;
inline constexpr REGSAM KEY_WOW64_32KEY = 0x0200;
inline constexpr REGSAM KEY_READ = 0x00020019;
inline constexpr REGSAM KEY_WRITE = 0x00020006;
inline constexpr REGSAM KEY_EXECUTE = KEY_READ;
inline constexpr REGSAM KEY_ALL_ACCESS = 0x000F003F;
inline constexpr REGSAM MAXIMUM_ALLOWED = 0x02000000;

inline constexpr DWORD REG_NONE = 0;
inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD REG_EXPAND_SZ = 2;
inline constexpr DWORD REG_BINARY = 3;
inline constexpr DWORD REG_DWORD = 4;
inline constexpr DWORD REG_DWORD_LITTLE_ENDIAN = 4;
inline constexpr DWORD REG_DWORD_BIG_ENDIAN = 5;
inline constexpr DWORD REG_LINK = 6;
inline constexpr DWORD REG_MULTI_SZ = 7;
inline constexpr DWORD REG_QWORD = 11;

inline constexpr DWORD REG_OPTION_NON_VOLATILE = 0x0;
inline constexpr DWORD REG_OPTION_VOLATILE = 0x1;
inline constexpr DWORD REG_CREATED_NEW_KEY = 0x1;
inline constexpr DWORD REG_OPENED_EXISTING_KEY = 0x2;

struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

// Opens subKey below key, creating it and every missing key on its path. *disposition (when
// given) tells REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. Creating needs KEY_CREATE_SUB_KEY
// on key; a key more than 512 levels below its root is refused with ERROR_INVALID_PARAMETER.
// An empty subKey opens key itself again.
LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition);
LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                        REGSAM access, const SECURITY_ATTRIBUTES* security, PHKEY result,
                        LPDWORD disposition);
// Opens an existing key and never creates one: ERROR_FILE_NOT_FOUND when it does not exist.
// A NULL or empty subKey opens key itself again.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Closes a handle; closing a root is allowed and does nothing.
LSTATUS RegCloseKey(HKEY key);

// Stores a value (NULL or empty name: the key's default value). Needs KEY_SET_VALUE. The A form
// converts string data (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) from the ANSI code page; the hive
// keeps strings in UTF-16 as Windows does.
LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                       DWORD size);
// Reads a value. *type (when given) receives its type. data NULL: *size := the data's size.
// Otherwise a buffer of *size bytes that is too small gives ERROR_MORE_DATA with *size := the
// size needed and the buffer untouched. ERROR_FILE_NOT_FOUND when there is no such value. The A
// form converts string data to the ANSI code page, and sizes count ANSI bytes. Needs
// KEY_QUERY_VALUE.
LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                         LPDWORD size);

// Deletes a key that has no subkeys (ERROR_ACCESS_DENIED when it has some, as on Windows).
LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes subKey with everything below it; a NULL subKey deletes key's subkeys and values but
// keeps key.
LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey);
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);
// Deletes a value (needs KEY_SET_VALUE); ERROR_FILE_NOT_FOUND when there is none.
LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);

// The index-th subkey in name order (case-insensitive). *nameLength holds the buffer's size in
// characters on entry and the name's length without terminator on return; ERROR_MORE_DATA when
// the name does not fit, ERROR_NO_MORE_ITEMS past the last one. Needs KEY_ENUMERATE_SUB_KEYS.
LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPWSTR keyClass, LPDWORD classLength, FILETIME* lastWrite);
LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPSTR keyClass, LPDWORD classLength, FILETIME* lastWrite);
// The index-th value in the order the values were created, with the sizes of RegEnumKeyEx for
// the name and of RegQueryValueEx for the data. Needs KEY_QUERY_VALUE.
LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD size);
LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                      LPDWORD type, LPBYTE data, LPDWORD size);
// Counts and longest lengths of a key's subkeys and values (lengths in characters without the
// terminator, data in bytes); any out may be NULL. Needs KEY_QUERY_VALUE.
LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classLength, LPDWORD reserved,
                         LPDWORD subKeys, LPDWORD maxSubKeyLength, LPDWORD maxClassLength,
                         LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                         LPDWORD securityDescriptor, FILETIME* lastWrite);
// Every change is already on disk when its call returns.
LSTATUS RegFlushKey(HKEY key);

// The hive file's path as the calls above use it now.
std::string KorvanRegistryPath();
// ERROR_SUCCESS when the hive can be read (a missing file is an empty hive), else the error every
// call gives now; *message (when given) receives the diagnostic.
LSTATUS KorvanRegistryCheck(std::string* message);
// The calling thread's last failure to read or save the hive since the previous call
// (ERROR_SUCCESS when none); *message (when given) receives its diagnostic, one line that names
// the hive file and the cause. The failure is forgotten once taken. A caller that calls code
// using the registry (DllRegisterServer) takes once before, to forget older failures, and once
// after, to say why that code failed.
LSTATUS KorvanRegistryTakeFailure(std::string* message);

// Holds the hive's lock, the one every save takes, for as long as it lives, so that a check of
// the hive and the changes made because of it are one step to other processes: their saves and
// their holds wait until it ends. Their plain reads still see each save as it lands, so a process
// that must see such a step whole reads under a hold of its own. Meanwhile the calls of this
// process (from any thread) read the hive as it is once the lock is held and save without taking
// the lock again. Holds nest: the outermost one takes and gives back the lock. A hold that could
// not take the lock holds nothing and the calls go on as without it (their saves then fail as
// the hold did).
class KorvanRegistryHold {
public:
    KorvanRegistryHold();
    ~KorvanRegistryHold();
    KorvanRegistryHold(const KorvanRegistryHold&) = delete;
    KorvanRegistryHold& operator=(const KorvanRegistryHold&) = delete;

    // ERROR_SUCCESS when the lock is held, else why it is not (*message, when given, receives
    // the diagnostic that names the hive file and the cause).
    LSTATUS Status(std::string* message) const;

private:
    LSTATUS m_status;
    std::string m_message;
};
