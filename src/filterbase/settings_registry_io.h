// CVeltoFilterSettingsRegistryIO: a filter's settings texts in the registry, one REG_SZ value per
// settings name, under the instance key the filter mapper keeps for the filter in the
// "DirectShow Filters" category:
//   HKEY_CLASSES_ROOT\CLSID\{083863F1-70DE-11d0-BD40-00A0C911CE86}\Instance\{filter CLSID}
// The store only opens that key (it exists once the module registered the filter) and never
// creates it. Texts are stored in the thread's ANSI code page; no key stays open between calls.
// It takes no lock: its owner uses it from one thread at a time.
#pragma once

#include <string>

#include "filterbase/simple_buffer.h"
#include "platform/win32/windows.h"

class CVeltoFilterSettingsRegistryIO {
public:
    // The largest value a read accepts, in bytes with its terminating zero byte.
    static constexpr ULONG kReadLimit = 0x100000;

    explicit CVeltoFilterSettingsRegistryIO(REFCLSID clsid);
    virtual ~CVeltoFilterSettingsRegistryIO() = default;
    CVeltoFilterSettingsRegistryIO(const CVeltoFilterSettingsRegistryIO&) = delete;
    CVeltoFilterSettingsRegistryIO& operator=(const CVeltoFilterSettingsRegistryIO&) = delete;

    // Stores text (up to its first zero character, narrowed to the ANSI code page) as the value
    // name. S_OK; S_FALSE for an empty or NULL text (nothing written, an older value stays);
    // E_POINTER for a NULL name; E_FAIL when the key cannot be opened, the text cannot be
    // converted or the value cannot be set.
    HRESULT WriteValue(BSTR text, LPCSTR name);
    // *text := a new BSTR with the value name's text (an empty value gives an empty BSTR); the
    // caller frees it. *text is freed and cleared first. E_POINTER for a NULL name or text;
    // E_FAIL when the key or value is missing, the value is not REG_SZ or REG_EXPAND_SZ (taken
    // unexpanded), is larger than kReadLimit or does not end in a zero byte; E_OUTOFMEMORY.
    HRESULT ReadValue(LPCSTR name, BSTR* text);

    // The key's path below HKEY_CLASSES_ROOT (empty when the CLSID could not be made text).
    const std::string& GetKeyPath() const { return m_sKeyPath; }

private:
    ULONG m_cbReadLimit = kReadLimit;
    CLSID m_clsid;
    std::string m_sClsidText;
    CDSFSimpleBuffer m_readBuffer;
    std::string m_sKeyPath;
};
