// Self-registration of a module's classes: the COM entries under
// HKEY_CLASSES_ROOT\CLSID and the filter records through the filter mapper.
#pragma once

#include "platform/win32/windows.h"

// Registers (TRUE) or unregisters (FALSE) every entry of g_Templates: the COM
// entry "CLSID\{clsid}" (default value: the name) with "InprocServer32" (the
// module's path, ThreadingModel "Both"), and each filter record through
// IFilterMapper2 (IFilterMapper when that is missing), without a category.
// Returns the first failure; unregistering what is not registered succeeds.
STDAPI AMovieDllRegisterServer2(BOOL bRegister);

// One COM entry: "CLSID\{clsServer}" = szDescription, with the server key
// szServerType = szFileName and its ThreadingModel.
STDAPI AMovieSetupRegisterServer(CLSID clsServer, LPCWSTR szDescription, LPCWSTR szFileName,
                                 LPCWSTR szThreadingModel = u"Both",
                                 LPCWSTR szServerType = u"InprocServer32");
// Removes the COM entry of clsServer (S_OK when there is none).
STDAPI AMovieSetupUnregisterServer(CLSID clsServer);
