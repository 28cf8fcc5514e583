/*
 * Negotiates connections between two pins and keeps the agreed peer and media type. Connect takes
 * the lock and hands over to AgreeMediaType, which tries a full type at once or walks the two
 * pins' type lists through TryMediaTypes. Candidates end in AttemptConnection, which calls the
 * peer's ReceiveConnection. Both ends use the same hook order: CheckConnect, CheckMediaType,
 * SetMediaType, CompleteConnect, with BreakConnect after a failure. m_Connected holds a counted
 * reference to the peer, while the pin's own references are counted on its filter.
 */
#include "platform/dshow/base_pin.h"

#include "platform/dshow/base_filter.h"
#include "platform/dshow/enum_media_types.h"
#include "platform/dshow/wide_copy.h"

#include <cstring>
#include <new>

namespace {

// Negotiation keeps the most telling failure: a plain refusal says less than
// a specific error from a hook.
bool IsPlainRefusal(HRESULT hr) {
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED;
}

} // namespace

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr), m_pName(NewWideCopy(pName)), m_dir(dir), m_pLock(pLock),
      m_pFilter(pFilter) {
    // A null pName is not an error here; a failed copy of a given name is. *phr is otherwise left
    // untouched, so a failure recorded earlier survives.
    if (pName && !m_pName && phr)
        *phr = E_OUTOFMEMORY;
}

CBasePin::~CBasePin() {
    // A filter destroyed while connected: drop the peer without the hooks.
    if (m_Connected)
        m_Connected->Release();
    delete[] m_pName;
}

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IPin))
        return GetInterface(static_cast<IPin*>(this), ppv);
    if (IsEqualGUID(riid, IID_IQualityControl))
        return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// A pin has no life of its own: it lives as long as its filter.
STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

BOOL CBasePin::IsStopped() {
    return m_pFilter->IsStopped();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    // m_bCanReconnectWhenActive lets a pin connect while its filter is paused or running.
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    if (!pmt)
        return AgreeMediaType(pReceivePin, nullptr);
    const CMediaType wanted(*pmt);
    return AgreeMediaType(pReceivePin, &wanted);
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    // A fully specified type is the sole candidate: neither list is read, and the result goes back
    // to the caller as it is.
    if (pmt && !pmt->IsPartiallySpecified())
        return AttemptConnection(pReceivePin, pmt);

    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    for (int round = 0; round < 2; ++round) {
        // With m_bTryMyTypesFirst false, round 0 gives (true == false), so the peer's list comes
        // first, and round 1 gives (false == false), so this pin's own list follows. With the flag
        // true the order is reversed.
        const bool mine = (round == 0) == m_bTryMyTypesFirst;
        IEnumMediaTypes* types = nullptr;
        const HRESULT hrEnum = mine ? EnumMediaTypes(&types) : pReceivePin->EnumMediaTypes(&types);
        if (FAILED(hrEnum) || !types)
            continue;
        const HRESULT hr = TryMediaTypes(pReceivePin, pmt, types);
        types->Release();
        if (SUCCEEDED(hr))
            return S_OK;
        // A specific failure from the second list replaces one from the first; a plain refusal
        // leaves the earlier one standing.
        if (!IsPlainRefusal(hr) && hr != VFW_E_NO_ACCEPTABLE_TYPES)
            failure = hr;
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    if (FAILED(pEnum->Reset()))
        return VFW_E_NO_ACCEPTABLE_TYPES;
    HRESULT failure = S_OK;
    for (;;) {
        AM_MEDIA_TYPE* offered = nullptr;
        ULONG fetched = 0;
        HRESULT hr = pEnum->Next(1, &offered, &fetched);
        if (hr != S_OK || fetched != 1 || !offered) {
            DeleteMediaType(offered);
            // failure is still S_OK when nothing was tried or when each attempt met a plain
            // refusal.
            return failure == S_OK ? VFW_E_NO_ACCEPTABLE_TYPES : failure;
        }
        const CMediaType candidate(*offered);
        // Next gives the caller ownership of the structure, so it is freed on each pass, whether
        // or not the candidate matches.
        DeleteMediaType(offered);
        // Without pmt each offered type is tried; a partial pmt acts as a filter on the list.
        if (!pmt || candidate.MatchesPartial(pmt)) {
            hr = AttemptConnection(pReceivePin, &candidate);
            if (SUCCEEDED(hr))
                return S_OK;
            // The first specific failure in a list is kept. E_FAIL, then E_OUTOFMEMORY, then
            // VFW_E_TYPE_NOT_ACCEPTED ends as E_OUTOFMEMORY.
            if (failure == S_OK && !IsPlainRefusal(hr))
                failure = hr;
        }
    }
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        // An overridden CheckConnect may have set something up before it failed, so BreakConnect
        // runs here too. Overrides must therefore cope with a null m_Connected and with steps that
        // never ran.
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        // The peer is stored before SetMediaType, so that hook and CompleteConnect can already
        // reach it through m_Connected.
        m_Connected = pReceivePin;
        m_Connected->AddRef();
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(this, pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr))
                    return S_OK;
                // The peer has already accepted and holds its own side of the connection, so it
                // must be told to drop it. This side is undone below.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr)) {
        // S_FALSE counts as a refusal. Returned unchanged it would pass the callers' SUCCEEDED
        // test and look like a connection.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // m_Connected is null here if the type was refused and set if a later step failed. The peer is
    // released before BreakConnect, the reverse of DisconnectInternal, so the hook cannot rely on
    // m_Connected.
    if (m_Connected) {
        m_Connected->Release();
        m_Connected = nullptr;
    }
    BreakConnect();
    return hr;
}

