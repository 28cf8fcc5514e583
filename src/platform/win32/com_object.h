// Reference counting for the layer's own COM objects: derive from KorvanComObject<Interface>
// and answer QueryInterface; the object deletes itself at the last Release.
#pragma once

#include "platform/win32/interlocked.h"
#include "platform/win32/unknown.h"

template <typename Interface> class KorvanComObject : public Interface {
public:
    STDMETHOD_(ULONG, AddRef)() override {
        return static_cast<ULONG>(InterlockedIncrement(&m_refs));
    }
    STDMETHOD_(ULONG, Release)() override {
        const LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        return static_cast<ULONG>(refs);
    }

protected:
    KorvanComObject() = default;
    virtual ~KorvanComObject() = default;

    // Answers the interface when riid is one of ids (IID_IUnknown is always one).
    template <typename... Ids> HRESULT Answer(REFIID riid, void** ppv, const Ids&... ids) {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || ((riid == ids) || ...)) {
            *ppv = static_cast<Interface*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }

private:
    LONG m_refs = 1;
};
