/*
 * Writes and removes the registry entries for the classes in g_Templates and registers their
 * filters with the system's filter mapper. AMovieDllRegisterServer2 drives both: class keys and
 * then filters when registering, filters and then class keys when unregistering. The path of this
 * module, found through g_hInst, is stored as the server file, so DllEntryPoint must have run
 * first.
 */
#include "platform/dshow/dll_setup.h"

#include "platform/dshow/dll_entry.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/com_activation.h"

#include <string>

namespace {

std::u16string ClsidKeyPath(REFCLSID clsid) {
    const std::u16string text = GuidText(clsid);
    // An empty result signals that the GUID gave no text. Callers must test for it before building
    // a key path from it.
    return text.empty() ? text : u"CLSID\\" + text;
}

// Creates (or opens) key and sets one string value (NULL name: the default).
HRESULT SetStringValue(HKEY root, const std::u16string& key, LPCWSTR name, LPCWSTR value) {
    RegistryKey hkey;
    LSTATUS rc = hkey.Create(root, key);
    if (rc == ERROR_SUCCESS)
        rc = hkey.SetString(name, value);
    return rc == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(static_cast<DWORD>(rc));
}

HRESULT DeleteKeyIfPresent(HKEY root, const std::u16string& key) {
    const LONG rc = RegDeleteKeyW(root, key.c_str());
    // A missing key counts as deleted, so unregistering twice succeeds.
    if (rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND)
        return S_OK;
    // Error 5 (access denied), for example, becomes 0x80070005.
    return HRESULT_FROM_WIN32(static_cast<DWORD>(rc));
}

HRESULT RegisterAllServers(LPCWSTR fileName, BOOL bRegister) {
    HRESULT hr = S_OK;
    // Each entry gets a class key, including those without filter setup data, which
    // RegisterFilters skips. The loop stops at the first failure and returns it.
    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i) {
        const CFactoryTemplate& entry = g_Templates[i];
        hr = bRegister ? AMovieSetupRegisterServer(*entry.m_ClsID, entry.m_Name, fileName)
                       : AMovieSetupUnregisterServer(*entry.m_ClsID);
    }
    return hr;
}

// The first-generation mapper has a call per filter, pin and pin type.
HRESULT RegisterWithMapper1(IFilterMapper* mapper, const CFactoryTemplate& entry) {
    const AMOVIESETUP_FILTER* setup = entry.m_pAMovieSetup_Filter;
    // The order matters: a pin is registered under its filter's class id, and a type under the
    // class id and pin name, so each level must exist before the next.
    HRESULT hr = mapper->RegisterFilter(*entry.m_ClsID, entry.m_Name, setup->dwMerit);
    for (UINT p = 0; SUCCEEDED(hr) && p < setup->nPins; ++p) {
        const AMOVIESETUP_PIN& pin = setup->lpPin[p];
        // The mapper takes class ids by value, so a null pointer in the setup data is passed as
        // CLSID_NULL.
        hr = mapper->RegisterPin(
            *entry.m_ClsID, pin.strName, pin.bRendered, pin.bOutput, pin.bZero, pin.bMany,
            pin.clsConnectsToFilter ? *pin.clsConnectsToFilter : CLSID_NULL, pin.strConnectsToPin);
        for (UINT t = 0; SUCCEEDED(hr) && t < pin.nMediaTypes; ++t) {
            const AMOVIESETUP_MEDIATYPE& type = pin.lpMediaType[t];
            hr = mapper->RegisterPinType(*entry.m_ClsID, pin.strName,
                                         type.clsMajorType ? *type.clsMajorType : GUID_NULL,
                                         type.clsMinorType ? *type.clsMinorType : GUID_NULL);
        }
    }
    return hr;
}

