// The module entry the base classes provide: DllEntryPoint (which the
// module's DllMain forwards to), DllGetClassObject and DllCanUnloadNow over
// the module's g_Templates.
#pragma once

#include "platform/dshow/factory_template.h"

// The module's instance handle and the platform id, recorded on attach.
extern HINSTANCE g_hInst;
extern DWORD g_amPlatform;

// Attach: records the instance and platform, then runs every template's init
// routine with TRUE; detach: the init routines with FALSE. Always TRUE.
BOOL WINAPI DllEntryPoint(HINSTANCE hInstance, ULONG ulReason, LPVOID pv);

// A class factory for rClsID from g_Templates (riid: IUnknown or
// IClassFactory); CLASS_E_CLASSNOTAVAILABLE for any other class.
STDAPI DllGetClassObject(REFCLSID rClsID, REFIID riid, void** pv);
// S_OK when no object, factory or server lock of this module is alive.
STDAPI DllCanUnloadNow();
