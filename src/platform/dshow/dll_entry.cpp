/*
 * Connects the module to COM through the g_Templates table. Attach records the module handle and
 * runs the init routines, DllGetClassObject then builds a factory for a matching entry, and
 * DllCanUnloadNow combines the lock count with the count of live objects.
 */
#include "platform/dshow/dll_entry.h"

#include "platform/dshow/class_factory.h"

#include <new>

HINSTANCE g_hInst = nullptr;
DWORD g_amPlatform = 0;

namespace {

void InitClasses(BOOL bLoading) {
    for (int i = 0; i < g_cTemplates; ++i) {
        const CFactoryTemplate& entry = g_Templates[i];
        if (entry.m_lpfnInit)
            entry.m_lpfnInit(bLoading, entry.m_ClsID);
    }
}

} // namespace

BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID) {
    switch (ulReason) {
    case DLL_PROCESS_ATTACH: {
        DisableThreadLibraryCalls(hInstance);
        OSVERSIONINFOW version{};
        version.dwOSVersionInfoSize = sizeof(version);
        if (GetVersionExW(&version))
            g_amPlatform = version.dwPlatformId;
        g_hInst = hInstance;
        // The init routines run last, so they can already use g_hInst and g_amPlatform.
        InitClasses(TRUE);
        break;
    }
    case DLL_PROCESS_DETACH:
        InitClasses(FALSE);
        break;
    default:
        break;
    }
    return TRUE;
}

STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv) {
    if (!pv)
        return E_POINTER;
    *pv = nullptr;
    if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_IClassFactory))
        return E_NOINTERFACE;
    for (int i = 0; i < g_cTemplates; ++i) {
        // The first matching entry wins if a class id appears twice.
        if (!g_Templates[i].IsClassID(rClsID))
            continue;
        auto* factory = new (std::nothrow) CClassFactory(&g_Templates[i]);
        if (!factory)
            return E_OUTOFMEMORY;
        // The factory's count starts at 0; this is the caller's reference.
        factory->AddRef();
        *pv = static_cast<IClassFactory*>(factory);
        return S_OK;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

STDAPI DllCanUnloadNow() {
    return (CClassFactory::IsLocked() || CBaseObject::ObjectsActive() > 0) ? S_FALSE : S_OK;
}