// The receiving half makes no search: it takes or refuses the one type offered, and its result
// decides whether the connector goes on to its own CompleteConnect.
STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected)
        return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !m_bCanReconnectWhenActive)
        return VFW_E_NOT_STOPPED;
    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType offered(*pmt);
    hr = CheckMediaType(&offered);
    if (hr != S_OK) {
        BreakConnect();
        return SUCCEEDED(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = pConnector;
    m_Connected->AddRef();
    hr = SetMediaType(&offered);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr))
            return S_OK;
    }
    m_Connected->Release();
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

// Undoes this pin's side only. The peer keeps its reference until Disconnect is called on it as
// well.
STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    if (!IsStopped())
        return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected)
        return S_FALSE;
    // The hook runs while m_Connected is still set. If it fails, the pin stays connected and keeps
    // its reference.
    const HRESULT hr = BreakConnect();
    if (FAILED(hr))
        return hr;
    m_Connected->Release();
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin)
        return E_POINTER;
    IPin* peer = m_Connected;
    *pPin = peer;
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    peer->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // m_mt is not cleared on disconnect and may hold the previous type, so m_Connected decides
    // whether it is meaningful.
    if (!m_Connected) {
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    // The filter is returned with a reference that the caller must release.
    pInfo->pFilter = m_pFilter;
    if (m_pFilter)
        m_pFilter->AddRef();
    lstrcpynW(pInfo->achName, m_pName ? m_pName : u"", MAX_PIN_NAME);
    pInfo->dir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir)
        return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    return AMGetWideString(m_pName, Id);
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt)
        return E_POINTER;
    const CMediaType type(*pmt);
    const HRESULT hr = CheckMediaType(&type);
    // The query is a yes or no question, so errors from CheckMediaType also become S_FALSE.
    return hr == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumMediaTypes(this, nullptr);
    if (!*ppEnum)
        return E_OUTOFMEMORY;
    (*ppEnum)->AddRef();
    return S_OK;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    m_pQSink = piqc;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    if (!pmt)
        return E_POINTER;
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    if (!pPin)
        return E_POINTER;
    PIN_DIRECTION dir;
    const HRESULT hr = pPin->QueryDirection(&dir);
    if (FAILED(hr))
        return hr;
    // An input pairs only with an output; two pins of equal direction are refused.
    return dir == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() {
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}

// A derived pin that lists preferred types must override this; the base has none to give.
HRESULT CBasePin::GetMediaType(int, CMediaType*) {
    return E_UNEXPECTED;
}

LONG CBasePin::GetMediaTypeVersion() {
    return m_TypeVersion;
}

void CBasePin::IncrementTypeVersion() {
    InterlockedIncrement(&m_TypeVersion);
}

HRESULT CBasePin::Run(REFERENCE_TIME) {
    return S_OK;
}
