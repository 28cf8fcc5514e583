/*
 * Wraps one registry key handle, reading and writing its values and listing its subkeys, and turns
 * a GUID into text. Open or Create has to succeed before the other calls have a key to work on,
 * and both replace the key held before. Failures come back as registry status codes, while
 * GuidText answers with an empty string.
 */
#include "platform/dshow/registry_key.h"

LSTATUS RegistryKey::Open(HKEY root, const std::u16string& path, REGSAM access) {
    // The call below overwrites m_key, so the old handle has to be closed first or it would leak.
    Close();
    return RegOpenKeyExW(root, path.c_str(), 0, access, &m_key);
}

LSTATUS RegistryKey::Create(HKEY root, const std::u16string& path) {
    Close();
    return RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                           KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr);
}

void RegistryKey::Close() {
    if (m_key)
        RegCloseKey(m_key);
    // Cleared so that a second Close, or the destructor after one, does not close the same handle
    // twice.
    m_key = nullptr;
}

LSTATUS RegistryKey::QueryString(LPCWSTR name, std::u16string& value, size_t maxChars) const {
    value.clear();
    DWORD type = 0;
    DWORD size = 0;
    // With no buffer the call reports only type and size, so both are checked before anything is
    // allocated.
    LSTATUS rc = RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return ERROR_INVALID_DATA;
    // The extra unit leaves room for a stored terminator: with maxChars 32767, 65536 bytes pass
    // and 65538 are refused.
    if (size / sizeof(WCHAR) > maxChars + 1)
        return ERROR_MORE_DATA;
    // One unit more than the data needs, so the buffer is never empty and &buffer[0] is valid even
    // for a value of 0 bytes.
    std::u16string buffer(size / sizeof(WCHAR) + 1, u'\0');
    DWORD got = static_cast<DWORD>(buffer.size() * sizeof(WCHAR));
    rc = RegQueryValueExW(m_key, name, nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &got);
    if (rc != ERROR_SUCCESS)
        return rc;
    // The data need not carry a terminator: stop at the first one, or at the end.
    const size_t chars = got / sizeof(WCHAR);
    size_t length = 0;
    while (length < chars && buffer[length])
        ++length;
    value.assign(buffer, 0, length);
    return ERROR_SUCCESS;
}

LSTATUS RegistryKey::QueryBinary(LPCWSTR name, std::vector<BYTE>& value, DWORD maxBytes) const {
    value.clear();
    DWORD type = 0;
    DWORD size = 0;
    LSTATUS rc = RegQueryValueExW(m_key, name, nullptr, &type, nullptr, &size);
    if (rc != ERROR_SUCCESS)
        return rc;
    if (type != REG_BINARY)
        return ERROR_INVALID_DATA;
    if (size > maxBytes)
        return ERROR_MORE_DATA;
    value.resize(size);
    rc = RegQueryValueExW(m_key, name, nullptr, &type, value.data(), &size);
    // A failed second read must not leave the zero-filled bytes of the resize behind.
    if (rc != ERROR_SUCCESS)
        value.clear();
    else
        value.resize(size);
    return rc;
}

LSTATUS RegistryKey::SetString(LPCWSTR name, const std::u16string& value) const {
    // The size is in bytes and includes the terminator: "ab" is stored as (2 + 1) * 2 = 6 bytes.
    return RegSetValueExW(m_key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                          static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR)));
}

LSTATUS RegistryKey::SetBinary(LPCWSTR name, const std::vector<BYTE>& value) const {
    return RegSetValueExW(m_key, name, 0, REG_BINARY, value.data(),
                          static_cast<DWORD>(value.size()));
}

LSTATUS RegistryKey::SetDword(LPCWSTR name, DWORD value) const {
    return RegSetValueExW(m_key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                          sizeof(value));
}

LSTATUS RegistryKey::SubkeyNames(std::vector<std::u16string>& names) const {
    names.clear();
    for (DWORD index = 0;; ++index) {
        WCHAR name[256];
        // In and out: the capacity going in, the name's length without terminator coming out, so
        // it is set again for each subkey.
        DWORD length = 256;
        const LSTATUS rc =
            RegEnumKeyExW(m_key, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS)
            return ERROR_SUCCESS;
        // Names gathered before the error stay in the vector.
        if (rc != ERROR_SUCCESS)
            return rc;
        names.emplace_back(name, length);
    }
}

std::u16string GuidText(REFGUID guid) {
    LPOLESTR text = nullptr;
    if (FAILED(StringFromCLSID(guid, &text)) || !text)
        return std::u16string();
    std::u16string result(text);
    // StringFromCLSID allocates the text and the caller has to free it, hence the copy first.
    CoTaskMemFree(text);
    return result;
}
