/*
 * Walks a pin's media types by index, asking the pin for each one on demand and giving the caller
 * separately allocated copies. The version number taken from the pin at construction or Reset is
 * compared again before Next, Skip and Clone do their work, so a changed list yields
 * VFW_E_ENUM_OUT_OF_SYNC until Reset. The enumerator keeps its pin referenced until its own count
 * falls to zero and it deletes itself.
 */
#include "platform/dshow/enum_media_types.h"

#include "platform/dshow/base_pin.h"

#include <new>

CEnumMediaTypes::CEnumMediaTypes(CBasePin* pPin, CEnumMediaTypes* pEnum) : m_pPin(pPin) {
    m_pPin->AddRef();
    // A clone takes its source's version rather than the pin's current one, so it cannot pair an
    // old position with a newer list unnoticed.
    if (pEnum) {
        m_Position = pEnum->m_Position;
        m_Version = pEnum->m_Version;
    } else {
        m_Version = m_pPin->GetMediaTypeVersion();
    }
}

CEnumMediaTypes::~CEnumMediaTypes() {
    m_pPin->Release();
}

STDMETHODIMP CEnumMediaTypes::QueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IEnumMediaTypes)) {
        *ppv = static_cast<IEnumMediaTypes*>(this);
        AddRef();
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&m_cRef));
}

STDMETHODIMP_(ULONG) CEnumMediaTypes::Release() {
    const LONG count = InterlockedDecrement(&m_cRef);
    if (count == 0)
        delete this;
    return static_cast<ULONG>(count);
}

bool CEnumMediaTypes::OutOfSync() {
    return m_Version != m_pPin->GetMediaTypeVersion();
}

STDMETHODIMP CEnumMediaTypes::Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                   ULONG* pcFetched) {
    if (!ppMediaTypes)
        return E_POINTER;
    // Without pcFetched a caller could not tell how many entries of a larger request were filled.
    if (pcFetched)
        *pcFetched = 0;
    else if (cMediaTypes > 1)
        return E_INVALIDARG;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    ULONG fetched = 0;
    while (fetched < cMediaTypes) {
        CMediaType type;
        if (m_pPin->GetMediaType(m_Position, &type) != S_OK)
            break;
        ++m_Position;
        AM_MEDIA_TYPE* copy = CreateMediaType(&type);
        if (!copy) {
            // Frees what this call already stored, so the caller has nothing to release after
            // E_OUTOFMEMORY.
            for (ULONG i = 0; i < fetched; ++i) {
                DeleteMediaType(ppMediaTypes[i]);
                ppMediaTypes[i] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
        ppMediaTypes[fetched++] = copy;
    }
    if (pcFetched)
        *pcFetched = fetched;
    // With three types and m_Position at 2, Next(2) stores one type and returns S_FALSE.
    return fetched == cMediaTypes ? S_OK : S_FALSE;
}

STDMETHODIMP CEnumMediaTypes::Skip(ULONG cMediaTypes) {
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    // Types are produced on demand: skipping asks whether each one exists.
    for (ULONG i = 0; i < cMediaTypes; ++i) {
        CMediaType type;
        // On S_FALSE m_Position rests at the first index without a type; the types before it stay
        // skipped.
        if (m_pPin->GetMediaType(m_Position, &type) != S_OK)
            return S_FALSE;
        ++m_Position;
    }
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Reset() {
    m_Position = 0;
    m_Version = m_pPin->GetMediaTypeVersion();
    return S_OK;
}

STDMETHODIMP CEnumMediaTypes::Clone(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = nullptr;
    if (OutOfSync())
        return VFW_E_ENUM_OUT_OF_SYNC;
    auto* clone = new (std::nothrow) CEnumMediaTypes(m_pPin, this);
    if (!clone)
        return E_OUTOFMEMORY;
    // m_cRef starts at zero, so this is the caller's reference.
    clone->AddRef();
    *ppEnum = clone;
    return S_OK;
}
