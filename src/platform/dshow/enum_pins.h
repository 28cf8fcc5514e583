// CEnumPins: the pins of a CBaseFilter in order, resynchronising with the
// filter's pin version (VFW_E_ENUM_OUT_OF_SYNC after a change).
#pragma once

#include "platform/dshow/dshow_interfaces.h"

class CBaseFilter;

class CEnumPins : public IEnumPins {
public:
    // Holds a reference on the filter; pEnum, when given, is cloned.
    CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnum);
    virtual ~CEnumPins();
    CEnumPins(const CEnumPins&) = delete;
    CEnumPins& operator=(const CEnumPins&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cPins) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumPins** ppEnum) override;

private:
    bool OutOfSync();

    CBaseFilter* const m_pFilter;
    int m_Position = 0;
    int m_PinCount = 0;
    LONG m_Version = 0;
    volatile LONG m_cRef = 0;
};