HRESULT RegisterFilters(BOOL bRegister) {
    void* object = nullptr;
    IFilterMapper2* mapper2 = nullptr;
    IFilterMapper* mapper1 = nullptr;
    HRESULT hr = CoCreateInstance(CLSID_FilterMapper2, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IFilterMapper2, &object);
    if (SUCCEEDED(hr)) {
        mapper2 = static_cast<IFilterMapper2*>(object);
    } else {
        // The older mapper is the fallback. From here on exactly one of mapper1 and mapper2 is
        // set, and the loop chooses its calls by testing mapper2.
        hr = CoCreateInstance(CLSID_FilterMapper, nullptr, CLSCTX_INPROC_SERVER, IID_IFilterMapper,
                              &object);
        if (FAILED(hr))
            return hr;
        mapper1 = static_cast<IFilterMapper*>(object);
    }
    for (int i = 0; i < g_cTemplates && SUCCEEDED(hr); ++i) {
        const CFactoryTemplate& entry = g_Templates[i];
        const AMOVIESETUP_FILTER* setup = entry.m_pAMovieSetup_Filter;
        // Entries without setup data are plain COM classes with nothing to tell the mapper.
        if (!setup)
            continue;
        if (mapper2) {
            if (bRegister) {
                REGFILTER2 rf2{};
                // Version 1 tells the mapper to read the pins as the cPins and rgPins pair, which
                // takes the setup table's pin array directly.
                rf2.dwVersion = 1;
                rf2.dwMerit = setup->dwMerit;
                rf2.cPins = setup->nPins;
                rf2.rgPins = setup->lpPin;
                // The null arguments ask for no moniker, the default filter category and no
                // separate instance name.
                hr = mapper2->RegisterFilter(*entry.m_ClsID, entry.m_Name, nullptr, nullptr,
                                             nullptr, &rf2);
            } else {
                hr = mapper2->UnregisterFilter(nullptr, nullptr, *entry.m_ClsID);
            }
        } else {
            hr = bRegister ? RegisterWithMapper1(mapper1, entry)
                           : mapper1->UnregisterFilter(*entry.m_ClsID);
        }
        // A filter that is not registered is already unregistered.
        if (!bRegister && hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND))
            hr = S_OK;
    }
    if (mapper2)
        mapper2->Release();
    if (mapper1)
        mapper1->Release();
    return hr;
}

} // namespace

STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel, LPCWSTR szServerType) {
    if (!szDescription || !szFileName || !szThreadingModel || !szServerType)
        return E_POINTER;
    // The values go under HKEY_CLASSES_ROOT: the description is the default of CLSID\{id}, and the
    // file name and ThreadingModel go in its szServerType subkey.
    const std::u16string key = ClsidKeyPath(clsServer);
    if (key.empty())
        return E_OUTOFMEMORY;
    HRESULT hr = SetStringValue(HKEY_CLASSES_ROOT, key, nullptr, szDescription);
    const std::u16string server = key + u"\\" + szServerType;
    if (SUCCEEDED(hr))
        hr = SetStringValue(HKEY_CLASSES_ROOT, server, nullptr, szFileName);
    if (SUCCEEDED(hr))
        hr = SetStringValue(HKEY_CLASSES_ROOT, server, u"ThreadingModel", szThreadingModel);
    return hr;
}

STDAPI AMovieSetupUnregisterServer(CLSID clsServer) {
    const std::u16string key = ClsidKeyPath(clsServer);
    if (key.empty())
        return E_OUTOFMEMORY;
    // RegDeleteKeyW refuses a key that still has subkeys, so the server subkey goes before its
    // parent.
    const HRESULT hr = DeleteKeyIfPresent(HKEY_CLASSES_ROOT, key + u"\\InprocServer32");
    if (FAILED(hr))
        return hr;
    return DeleteKeyIfPresent(HKEY_CLASSES_ROOT, key);
}

STDAPI AMovieDllRegisterServer2(BOOL bRegister) {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(g_hInst, path, MAX_PATH);
    // A path that does not fit is cut off and reported as MAX_PATH, so 260 means truncated and 259
    // is the longest length accepted.
    if (length == 0 || length >= MAX_PATH)
        return E_FAIL;

    HRESULT hr = S_OK;
    if (bRegister) {
        hr = RegisterAllServers(path, TRUE);
        if (FAILED(hr))
            return hr;
    }
    // Failure is tolerated because it can mean that the thread already runs COM in another mode,
    // in which case the mapper can still be created. S_FALSE, for COM already initialised in this
    // mode, is a success and also needs its CoUninitialize.
    const HRESULT hrInit = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    hr = RegisterFilters(bRegister);
    if (SUCCEEDED(hrInit))
        CoUninitialize();
    // The class keys are removed only once the filters are unregistered, so a mapper failure
    // leaves them in place and the call can be repeated.
    if (SUCCEEDED(hr) && !bRegister)
        hr = RegisterAllServers(path, FALSE);
    return hr;
}
