// CUnknown: the reference-counted object every base-class COM object derives
// from, with COM aggregation (an outer unknown owns the identity) and the
// module's count of live objects that DllCanUnloadNow reads.
#pragma once

#include "platform/win32/windows.h"

// The object's own IUnknown. An aggregated object answers the outer unknown's
// IUnknown through QueryInterface and keeps this one for its owner.
struct INonDelegatingUnknown {
    // Answers the object's interfaces; IID_IUnknown yields this unknown.
    virtual HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) = 0;
    virtual ULONG NonDelegatingAddRef() = 0;
    // Deletes the object when the count reaches zero.
    virtual ULONG NonDelegatingRelease() = 0;
    virtual ~INonDelegatingUnknown() = default;
};
typedef INonDelegatingUnknown* PNDUNKNOWN;

// Hands out pUnk as *ppv with a reference; the usual ending of a
// NonDelegatingQueryInterface branch.
HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv);

// Counts the live objects of this module (one count per module: the base
// classes are linked into each module).
class CBaseObject {
public:
    explicit CBaseObject(LPCTSTR pName);
    CBaseObject(const CBaseObject&) = delete;
    CBaseObject& operator=(const CBaseObject&) = delete;
    virtual ~CBaseObject();

    // Live objects of this module.
    static LONG ObjectsActive();

private:
    static volatile LONG m_cObjects;
};

class CUnknown : public INonDelegatingUnknown, public CBaseObject {
public:
    // pUnk is the outer unknown when aggregated, NULL otherwise.
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk);
    CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CUnknown() override = default;

    // The unknown that owns the identity: the outer one, or this object's own.
    LPUNKNOWN GetOwner() const { return m_pUnknown; }
    // This object's own IUnknown (calls reach the NonDelegating methods); what
    // an aggregating owner holds and what QueryInterface(IID_IUnknown) yields.
    LPUNKNOWN GetNonDelegatingUnknown() { return &m_inner; }
    // The free GetInterface, also reachable as CUnknown::GetInterface.
    static HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) { return ::GetInterface(pUnk, ppv); }

    HRESULT NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    ULONG NonDelegatingAddRef() override;
    ULONG NonDelegatingRelease() override;

protected:
    volatile LONG m_cRef;

private:
    // A real IUnknown in front of the NonDelegating methods, so no object is
    // ever called through a reinterpreted vtable.
    struct Inner : public IUnknown {
        explicit Inner(CUnknown* self) : m_self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
            return m_self->NonDelegatingQueryInterface(riid, ppv);
        }
        STDMETHODIMP_(ULONG) AddRef() override { return m_self->NonDelegatingAddRef(); }
        STDMETHODIMP_(ULONG) Release() override { return m_self->NonDelegatingRelease(); }
        CUnknown* const m_self;
    };
    Inner m_inner;
    LPUNKNOWN const m_pUnknown;
};

// IUnknown of a class whose interfaces all delegate to its owner.
#define DECLARE_IUNKNOWN                                                                           \
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {                                \
        return GetOwner()->QueryInterface(riid, ppv);                                              \
    }                                                                                              \
    STDMETHODIMP_(ULONG) AddRef() override {                                                       \
        return GetOwner()->AddRef();                                                               \
    }                                                                                              \
    STDMETHODIMP_(ULONG) Release() override {                                                      \
        return GetOwner()->Release();                                                              \
    }
