// CEnumMediaTypes: a pin's preferred media types (CBasePin::GetMediaType),
// resynchronising with the pin's type version.
#pragma once

#include "platform/dshow/dshow_interfaces.h"

class CBasePin;

class CEnumMediaTypes : public IEnumMediaTypes {
public:
    // Holds a reference on the pin (its filter); pEnum, when given, is cloned.
    CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnum);
    virtual ~CEnumMediaTypes();
    CEnumMediaTypes(const CEnumMediaTypes&) = delete;
    CEnumMediaTypes& operator=(const CEnumMediaTypes&) = delete;

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) override;
    STDMETHODIMP Skip(ULONG cMediaTypes) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumMediaTypes** ppEnum) override;

private:
    bool OutOfSync();

    CBasePin* const m_pPin;
    int m_Position = 0;
    LONG m_Version = 0;
    volatile LONG m_cRef = 0;
};
