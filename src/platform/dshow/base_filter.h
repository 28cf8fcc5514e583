// CBaseFilter: IBaseFilter with the stop/pause/run state machine over the
// filter's pins, graph membership and event notification. A derived filter
// supplies its pins (GetPin/GetPinCount) and the lock that guards its state.
#pragma once

#include "platform/dshow/critical_section.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/unknown.h"

#include <atomic>

class CBasePin;

class CBaseFilter : public CUnknown, public IBaseFilter {
public:
    // pLock guards the filter's state; it is shared with the pins.
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid);
    CBaseFilter(LPCTSTR pName, LPUNKNOWN pUnk, CCritSec* pLock, REFCLSID clsid, HRESULT* phr);
    ~CBaseFilter() override;

    DECLARE_IUNKNOWN
    // IBaseFilter, IMediaFilter, IPersist.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    STDMETHODIMP GetClassID(CLSID* pClsID) override;

    // Inactive on every connected pin, then stopped.
    STDMETHODIMP Stop() override;
    // From stopped: Active on every connected pin (the first failure is
    // returned and the state stays); then paused.
    STDMETHODIMP Pause() override;
    // Pauses first when stopped; Run on every connected pin; then running.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP GetState(DWORD dwMSecs, FILTER_STATE* State) override;
    STDMETHODIMP SetSyncSource(IReferenceClock* pClock) override;
    STDMETHODIMP GetSyncSource(IReferenceClock** pClock) override;

    STDMETHODIMP EnumPins(IEnumPins** ppEnum) override;
    // Looks the pin up by its id (its name by default).
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;
    STDMETHODIMP QueryFilterInfo(FILTER_INFO* pInfo) override;
    // Stores the graph (no reference) and a copy of the name in m_pName.
    STDMETHODIMP JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) override;
    STDMETHODIMP QueryVendorInfo(LPWSTR* pVendorInfo) override;

    // Pin n (no reference added), NULL past the last one.
    virtual CBasePin* GetPin(int n) = 0;
    virtual int GetPinCount() = 0;
    // Changes whenever the set of pins changes (pin enumerators resynchronise).
    virtual LONG GetPinVersion();
    void IncrementPinVersion();

    // Posts an event to the graph's sink; E_NOTIMPL outside a graph. An
    // EC_COMPLETE carries this filter as its second parameter.
    HRESULT NotifyEvent(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2);
    // Stream time of the filter's clock; VFW_E_NO_CLOCK without one.
    HRESULT StreamTime(REFERENCE_TIME& rtStream);

    BOOL IsActive() {
        CAutoLock lock(m_pLock);
        return m_State != State_Stopped;
    }
    BOOL IsStopped() { return m_State == State_Stopped; }

    IFilterGraph* GetFilterGraph() { return m_pGraph; }

protected:
    // Set under the filter lock; atomic because the streaming thread and
    // GetState read it without that lock.
    std::atomic<FILTER_STATE> m_State{State_Stopped};
    IReferenceClock* m_pClock = nullptr; // referenced
    REFERENCE_TIME m_tStart = 0;
    CLSID m_clsid;
    CCritSec* m_pLock;
    // The name given at JoinFilterGraph, owned: new WCHAR[] / delete[].
    WCHAR* m_pName = nullptr;
    IFilterGraph* m_pGraph = nullptr;   // not referenced: the graph owns the filter
    IMediaEventSink* m_pSink = nullptr; // not referenced, valid while in the graph
    LONG m_PinVersion = 1;
};
