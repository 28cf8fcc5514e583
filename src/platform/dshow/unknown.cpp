/*
 * Gives COM objects their identity and lifetime: CBaseObject counts the module's live objects, and
 * CUnknown counts references and deletes itself on the last release. Classes that use
 * DECLARE_IUNKNOWN send their calls to the owner, m_pUnknown, while m_inner leads straight to the
 * NonDelegating methods.
 */
#include "platform/dshow/unknown.h"

volatile LONG CBaseObject::m_cObjects = 0;

CBaseObject::CBaseObject(LPCTSTR) {
    InterlockedIncrement(&m_cObjects);
}

CBaseObject::~CBaseObject() {
    InterlockedDecrement(&m_cObjects);
}

LONG CBaseObject::ObjectsActive() {
    return InterlockedCompareExchange(&m_cObjects, 0, 0);
}

// The count starts at 0, so whoever creates the object must take the first reference. Without an
// outer unknown, m_pUnknown points to m_inner and the object owns itself.
CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk)
    : CBaseObject(pName), m_cRef(0), m_inner(this), m_pUnknown(pUnk ? pUnk : &m_inner) {}

CUnknown::CUnknown(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

HRESULT CUnknown::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown))
        return GetInterface(&m_inner, ppv);
    *ppv = nullptr;
    return E_NOINTERFACE;
}

ULONG CUnknown::NonDelegatingAddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

ULONG CUnknown::NonDelegatingRelease() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0) {
        // Guard against a re-entrant release from the destructor (an object
        // that hands out and drops a reference to itself while dying).
        m_cRef = 1;
        delete this;
        return 0;
    }
    return static_cast<ULONG>(count > 0 ? count : 1);
}

HRESULT GetInterface(LPUNKNOWN pUnk, void** ppv) {
    if (!ppv)
        return E_POINTER;
    *ppv = pUnk;
    pUnk->AddRef();
    return S_OK;
}
