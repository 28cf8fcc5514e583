// The filter graph manager: holds filters, connects their pins (directly or
// through registered filters), drives their states with the upstream filters
// last, and queues their events for the application.
#pragma once

#include "platform/dshow/critical_section.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/unknown.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace korvan::graph {

class CFilterGraph : public CUnknown,
                     public IGraphBuilder,
                     public IMediaControl,
                     public IMediaEventEx,
                     public IMediaEventSink {
public:
    CFilterGraph(LPUNKNOWN pUnk, HRESULT* phr);
    // Stops, disconnects and releases every filter.
    ~CFilterGraph() override;
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // IFilterGraph.
    STDMETHODIMP AddFilter(IBaseFilter* pFilter, LPCWSTR pName) override;
    STDMETHODIMP RemoveFilter(IBaseFilter* pFilter) override;
    STDMETHODIMP EnumFilters(IEnumFilters** ppEnum) override;
    STDMETHODIMP FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) override;
    STDMETHODIMP ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) override;
    STDMETHODIMP Reconnect(IPin* ppin) override;
    STDMETHODIMP Disconnect(IPin* ppin) override;
    STDMETHODIMP SetDefaultSyncSource() override;

    // IGraphBuilder. Connect tries the pins directly, then inserts registered
    // filters (highest merit first) that take the output's types.
    STDMETHODIMP Connect(IPin* ppinOut, IPin* ppinIn) override;
    STDMETHODIMP Render(IPin* ppinOut) override;
    STDMETHODIMP RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) override;
    STDMETHODIMP AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                 IBaseFilter** ppFilter) override;
    STDMETHODIMP SetLogFile(DWORD_PTR hFile) override;
    STDMETHODIMP Abort() override;
    STDMETHODIMP ShouldOperationContinue() override;

    // The automation slots of IMediaControl and IMediaEvent: E_NOTIMPL.
    STDMETHODIMP GetTypeInfoCount(UINT* pctinfo) override;
    STDMETHODIMP GetTypeInfo(UINT iTInfo, LCID lcid, void** ppTInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                               LONG* rgDispId) override;
    STDMETHODIMP Invoke(LONG dispIdMember, REFIID riid, LCID lcid, WORD wFlags, void* pDispParams,
                        void* pVarResult, void* pExcepInfo, UINT* puArgErr) override;

    // IMediaControl. A failing filter stops the whole graph again.
    STDMETHODIMP Run() override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;
    STDMETHODIMP GetState(LONG msTimeout, OAFilterState* pfs) override;
    STDMETHODIMP RenderFile(BSTR strFilename) override;
    STDMETHODIMP AddSourceFilter(BSTR strFilename, IUnknown** ppUnk) override;
    STDMETHODIMP get_FilterCollection(IUnknown** ppUnk) override;
    STDMETHODIMP get_RegFilterCollection(IUnknown** ppUnk) override;
    STDMETHODIMP StopWhenReady() override;

    // IMediaEvent / IMediaEventEx.
    STDMETHODIMP GetEventHandle(OAEVENT* hEvent) override;
    STDMETHODIMP GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                          LONG msTimeout) override;
    STDMETHODIMP WaitForCompletion(LONG msTimeout, LONG* pEvCode) override;
    STDMETHODIMP CancelDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP RestoreDefaultHandling(LONG lEvCode) override;
    STDMETHODIMP FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) override;
    STDMETHODIMP SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) override;
    STDMETHODIMP SetNotifyFlags(LONG lNoNotifyFlags) override;
    STDMETHODIMP GetNotifyFlags(LONG* lplNoNotifyFlags) override;

    // IMediaEventSink: EC_COMPLETE is held back until every renderer sent
    // one (unless its default handling is cancelled); other events queue.
    STDMETHODIMP Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) override;

private:
    struct Entry {
        IBaseFilter* filter; // referenced
        std::u16string name;
    };
    struct Event {
        LONG code;
        LONG_PTR param1;
        LONG_PTR param2;
    };

    bool Contains(IBaseFilter* filter);
    bool PinInGraph(IPin* pin);
    // Filters with every downstream filter before its upstream ones.
    std::vector<IBaseFilter*> DownstreamFirst();
    // Connected renderers: filters with connected input pins and no outputs.
    LONG CountRenderers();
    HRESULT ConnectThroughRegistered(IPin* ppinOut, IPin* ppinIn, int depth);
    HRESULT ChangeState(FILTER_STATE target);
    void DisconnectAll(IBaseFilter* filter);
    void PostEvent(const Event& event);

    CCritSec m_lock; // filters, connections, state
    std::vector<Entry> m_filters;
    FILTER_STATE m_state = State_Stopped;

    std::mutex m_eventLock; // the event queue and completion
    std::condition_variable m_eventArrived;
    std::deque<Event> m_events;
    LONG m_renderers = 0;
    LONG m_completeCount = 0;
    LONG m_completionCode = 0; // EC_COMPLETE / EC_ERRORABORT / EC_USERABORT once reached
    bool m_defaultCompleteHandling = true;
    LONG m_notifyFlags = 0;
};

} // namespace korvan::graph
