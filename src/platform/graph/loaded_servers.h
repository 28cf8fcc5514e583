// The in-process servers that activation has loaded, and the rule under which
// they are unloaded again. A module loads once per process, the first time one
// of its classes is activated. It is unloaded only when no activation is under
// way in it and its DllCanUnloadNow answers S_OK, both decided under one lock:
// an activation holds its module from the moment it finds the module until it
// lets go of the class object, by which time the object it made (or the
// factory it hands out) keeps the module's DllCanUnloadNow at S_FALSE.
#pragma once

#include "platform/win32/windows.h"

namespace korvan::graph {

// One activation's hold on the module that serves its class. While held, the
// module stays loaded whatever CoFreeUnusedLibraries finds. Not copyable.
class ServerHold {
public:
    ServerHold() = default;
    ~ServerHold() { Release(); }
    ServerHold(const ServerHold&) = delete;
    ServerHold& operator=(const ServerHold&) = delete;

    // Finds the module registered for rclsid (HKCR\CLSID\{clsid}\InprocServer32),
    // loading it when it is not loaded yet, and holds it. REGDB_E_CLASSNOTREG
    // without a registered path, CO_E_DLLNOTFOUND when it cannot be loaded.
    // Releases a module held before.
    HRESULT Acquire(REFCLSID rclsid);
    // The held module, NULL when none is held.
    HMODULE Module() const { return m_module; }
    // Lets go of the module; it may be unloaded from now on.
    void Release();

private:
    HMODULE m_module = nullptr;
};

// Unloads every loaded server that no activation holds and whose
// DllCanUnloadNow answers S_OK.
void FreeUnusedServers();

// The number of servers loaded through activation.
DWORD LoadedServerCount();

} // namespace korvan::graph
