// The module's exports: the loader's entry and self-registration. The class
// factory exports (DllGetClassObject, DllCanUnloadNow) are the base classes'.
#include "module/module_entry.h"

#include "platform/dshow/dll_entry.h"
#include "platform/dshow/dll_setup.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved) {
    return DllEntryPoint(hInstance, dwReason, lpReserved);
}

STDAPI DllRegisterServer() {
    return AMovieDllRegisterServer2(TRUE);
}

STDAPI DllUnregisterServer() {
    return AMovieDllRegisterServer2(FALSE);
}
