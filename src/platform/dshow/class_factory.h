// CClassFactory: the IClassFactory DllGetClassObject hands out for one
// factory-template entry. Live factories and server locks keep the module
// loaded (DllCanUnloadNow).
#pragma once

#include "platform/dshow/factory_template.h"

class CClassFactory : public IClassFactory, public CBaseObject {
public:
    explicit CClassFactory(const CFactoryTemplate* pTemplate);

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // Aggregation needs riid == IID_IUnknown (E_NOINTERFACE otherwise). An
    // object whose creation reported a failure is deleted.
    STDMETHODIMP CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppv) override;
    STDMETHODIMP LockServer(BOOL fLock) override;

    // TRUE while LockServer(TRUE) calls outnumber LockServer(FALSE).
    static BOOL IsLocked();

private:
    const CFactoryTemplate* const m_pTemplate;
    volatile LONG m_cRef = 0;
    static volatile LONG m_cLocked;
};
