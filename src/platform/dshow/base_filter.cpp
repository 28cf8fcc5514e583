/*
 * Implements the common part of a DirectShow filter: state changes, clock, graph membership and
 * pin lookup. The derived class supplies its pins through GetPinCount and GetPin, and the state
 * methods pass each transition on to the connected ones. State changes, clock changes and joining
 * a graph are serialised by the lock given at construction, which must outlive the filter. The
 * clock is held with a reference, the graph and its event sink without one.
 */
#include "platform/dshow/base_filter.h"

#include "platform/dshow/base_pin.h"
#include "platform/dshow/enum_pins.h"
#include "platform/dshow/wide_copy.h"

#include <new>

CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid)
    : CUnknown(pName, pUnk), m_clsid(clsid), m_pLock(pLock) {}

// The HRESULT pointer is ignored; nothing is ever reported through it.
CBaseFilter::CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT*)
    : CBaseFilter(pName, pUnk, pLock, clsid) {}

// Only the name and the clock are owned. The graph and sink pointers carry no reference, so they
// must not be released here.
CBaseFilter::~CBaseFilter() {
    delete[] m_pName;
    if (m_pClock)
        m_pClock->Release();
}

STDMETHODIMP CBaseFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // IBaseFilter derives from IMediaFilter, which derives from IPersist, so one pointer answers
    // all three.
    if (IsEqualGUID(riid, IID_IBaseFilter) || IsEqualGUID(riid, IID_IMediaFilter) ||
        IsEqualGUID(riid, IID_IPersist))
        return GetInterface(static_cast<IBaseFilter*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseFilter::GetClassID(CLSID* pClsID) {
    if (!pClsID)
        return E_POINTER;
    *pClsID = m_clsid;
    return S_OK;
}

// A failing pin does not end the loop: the remaining pins are still made inactive, the filter
// becomes stopped in any case, and the first failure is returned. Pins answering S_OK, E_FAIL and
// E_UNEXPECTED give E_FAIL.
STDMETHODIMP CBaseFilter::Stop() {
    CAutoLock lock(m_pLock);
    HRESULT result = S_OK;
    if (m_State != State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Inactive();
                if (FAILED(hr) && SUCCEEDED(result))
                    result = hr;
            }
        }
    }
    m_State = State_Stopped;
    return result;
}

