// IUnknown and IClassFactory: the COM object model every interface of the system builds on.
#pragma once

#include "platform/win32/guid.h"
#include "platform/win32/hresult.h"

DEFINE_GUID(IID_IUnknown, 0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IClassFactory, 0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);

struct DECLSPEC_NOVTABLE IUnknown {
    // Answers S_OK and an AddRef'd pointer in *ppv when the object has riid; otherwise sets *ppv
    // to NULL and answers E_NOINTERFACE (E_POINTER when ppv is NULL).
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) PURE;
    // Adds a reference; the result is the new count, for diagnostics only.
    STDMETHOD_(ULONG, AddRef)() PURE;
    // Drops a reference and destroys the object at zero; the result is for diagnostics only.
    STDMETHOD_(ULONG, Release)() PURE;
};
typedef IUnknown* LPUNKNOWN;

struct DECLSPEC_NOVTABLE IClassFactory : public IUnknown {
    // Creates an object of the factory's class and asks it for riid. A non-NULL outer unknown
    // asks for aggregation, which then needs riid == IID_IUnknown (CLASS_E_NOAGGREGATION if the
    // class cannot be aggregated).
    STDMETHOD(CreateInstance)(IUnknown* outer, REFIID riid, void** ppv) PURE;
    // Keeps the server loaded (TRUE) or releases that hold (FALSE).
    STDMETHOD(LockServer)(BOOL lock) PURE;
};
typedef IClassFactory* LPCLASSFACTORY;

// Class contexts and flags as COM activation names them.
inline constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
inline constexpr DWORD CLSCTX_INPROC_HANDLER = 0x2;
inline constexpr DWORD CLSCTX_LOCAL_SERVER = 0x4;
inline constexpr DWORD CLSCTX_REMOTE_SERVER = 0x10;
inline constexpr DWORD CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
inline constexpr DWORD CLSCTX_ALL =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
inline constexpr DWORD COINIT_MULTITHREADED = 0x0;
inline constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
