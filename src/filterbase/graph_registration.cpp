/*
 * Publishes a filter graph in the Running Object Table when a registry switch asks for it, and
 * withdraws it again. The cookie links the two halves: registering stores it, revoking consumes
 * it, and zero means nothing is published. Registering starts by revoking, so one object holds at
 * most one entry.
 */
#include "filterbase/graph_registration.h"

#include "filterbase/module_file_parts.h"
#include "filterbase/scoped_handles.h"

namespace {

// Compared with the whole 32-bit value, so 0x1FF does not count as on.
constexpr DWORD kSwitchOn = 0xFF;

} // namespace

CVeltoGraphRegistration::CVeltoGraphRegistration() = default;

CVeltoGraphRegistration::~CVeltoGraphRegistration() {
    Revoke();
}

HRESULT CVeltoGraphRegistration::Register(IFilterGraph* graph) {
    CAutoLock lock(&m_lock);
    // Comes before the switch is read, so an entry made earlier goes away even if the switch has
    // since been turned off.
    Revoke();
    if (!IsEnabled())
        return S_FALSE;
    if (!graph)
        return E_POINTER;
    // COM gives one IUnknown pointer per object, so the address in the item name identifies the
    // graph whichever interface was passed in.
    CHeldInterface<IUnknown> unknown;
    HRESULT hr = graph->QueryInterface(IID_IUnknown, unknown.OutVoid());
    if (FAILED(hr))
        return hr;
    CHeldInterface<IRunningObjectTable> table;
    if (FAILED(GetRunningObjectTable(0, table.Out())) || !table.Get())
        return E_FAIL;

    WCHAR item[256];
    hr = StringCchPrintfW(item, 256, u"FilterGraph %08x pid %08x",
                          reinterpret_cast<DWORD_PTR>(unknown.Get()), GetCurrentProcessId());
    if (FAILED(hr))
        return hr;
    CHeldInterface<IMoniker> moniker;
    hr = CreateItemMoniker(u"!", item, moniker.Out());
    if (FAILED(hr))
        return hr;
    DWORD cookie = 0;
    // This flag makes the table hold a strong reference: the graph stays alive until the entry is
    // revoked.
    hr = table->Register(ROTFLAGS_REGISTRATIONKEEPSALIVE, unknown.Get(), moniker.Get(), &cookie);
    if (SUCCEEDED(hr))
        m_dwCookie = cookie;
    return hr;
}

HRESULT CVeltoGraphRegistration::Revoke() {
    CAutoLock lock(&m_lock);
    if (m_dwCookie == 0)
        return S_FALSE;
    // The cookie is cleared before the table is asked, so a failed attempt is not repeated with
    // the same cookie.
    const DWORD cookie = m_dwCookie;
    m_dwCookie = 0;
    CHeldInterface<IRunningObjectTable> table;
    HRESULT hr = GetRunningObjectTable(0, table.Out());
    if (FAILED(hr))
        return hr;
    if (!table.Get())
        return E_FAIL;
    return table->Revoke(cookie);
}

// Any failure on the way, from the module path to the registry read, counts as switched off.
bool CVeltoGraphRegistration::IsEnabled() {
    std::u16string folder, name, extension;
    if (FAILED(GetModuleFileParts(&folder, &name, &extension)))
        return false;
    WCHAR key[MAX_PATH];
    if (FAILED(StringCchPrintfW(key, MAX_PATH, u"SOFTWARE\\Microsoft\\DirectShow\\Debug\\%s%s",
                                name, extension)))
        return false;
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, key, 0, MAXIMUM_ALLOWED, &handle) != ERROR_SUCCESS)
        return false;
    // Whatever its type: up to four bytes read as a little-endian number.
    BYTE bytes[4] = {};
    // In: the room in bytes. A longer value makes the query fail. A shorter one leaves the
    // remaining bytes zero, so the single byte FF still reads as 255.
    DWORD size = sizeof(bytes);
    const LSTATUS status = RegQueryValueExW(handle, u"CUSTOM1", nullptr, nullptr, bytes, &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS)
        return false;
    const DWORD value = static_cast<DWORD>(bytes[0]) | (static_cast<DWORD>(bytes[1]) << 8) |
                        (static_cast<DWORD>(bytes[2]) << 16) | (static_cast<DWORD>(bytes[3]) << 24);
    return value == kSwitchOn;
}