// Pins are activated only when coming from the stopped state; going from running to paused merely
// changes the state. The first pin that fails ends the call before the state is changed.
STDMETHODIMP CBaseFilter::Pause() {
    CAutoLock lock(m_pLock);
    if (m_State == State_Stopped) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Active();
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

STDMETHODIMP CBaseFilter::Run(REFERENCE_TIME tStart) {
    CAutoLock lock(m_pLock);
    m_tStart = tStart;
    // A stopped filter passes through Pause first, so its pins see Active before Run. Pause takes
    // the same lock again, which works because a critical section may be re-entered by its own
    // thread. When the filter is already running, only the start time is replaced.
    if (m_State == State_Stopped) {
        const HRESULT hr = Pause();
        if (FAILED(hr))
            return hr;
    }
    if (m_State != State_Running) {
        const int count = GetPinCount();
        for (int i = 0; i < count; ++i) {
            CBasePin* pin = GetPin(i);
            if (pin && pin->IsConnected()) {
                const HRESULT hr = pin->Run(tStart);
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The timeout is ignored, since transitions finish inside Stop, Pause and Run and there is nothing
// to wait for.
STDMETHODIMP CBaseFilter::GetState(DWORD, FILTER_STATE* State) {
    if (!State)
        return E_POINTER;
    *State = m_State;
    return S_OK;
}

STDMETHODIMP CBaseFilter::SetSyncSource(IReferenceClock* pClock) {
    CAutoLock lock(m_pLock);
    // The new clock is referenced before the old one is released; when both are the same object,
    // the other order could destroy it in between.
    if (pClock)
        pClock->AddRef();
    if (m_pClock)
        m_pClock->Release();
    m_pClock = pClock;
    return S_OK;
}

STDMETHODIMP CBaseFilter::GetSyncSource(IReferenceClock** pClock) {
    if (!pClock)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    *pClock = m_pClock;
    // The caller receives its own reference and must release it; without a clock the answer is
    // S_OK with NULL.
    if (m_pClock)
        m_pClock->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::EnumPins(IEnumPins** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    *ppEnum = new (std::nothrow) CEnumPins(this, nullptr);
    if (!*ppEnum)
        return E_OUTOFMEMORY;
    (*ppEnum)->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    CAutoLock lock(m_pLock);
    const int count = GetPinCount();
    for (int i = 0; i < count; ++i) {
        CBasePin* pin = GetPin(i);
        // The pin's name serves as its identifier, and the comparison is case-sensitive.
        if (pin && pin->Name() && lstrcmpW(pin->Name(), Id) == 0) {
            *ppPin = pin;
            pin->AddRef();
            return S_OK;
        }
    }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CBaseFilter::QueryFilterInfo(FILTER_INFO* pInfo) {
    if (!pInfo)
        return E_POINTER;
    // A name that is too long is cut to MAX_FILTER_NAME - 1 characters plus the terminator.
    lstrcpynW(pInfo->achName, m_pName ? m_pName : u"", MAX_FILTER_NAME);
    pInfo->pGraph = m_pGraph;
    // The reference goes to the caller, who must release pGraph after use.
    if (m_pGraph)
        m_pGraph->AddRef();
    return S_OK;
}

// A NULL pGraph means that the filter leaves its graph, which clears both pointers. When copying
// the name fails, E_OUTOFMEMORY is returned although the new graph and sink are already in place.
STDMETHODIMP CBaseFilter::JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) {
    CAutoLock lock(m_pLock);
    m_pGraph = pGraph;
    m_pSink = nullptr;
    if (pGraph) {
        // The sink shares the graph's lifetime; holding a reference would
        // keep the graph alive through its own filters.
        void* sink = nullptr;
        if (SUCCEEDED(pGraph->QueryInterface(IID_IMediaEventSink, &sink)) && sink) {
            m_pSink = static_cast<IMediaEventSink*>(sink);
            m_pSink->Release();
        }
    }
    delete[] m_pName;
    m_pName = NewWideCopy(pName);
    if (pName && !m_pName)
        return E_OUTOFMEMORY;
    return S_OK;
}

STDMETHODIMP CBaseFilter::QueryVendorInfo(LPWSTR*) {
    return E_NOTIMPL;
}

LONG CBaseFilter::GetPinVersion() {
    return m_PinVersion;
}

void CBaseFilter::IncrementPinVersion() {
    // Interlocked because the caller need not hold the filter's lock.
    InterlockedIncrement(&m_PinVersion);
}

HRESULT CBaseFilter::NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    IMediaEventSink* sink = m_pSink;
    if (!sink)
        return E_NOTIMPL;
    // For EC_COMPLETE the second parameter is replaced by this filter's IBaseFilter pointer, which
    // tells the graph who has finished. The cast goes through IBaseFilter because the object's own
    // address may differ from that interface's.
    if (EventCode == EC_COMPLETE)
        EventParam2 = reinterpret_cast<LONG_PTR>(static_cast<IBaseFilter*>(this));
    return sink->Notify(EventCode, EventParam1, EventParam2);
}

HRESULT CBaseFilter::StreamTime(REFERENCE_TIME& rtStream) {
    if (!m_pClock)
        return VFW_E_NO_CLOCK;
    const HRESULT hr = m_pClock->GetTime(&rtStream);
    if (FAILED(hr))
        return hr;
    // Stream time is the clock time since the start given to Run: with a start of 50000000 and a
    // clock at 53000000 the result is 3000000, or 0.3 seconds in 100 ns units.
    rtStream -= m_tStart;
    return S_OK;
}
