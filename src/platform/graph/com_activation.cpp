#include "platform/graph/com_activation.h"

#include "platform/dshow/class_factory.h"
#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/mem_allocator.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/filter_mapper.h"
#include "platform/graph/loaded_servers.h"

#include <new>

namespace {

// The classes the platform serves itself.
const CFactoryTemplate kPlatformClasses[] = {
    {u"Filter Graph", &CLSID_FilterGraph, korvan::graph::CFilterGraph::CreateInstance, nullptr,
     nullptr},
    {u"Filter Mapper2", &CLSID_FilterMapper2, korvan::graph::CFilterMapper::CreateInstance, nullptr,
     nullptr},
    {u"Filter Mapper", &CLSID_FilterMapper, korvan::graph::CFilterMapper::CreateInstance, nullptr,
     nullptr},
    {u"Memory Allocator", &CLSID_MemoryAllocator, CMemAllocator::CreateInstance, nullptr, nullptr},
};

typedef HRESULT (*GetClassObjectFn)(REFCLSID, REFIID, void**);

thread_local int t_initCount = 0;

// The class object of rclsid. A class of a loaded module comes with hold
// holding that module; the caller keeps hold until it is done with the class
// object, so that the module cannot go before the object it makes exists.
HRESULT GetClassObject(REFCLSID rclsid, DWORD dwClsContext, REFIID riid, LPVOID* ppv,
                       korvan::graph::ServerHold& hold) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_INPROC))
        return REGDB_E_CLASSNOTREG;
    for (const CFactoryTemplate& entry : kPlatformClasses) {
        if (!entry.IsClassID(rclsid))
            continue;
        auto* factory = new (std::nothrow) CClassFactory(&entry);
        if (!factory)
            return E_OUTOFMEMORY;
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    const HRESULT hr = hold.Acquire(rclsid);
    if (FAILED(hr))
        return hr;
    // Exports are looked up untyped; void(*)() is the neutral function type.
    auto getClassObject = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(hold.Module(), "DllGetClassObject")));
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(rclsid, riid, ppv);
}

} // namespace

STDAPI CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

STDAPI CoInitializeEx(LPVOID, DWORD) {
    // The test sees the count before the increment: the first call finds 0 and answers S_OK, the
    // second finds 1 and answers S_FALSE.
    return t_initCount++ == 0 ? S_OK : S_FALSE;
}

STDAPI_(void) CoUninitialize() {
    // A call without a matching CoInitialize finds 0 and does nothing, so the count cannot go
    // negative.
    if (t_initCount > 0 && --t_initCount == 0)
        CoFreeUnusedLibraries();
}

STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    // The class object handed out keeps its module loaded itself.
    korvan::graph::ServerHold hold;
    return GetClassObject(rclsid, dwClsContext, riid, ppv, hold);
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (pUnkOuter && !IsEqualGUID(riid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    // Held until the factory's last release has returned: that release runs
    // in the module too.
    korvan::graph::ServerHold hold;
    void* object = nullptr;
    HRESULT hr = GetClassObject(rclsid, dwClsContext, IID_IClassFactory, &object, hold);
    if (FAILED(hr))
        return hr;
    auto* factory = static_cast<IClassFactory*>(object);
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

STDAPI_(void) CoFreeUnusedLibraries() {
    korvan::graph::FreeUnusedServers();
}

STDAPI_(DWORD) KorvanLoadedServerCount() {
    return korvan::graph::LoadedServerCount();
}
