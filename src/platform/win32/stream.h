// ole32 streams: ISequentialStream, IStream and the persistence interfaces built on them, plus
// the memory stream behind CreateStreamOnHGlobal.
#pragma once

#include "platform/win32/unknown.h"
#include "platform/win32/win_structs.h"

DEFINE_GUID(IID_ISequentialStream, 0x0C733A30, 0x2A1C, 0x11CE, 0xAD, 0xE5, 0x00, 0xAA, 0x00, 0x44,
            0x77, 0x3D);
DEFINE_GUID(IID_IStream, 0x0000000C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IPersist, 0x0000010C, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x46);
DEFINE_GUID(IID_IPersistStream, 0x00000109, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x46);

enum STREAM_SEEK { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum STATFLAG { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1, STATFLAG_NOOPEN = 2 };
enum STGTY { STGTY_STORAGE = 1, STGTY_STREAM = 2, STGTY_LOCKBYTES = 3, STGTY_PROPERTY = 4 };
enum STGC { STGC_DEFAULT = 0, STGC_OVERWRITE = 1, STGC_ONLYIFCURRENT = 2 };
enum LOCKTYPE { LOCK_WRITE = 1, LOCK_EXCLUSIVE = 2, LOCK_ONLYONCE = 4 };
inline constexpr DWORD STGM_READ = 0x00000000;
inline constexpr DWORD STGM_WRITE = 0x00000001;
inline constexpr DWORD STGM_READWRITE = 0x00000002;
inline constexpr DWORD STGM_SHARE_EXCLUSIVE = 0x00000010;
inline constexpr DWORD STGM_CREATE = 0x00001000;

struct STATSTG {
    LPOLESTR pwcsName;
    DWORD type;
    ULARGE_INTEGER cbSize;
    FILETIME mtime;
    FILETIME ctime;
    FILETIME atime;
    DWORD grfMode;
    DWORD grfLocksSupported;
    CLSID clsid;
    DWORD grfStateBits;
    DWORD reserved;
};

struct DECLSPEC_NOVTABLE ISequentialStream : public IUnknown {
    // Reads up to cb bytes into pv; *read (when given) receives the bytes read. Fewer bytes than
    // asked with S_OK means the end of the stream; an error may still have moved some bytes.
    STDMETHOD(Read)(void* pv, ULONG cb, ULONG* read) PURE;
    // Writes cb bytes from pv; *written (when given) receives the bytes written.
    STDMETHOD(Write)(const void* pv, ULONG cb, ULONG* written) PURE;
};

struct DECLSPEC_NOVTABLE IStream : public ISequentialStream {
    // Moves the seek pointer by move from origin (STREAM_SEEK_*); *position gets the new one.
    // A position before the start is STG_E_INVALIDFUNCTION; beyond the end is allowed.
    STDMETHOD(Seek)(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) PURE;
    // Sets the stream's size; bytes added read as zero.
    STDMETHOD(SetSize)(ULARGE_INTEGER size) PURE;
    // Copies cb bytes from the seek pointer into target at its seek pointer.
    STDMETHOD(CopyTo)
    (IStream* target, ULARGE_INTEGER cb, ULARGE_INTEGER* read, ULARGE_INTEGER* written) PURE;
    STDMETHOD(Commit)(DWORD flags) PURE;
    STDMETHOD(Revert)() PURE;
    STDMETHOD(LockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) PURE;
    STDMETHOD(UnlockRegion)(ULARGE_INTEGER offset, ULARGE_INTEGER cb, DWORD type) PURE;
    // Fills *stat; with STATFLAG_DEFAULT pwcsName is a CoTaskMem name (NULL for unnamed streams).
    STDMETHOD(Stat)(STATSTG* stat, DWORD flags) PURE;
    // A second stream over the same bytes with its own seek pointer.
    STDMETHOD(Clone)(IStream** clone) PURE;
};
typedef IStream* LPSTREAM;

struct DECLSPEC_NOVTABLE IPersist : public IUnknown {
    // *clsid := the class that can load the object's persistent state.
    STDMETHOD(GetClassID)(CLSID* clsid) PURE;
};

struct DECLSPEC_NOVTABLE IPersistStream : public IPersist {
    // S_OK when the object changed since its last save, S_FALSE otherwise.
    STDMETHOD(IsDirty)() PURE;
    // Reads the object's state from the stream's seek pointer.
    STDMETHOD(Load)(IStream* stream) PURE;
    // Writes the object's state at the stream's seek pointer; clearDirty resets the dirty flag.
    STDMETHOD(Save)(IStream* stream, BOOL clearDirty) PURE;
    // *size := an upper bound of the bytes Save writes.
    STDMETHOD(GetSizeMax)(ULARGE_INTEGER* size) PURE;
};
typedef IPersistStream* LPPERSISTSTREAM;

// A growable memory stream. Only a NULL global (fresh memory) is supported here; any other
// handle gives E_INVALIDARG. E_POINTER for a NULL out pointer.
HRESULT CreateStreamOnHGlobal(HGLOBAL global, BOOL deleteOnRelease, LPSTREAM* stream);
