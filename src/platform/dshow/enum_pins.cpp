/*
 * Walks a filter's pins by index and hands out each with a reference the caller releases. Pin
 * count and version are captured together at construction or Reset; the count bounds Next and
 * Skip, and a differing version makes them and Clone return VFW_E_ENUM_OUT_OF_SYNC until Reset.
 * The filter stays referenced for the enumerator's lifetime.
 */
#include "platform/dshow/enum_pins.h"

#include "platform/dshow/base_filter.h"
#include "platform/dshow/base_pin.h"

#include <new>

CEnumPins::CEnumPins(CBaseFilter* pFilter, CEnumPins* pEnum) : m_pFilter(pFilter) {
    m_pFilter->AddRef();
    if (pEnum) {
        m_Position = pEnum->m_Position;
        m_PinCount = pEnum->m_PinCount;
        m_Version = pEnum->m_Version;
    } else {
        m_PinCount = m_pFilter->GetPinCount();
        m_Version = m_pFilter->GetPinVersion();
    }
}

CEnumPins::~CEnumPins() {
    m_pFilter->Release();
}

STDMETHODIMP CEnumPins::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IEnumPins)) {
        *ppv = static_cast<IEnumPins*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumPins::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumPins::Release() {
    // Kept in a local because m_cRef no longer exists after delete this.
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

bool CEnumPins::OutOfSync() {
    return m_Version != m_pFilter->GetPinVersion();
}

STDMETHODIMP CEnumPins::Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) {
    if (!ppPins)
        return E_POINTER;
    if (pcFetched)
        *pcFetched = 0;
    else if (cPins > 1)
        return E_INVALIDARG;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cPins && m_Position < m_PinCount) {
        // The index advances even when GetPin yields null, so a later call continues behind that
        // gap.
        CBasePin* pin = m_pFilter->GetPin(m_Position++);
        if (!pin)
            break;
        ppPins[fetched++] = pin;
        pin->AddRef();
    }
    if (pcFetched)
        *pcFetched = fetched;
    return fetched == cPins ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumPins::Skip(ULONG cPins) {
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // Next stops at m_PinCount and Skip refuses to pass it, so the difference is never negative.
    // With three pins and m_Position 1, two are left: Skip(2) moves to the end, while Skip(3)
    // returns S_FALSE and moves nothing.
    const ULONG left = static_cast<ULONG>(m_PinCount - m_Position);
    if (cPins > left)
        return S_FALSE;
    m_Position += static_cast<int>(cPins);
    return S_OK;
}

STDMETHODIMP CEnumPins::Reset() {
    // Taking both values anew lets the same enumerator serve the changed pin list, from its first
    // pin.
    m_Version = m_pFilter->GetPinVersion();
    m_PinCount = m_pFilter->GetPinCount();
    m_Position = 0;
    return S_OK;
}

STDMETHODIMP CEnumPins::Clone(IEnumPins** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // Passing this copies position, count and version, so both enumerators then advance
    // independently from the same pin.
    auto* clone = new (std::nothrow) CEnumPins(m_pFilter, this);
    if (!clone)
        return E_OUTOFMEMORY;
    clone->AddRef();
    *ppEnum = clone;
    return S_OK;
}
