// ole32's activation calls, as the platform supplies them: COM initialisation
// per thread, class objects and instances. The filter graph, the filter
// mapper and the memory allocator are served in-process; every other class
// comes from the module its HKEY_CLASSES_ROOT\CLSID\{clsid}\InprocServer32
// names, loaded with LoadLibraryW and asked through DllGetClassObject. A
// loaded module stays loaded until CoFreeUnusedLibraries finds no activation
// under way in it and its DllCanUnloadNow answering S_OK: an activation holds
// its module until the object exists or the activation failed. Any thread may
// call any of these at any time.
#pragma once

#include "platform/win32/windows.h"

// S_OK on a thread's first call, S_FALSE on later ones (each needs a
// CoUninitialize). Activation does not require it here.
STDAPI CoInitialize(LPVOID pvReserved);
STDAPI CoInitializeEx(LPVOID pvReserved, DWORD dwCoInit);
// Undoes one CoInitialize; the last one of a thread frees unused modules.
STDAPI_(void) CoUninitialize();

// Creates an object of rclsid and asks it for riid. With pUnkOuter the object
// is aggregated and riid must be IID_IUnknown (CLASS_E_NOAGGREGATION
// otherwise). REGDB_E_CLASSNOTREG for an unknown class, CO_E_DLLNOTFOUND when
// its module cannot be loaded, CO_E_ERRORINDLL when it exports no
// DllGetClassObject.
STDAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                        LPVOID* ppv);
// The class object (normally IID_IClassFactory) of rclsid.
STDAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID pvReserved, REFIID riid,
                        LPVOID* ppv);
// Unloads every loaded module that no activation holds and whose
// DllCanUnloadNow answers S_OK.
STDAPI_(void) CoFreeUnusedLibraries();

// Test view: the number of modules loaded through activation.
STDAPI_(DWORD) KorvanLoadedServerCount();
