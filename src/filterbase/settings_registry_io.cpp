/*
 * Moves settings texts between BSTRs and ANSI registry values below a path that the constructor
 * builds once. Each operation opens the key for itself and converts through the thread's code
 * page. Reads go through one member buffer that is kept between calls, which is why two reads must
 * not overlap.
 */
#include "filterbase/settings_registry_io.h"

#include "filterbase/scoped_bstr.h"

namespace {

constexpr char kCategoryInstances[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\";

// Texts of this many characters or more would overflow the conversion buffer's size.
constexpr UINT kMaxTextChars = 0x3FFFFFFF;

// Closes the key on every return path; a failed open leaves it NULL and nothing is closed.
class ScopedKey {
public:
    ~ScopedKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    HKEY* Out() { return &m_key; }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

} // namespace

CVeltoFilterSettingsRegistryIO::CVeltoFilterSettingsRegistryIO(REFCLSID clsid) : m_clsid(clsid) {
    LPOLESTR text = nullptr;
    if (SUCCEEDED(StringFromCLSID(m_clsid, &text)) && text) {
        m_sClsidText = KorvanToNarrow(CP_THREAD_ACP, text, KORVAN_GUID_STRING_LENGTH);
        CoTaskMemFree(text);
    }
    // Without the CLSID's text the path would name the category's own instance key; the store
    // then refuses every operation rather than write there.
    if (!m_sClsidText.empty())
        m_sKeyPath = kCategoryInstances + m_sClsidText;
}

HRESULT CVeltoFilterSettingsRegistryIO::WriteValue(BSTR text, LPCSTR name) {
    if (!name)
        return E_POINTER;
    if (SysStringLen(text) == 0)
        return S_FALSE;
    if (m_sKeyPath.empty())
        return E_FAIL;
    ScopedKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, m_sKeyPath.c_str(), 0, KEY_WRITE, key.Out()) !=
        ERROR_SUCCESS)
        return E_FAIL;

    // SysStringLen above counts the whole BSTR, while this length stops at the first zero
    // character, so anything behind an embedded zero is not stored.
    const int chars = lstrlenW(text);
    if (static_cast<UINT>(chars) >= kMaxTextChars)
        return E_FAIL;
    const std::string narrow = KorvanToNarrow(CP_THREAD_ACP, text, static_cast<size_t>(chars));
    if (narrow.empty())
        return E_FAIL;
    // The stored data includes the terminator.
    if (RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(narrow.c_str()),
                       static_cast<DWORD>(narrow.size() + 1)) != ERROR_SUCCESS)
        return E_FAIL;
    return S_OK;
}

HRESULT CVeltoFilterSettingsRegistryIO::ReadValue(LPCSTR name, BSTR* text) {
    if (!name || !text)
        return E_POINTER;
    // The incoming *text is freed, so the caller must pass in NULL or a valid BSTR, not an
    // uninitialised variable.
    SysFreeString(*text);
    *text = nullptr;
    if (m_sKeyPath.empty())
        return E_FAIL;
    ScopedKey key;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, m_sKeyPath.c_str(), 0, KEY_READ, key.Out()) !=
        ERROR_SUCCESS)
        return E_FAIL;

    // The first read allocates the full limit and later reads find that block large enough and
    // reuse it.
    HRESULT hr = m_readBuffer.Reserve(m_cbReadLimit);
    if (FAILED(hr))
        return hr;
    m_readBuffer.Clear(true);
    DWORD type = REG_NONE;
    // On input this is the room in the buffer, on return the bytes stored. A value above the limit
    // makes the query fail instead of being cut short.
    DWORD size = m_cbReadLimit;
    if (RegQueryValueExA(key.Get(), name, nullptr, &type, m_readBuffer.GetData(), &size) !=
        ERROR_SUCCESS)
        return E_FAIL;
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return E_FAIL;
    const BYTE* data = m_readBuffer.GetData();
    // A value of 0 bytes passes this test. It still reads as an empty text because the buffer was
    // zeroed before the query. The text "abc" is accepted when it has size 4 with data[3] zero,
    // and refused when it was stored as 3 bytes.
    if (size > 0 && data[size - 1] != 0)
        return E_FAIL;

    // The text ends at its first zero byte, which the check above guarantees within size.
    const LPCSTR narrow = reinterpret_cast<LPCSTR>(data);
    const size_t narrowChars = static_cast<size_t>(lstrlenA(narrow));
    const std::u16string converted = KorvanToWide(CP_THREAD_ACP, narrow, narrowChars);
    // An empty result is an error only when there were characters to convert; an empty value is
    // legitimate.
    if (narrowChars && converted.empty())
        return E_FAIL;
    CScopedBstr wide(SysAllocStringLen(converted.data(), static_cast<UINT>(converted.size())));
    if (!wide.Get())
        return E_OUTOFMEMORY;
    *text = wide.Detach();
    return S_OK;
}
