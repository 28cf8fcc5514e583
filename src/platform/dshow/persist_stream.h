// CPersistStream: IPersistStream for a filter. The stream starts with the
// object's version as twelve UTF-16 characters ("%011d "), then the derived
// class's own data (WriteToStream / ReadFromStream).
#pragma once

#include "platform/win32/stream.h"
#include "platform/win32/windows.h"

class CPersistStream : public IPersistStream {
public:
    // punk and phr are not used; the derived class supplies IUnknown.
    CPersistStream(IUnknown* punk, HRESULT* phr);
    virtual ~CPersistStream() = default;

    // S_OK while changed since the last save.
    STDMETHODIMP IsDirty() override;
    // Reads the version field into mPS_dwFileVersion, then ReadFromStream.
    STDMETHODIMP Load(LPSTREAM pStm) override;
    // Writes GetSoftwareVersion, then WriteToStream; fClearDirty clears the flag.
    STDMETHODIMP Save(LPSTREAM pStm, BOOL fClearDirty) override;
    // SizeMax plus the 24 bytes of the version field.
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER* pcbSize) override;

    // The hooks of the derived class.
    virtual HRESULT WriteToStream(IStream*) { return E_NOTIMPL; }
    virtual HRESULT ReadFromStream(IStream*) { return E_NOTIMPL; }
    virtual int SizeMax() { return 0; }
    virtual DWORD GetSoftwareVersion() { return 0; }

    HRESULT SetDirty(BOOL fDirty) {
        mPS_fDirty = fDirty;
        return S_OK;
    }

protected:
    DWORD mPS_dwFileVersion = 0;
    BOOL mPS_fDirty = FALSE;
};

// The version field's form: "%011d " in UTF-16 (12 characters, 24 bytes).
HRESULT WriteInt(IStream* pIStream, int n);
// Reads such a field (digits, optional sign, ended by a blank); hr receives
// VFW_E_INVALID_FILE_FORMAT for anything else, or the stream's error.
int ReadInt(IStream* pIStream, HRESULT& hr);
