#include "platform/graph/loaded_servers.h"

#include "platform/dshow/registry_key.h"

#include <mutex>
#include <string>
#include <vector>

namespace korvan::graph {

namespace {

typedef HRESULT (*CanUnloadNowFn)();

struct LoadedServer {
    std::u16string path;
    HMODULE module;
    int holds; // activations under way in the module
};

// Guards the list, every hold count, and the unload decision taken on them.
std::mutex g_serversLock;
std::vector<LoadedServer> g_servers;

LoadedServer* FindLoaded(HMODULE module) {
    for (LoadedServer& loaded : g_servers)
        if (loaded.module == module)
            return &loaded;
    return nullptr;
}

// No activation holds the server and its module agrees; called under the lock.
bool CanUnloadNow(const LoadedServer& server) {
    if (server.holds > 0)
        return false;
    auto canUnload = reinterpret_cast<CanUnloadNowFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(server.module, "DllCanUnloadNow")));
    return canUnload && canUnload() == S_OK;
}

} // namespace

HRESULT ServerHold::Acquire(REFCLSID rclsid) {
    Release();
    const std::u16string key = u"CLSID\\" + GuidText(rclsid) + u"\\InprocServer32";
    RegistryKey server;
    if (server.Open(HKEY_CLASSES_ROOT, key, KEY_READ) != ERROR_SUCCESS)
        return REGDB_E_CLASSNOTREG;
    std::u16string path;
    if (server.QueryString(nullptr, path, 4096) != ERROR_SUCCESS || path.empty())
        return REGDB_E_CLASSNOTREG;

    std::lock_guard<std::mutex> lock(g_serversLock);
    for (LoadedServer& loaded : g_servers)
        if (loaded.path == path) {
            ++loaded.holds;
            m_module = loaded.module;
            return S_OK;
        }
    HMODULE module = LoadLibraryW(path.c_str());
    if (!module)
        return CO_E_DLLNOTFOUND;
    g_servers.push_back({path, module, 1});
    m_module = module;
    return S_OK;
}

void ServerHold::Release() {
    if (!m_module)
        return;
    std::lock_guard<std::mutex> lock(g_serversLock);
    if (LoadedServer* loaded = FindLoaded(m_module))
        --loaded->holds;
    m_module = nullptr;
}

void FreeUnusedServers() {
    std::vector<HMODULE> unload;
    {
        std::lock_guard<std::mutex> lock(g_serversLock);
        for (auto it = g_servers.begin(); it != g_servers.end();) {
            if (CanUnloadNow(*it)) {
                unload.push_back(it->module);
                it = g_servers.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Outside the lock: the module's detach may run arbitrary code. A module
    // activated again meanwhile was loaded once more and stays.
    for (HMODULE module : unload)
        FreeLibrary(module);
}

DWORD LoadedServerCount() {
    std::lock_guard<std::mutex> lock(g_serversLock);
    return static_cast<DWORD>(g_servers.size());
}

} // namespace korvan::graph
