// RegistryKey: an open registry key that closes itself, with the few typed
// reads and writes the self-registration and the filter mapper need.
#pragma once

#include "platform/win32/registry.h"
#include "platform/win32/windows.h"

#include <string>
#include <vector>

class RegistryKey {
public:
    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key (never creates): the registry's status.
    LSTATUS Open(HKEY root, const std::u16string& path, REGSAM access);
    // Opens the key, creating it and its parents when missing.
    LSTATUS Create(HKEY root, const std::u16string& path);
    void Close();
    HKEY Handle() const { return m_key; }

    // A REG_SZ (or REG_EXPAND_SZ) value, at most maxChars characters; a NULL
    // name reads the default value.
    LSTATUS QueryString(LPCWSTR name, std::u16string& value, size_t maxChars = 32767) const;
    // A REG_BINARY value of at most maxBytes bytes.
    LSTATUS QueryBinary(LPCWSTR name, std::vector<BYTE>& value, DWORD maxBytes) const;
    LSTATUS SetString(LPCWSTR name, const std::u16string& value) const;
    LSTATUS SetBinary(LPCWSTR name, const std::vector<BYTE>& value) const;
    LSTATUS SetDword(LPCWSTR name, DWORD value) const;
    // Names of the subkeys, in the registry's order.
    LSTATUS SubkeyNames(std::vector<std::u16string>& names) const;

private:
    HKEY m_key = nullptr;
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", empty when out of memory.
std::u16string GuidText(REFGUID guid);
