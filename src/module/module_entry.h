// The module's exports (with DllGetClassObject and DllCanUnloadNow of the
// base classes, see platform/dshow/dll_entry.h).
#pragma once

#include "platform/win32/windows.h"

// The loader's entry: forwards every call to the base classes' DllEntryPoint.
extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID lpReserved);
// Registers the three classes and the two filter records (see dll_setup.h).
STDAPI DllRegisterServer();
// Removes what DllRegisterServer wrote.
STDAPI DllUnregisterServer();
