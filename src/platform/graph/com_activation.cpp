/*
 * Finds the class object for a CLSID and creates instances through it. CoCreateInstance goes
 * through CoGetClassObject, which looks in the table of built-in classes first and otherwise has
 * LoadServer find and load the registered module. Modules loaded this way stay in g_servers,
 * shared by all threads under g_serversLock, until CoFreeUnusedLibraries drops them. The
 * initialisation count is per thread and decides only the return codes and when that cleanup runs.
 */
#include "platform/graph/com_activation.h"

#include "platform/dshow/class_factory.h"
#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/mem_allocator.h"
#include "platform/dshow/registry_key.h"
#include "platform/graph/filter_graph.h"
#include "platform/graph/filter_mapper.h"

#include <mutex>
#include <new>
#include <string>
#include <vector>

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
typedef HRESULT (*CanUnloadNowFn)();

// Exports are looked up untyped; void(*)() is the neutral function type.
template <class Fn> Fn Export(HMODULE module, const char* name) {
    // A missing export comes out as null, so callers must test the result before calling it.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct LoadedServer {
    std::u16string path;
    HMODULE module;
};

std::mutex g_serversLock;
std::vector<LoadedServer> g_servers;
thread_local int t_initCount = 0;

// The module of a registered class, loaded once per process.
HRESULT LoadServer(REFCLSID rclsid, HMODULE& module) {
    const std::u16string key = u"CLSID\\" + GuidText(rclsid) + u"\\InprocServer32";
    RegistryKey server;
    if (server.Open(HKEY_CLASSES_ROOT, key, KEY_READ) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    std::u16string path;
    if (server.QueryString(nullptr, path, 4096) != ERROR_SUCCESS || path.empty())
        return REGDB_E_CLASSNOTREG;

    // The lock is held across LoadLibraryW as well, so two threads asking for the same path cannot
    // both load it and add two entries. Classes that share a module get the handle already in the
    // list.
    std::lock_guard<std::mutex> lock(g_serversLock);
    for (const LoadedServer& loaded : g_servers)
        if (loaded.path == path) {
            module = loaded.module;
            return S_OK;
        }
    module = LoadLibraryW(path.c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    g_servers.push_back({path, module});
    return S_OK;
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
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_INPROC))
        return REGDB_E_CLASSNOTREG;
    // The table is searched before the registry, so a registration under one of these CLSIDs is
    // not consulted.
    for (const CFactoryTemplate& entry : kPlatformClasses) {
        if (!entry.IsClassID(rclsid))
            continue;
        auto* factory = new (std::nothrow) CClassFactory(&entry);
        if (!factory)
            return E_OUTOFMEMORY;
        // This reference holds the factory during QueryInterface. Releasing it afterwards leaves
        // the caller's reference on success and none of ours on failure.
        factory->AddRef();
        const HRESULT hr = factory->QueryInterface(riid, ppv);
        factory->Release();
        return hr;
    }
    HMODULE module = nullptr;
    HRESULT hr = LoadServer(rclsid, module);
    if (FAILED(hr))
        return hr;
    auto getClassObject = Export<GetClassObjectFn>(module, "DllGetClassObject");
    if (!getClassObject)
        return CO_E_ERRORINDLL;
    return getClassObject(rclsid, riid, ppv);
}

STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // An outer object needs the new object's own IUnknown to control its lifetime; any other
    // interface would delegate back to the outer one.
    if (pUnkOuter && !IsEqualGUID(riid, IID_IUnknown))
        return CLASS_E_NOAGGREGATION;
    void* object = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory, &object);
    if (FAILED(hr))
        return hr;
    auto* factory = static_cast<IClassFactory*>(object);
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

STDAPI_(void) CoFreeUnusedLibraries() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard<std::mutex> lock(g_serversLock);
        for (auto it = g_servers.begin(); it != g_servers.end();) {
            auto canUnload = Export<CanUnloadNowFn>(it->module, "DllCanUnloadNow");
            // A module that does not export DllCanUnloadNow stays loaded. The entry leaves the
            // list while the lock is held, so a later LoadServer loads the path again instead of
            // returning a handle about to be freed.
            if (canUnload && canUnload() == S_OK) {
                unload.push_back(it->module);
                it = g_servers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: the module's detach may run arbitrary code.
    for (HMODULE module : unload)
        FreeLibrary(module);
}

STDAPI_(DWORD) KorvanLoadedServerCount() {
    std::lock_guard<std::mutex> lock(g_serversLock);
    return static_cast<DWORD>(g_servers.size());
}
