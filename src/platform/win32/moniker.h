// ole32 monikers and the Running Object Table: item monikers, bind contexts and one in-process
// table per process (the table of a process's own objects; nothing is shared across processes).
#pragma once

#include "platform/win32/stream.h"
#include "platform/win32/unknown.h"
#include "platform/win32/win_structs.h"

DEFINE_GUID(IID_IMoniker, 0x0000000F, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IRunningObjectTable, 0x00000010, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x46);
DEFINE_GUID(IID_IBindCtx, 0x0000000E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IEnumMoniker, 0x00000102, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IEnumString, 0x00000101, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(CLSID_ItemMoniker, 0x00000304, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);

inline constexpr DWORD ROTFLAGS_REGISTRATIONKEEPSALIVE = 0x1;
inline constexpr DWORD ROTFLAGS_ALLOWANYCLIENT = 0x2;

enum MKSYS {
    MKSYS_NONE = 0,
    MKSYS_GENERICCOMPOSITE = 1,
    MKSYS_FILEMONIKER = 2,
    MKSYS_ANTIMONIKER = 3,
    MKSYS_ITEMMONIKER = 4,
    MKSYS_POINTERMONIKER = 5,
    MKSYS_CLASSMONIKER = 7,
};

struct BIND_OPTS {
    DWORD cbStruct;
    DWORD grfFlags;
    DWORD grfMode;
    DWORD dwTickCountDeadline;
};

struct IMoniker;
struct IRunningObjectTable;

struct DECLSPEC_NOVTABLE IEnumString : public IUnknown {
    // Hands out up to count CoTaskMem strings; S_FALSE when fewer were left.
    STDMETHOD(Next)(ULONG count, LPOLESTR* items, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumString** clone) PURE;
};

struct DECLSPEC_NOVTABLE IEnumMoniker : public IUnknown {
    // Hands out up to count AddRef'd monikers; S_FALSE when fewer were left.
    STDMETHOD(Next)(ULONG count, IMoniker** items, ULONG* fetched) PURE;
    STDMETHOD(Skip)(ULONG count) PURE;
    STDMETHOD(Reset)() PURE;
    STDMETHOD(Clone)(IEnumMoniker** clone) PURE;
};
typedef IEnumMoniker* LPENUMMONIKER;

struct DECLSPEC_NOVTABLE IBindCtx : public IUnknown {
    // Keeps object alive (AddRef) until ReleaseBoundObjects or the context's end.
    STDMETHOD(RegisterObjectBound)(IUnknown* object) PURE;
    STDMETHOD(RevokeObjectBound)(IUnknown* object) PURE;
    STDMETHOD(ReleaseBoundObjects)() PURE;
    STDMETHOD(SetBindOptions)(BIND_OPTS* options) PURE;
    STDMETHOD(GetBindOptions)(BIND_OPTS* options) PURE;
    // *table := the process's Running Object Table (AddRef'd).
    STDMETHOD(GetRunningObjectTable)(IRunningObjectTable** table) PURE;
    STDMETHOD(RegisterObjectParam)(LPOLESTR key, IUnknown* object) PURE;
    STDMETHOD(GetObjectParam)(LPOLESTR key, IUnknown** object) PURE;
    STDMETHOD(EnumObjectParam)(IEnumString** keys) PURE;
    STDMETHOD(RevokeObjectParam)(LPOLESTR key) PURE;
};
typedef IBindCtx* LPBC;
typedef IBindCtx* LPBINDCTX;

struct DECLSPEC_NOVTABLE IMoniker : public IPersistStream {
    STDMETHOD(BindToObject)(IBindCtx* context, IMoniker* left, REFIID riid, void** result) PURE;
    STDMETHOD(BindToStorage)(IBindCtx* context, IMoniker* left, REFIID riid, void** result) PURE;
    STDMETHOD(Reduce)(IBindCtx* context, DWORD howFar, IMoniker** left, IMoniker** reduced) PURE;
    STDMETHOD(ComposeWith)(IMoniker* right, BOOL onlyIfNotGeneric, IMoniker** composite) PURE;
    STDMETHOD(Enum)(BOOL forward, IEnumMoniker** items) PURE;
    // S_OK when other names the same thing (item names compare without regard to case).
    STDMETHOD(IsEqual)(IMoniker* other) PURE;
    STDMETHOD(Hash)(DWORD* hash) PURE;
    STDMETHOD(IsRunning)(IBindCtx* context, IMoniker* left, IMoniker* newlyRunning) PURE;
    STDMETHOD(GetTimeOfLastChange)(IBindCtx* context, IMoniker* left, FILETIME* time) PURE;
    STDMETHOD(Inverse)(IMoniker** inverse) PURE;
    STDMETHOD(CommonPrefixWith)(IMoniker* other, IMoniker** prefix) PURE;
    STDMETHOD(RelativePathTo)(IMoniker* other, IMoniker** path) PURE;
    // *name := the display name in CoTaskMem memory (an item moniker: delimiter + item).
    STDMETHOD(GetDisplayName)(IBindCtx* context, IMoniker* left, LPOLESTR* name) PURE;
    STDMETHOD(ParseDisplayName)
    (IBindCtx* context, IMoniker* left, LPOLESTR displayName, ULONG* eaten, IMoniker** result) PURE;
    STDMETHOD(IsSystemMoniker)(DWORD* kind) PURE;
};
typedef IMoniker* LPMONIKER;

struct DECLSPEC_NOVTABLE IRunningObjectTable : public IUnknown {
    // Enters object under name and answers a non-zero *cookie for Revoke. With
    // ROTFLAGS_REGISTRATIONKEEPSALIVE the table holds a reference on object until the entry is
    // revoked; otherwise the caller must revoke before the object goes. An equal name already
    // entered gives MK_S_MONIKERALREADYREGISTERED (the entry is still made).
    STDMETHOD(Register)(DWORD flags, IUnknown* object, IMoniker* name, DWORD* cookie) PURE;
    // Removes an entry: S_OK, or E_INVALIDARG for a cookie the table does not hold.
    STDMETHOD(Revoke)(DWORD cookie) PURE;
    // S_OK when an entry's name equals name, S_FALSE otherwise.
    STDMETHOD(IsRunning)(IMoniker* name) PURE;
    // *object := the AddRef'd object of the first entry named name, or MK_E_UNAVAILABLE.
    STDMETHOD(GetObject)(IMoniker* name, IUnknown** object) PURE;
    STDMETHOD(NoteChangeTime)(DWORD cookie, FILETIME* time) PURE;
    STDMETHOD(GetTimeOfLastChange)(IMoniker* name, FILETIME* time) PURE;
    // An enumerator over the names of the entries, in the order they were made.
    STDMETHOD(EnumRunning)(IEnumMoniker** names) PURE;
};
typedef IRunningObjectTable* LPRUNNINGOBJECTTABLE;

// *table := the process's table (AddRef'd); reserved must be 0 (E_INVALIDARG otherwise).
HRESULT GetRunningObjectTable(DWORD reserved, LPRUNNINGOBJECTTABLE* table);
// An item moniker: its display name is delimiter followed by item. E_INVALIDARG for a NULL item.
HRESULT CreateItemMoniker(LPCOLESTR delimiter, LPCOLESTR item, LPMONIKER* moniker);
// A bind context over the process's table; reserved must be 0.
HRESULT CreateBindCtx(DWORD reserved, LPBC* context);
