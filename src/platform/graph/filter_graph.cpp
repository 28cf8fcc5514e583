/*
 * Holds a set of filters, connects their pins and runs, pauses and stops them as one. AddFilter
 * gives each filter a unique name and a reference; Connect then joins pins directly or through
 * registered filters that it creates and adds. Run, Pause and Stop go through ChangeState, which
 * reaches the filters in DownstreamFirst order. Filters report through Notify, and GetEvent and
 * WaitForCompletion pass the results on. m_lock guards the filter list and the state, m_eventLock
 * the events and completion counts; where both are held, m_lock comes first.
 */
#include "platform/graph/filter_graph.h"

#include "platform/dshow/media_type.h"
#include "platform/graph/com_activation.h"
#include "platform/graph/filter_mapper.h"
#include "platform/win32/com_object.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <new>

namespace korvan::graph {
namespace {

// Registered filters inserted between two pins at most.
constexpr int kMaxInsertDepth = 4;

template <class T> void SafeRelease(T*& p) {
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// The caller must release the filter returned; null means the pin could not say.
IBaseFilter* FilterOfPin(IPin* pin) {
    PIN_INFO info{};
    if (FAILED(pin->QueryPinInfo(&info)))
        return nullptr;
    return info.pFilter; // referenced
}

PIN_DIRECTION DirectionOf(IPin* pin) {
    // If the query fails without writing dir, the pin counts as an input.
    PIN_DIRECTION dir = PINDIR_INPUT;
    pin->QueryDirection(&dir);
    return dir;
}

// The pins of a filter, each referenced.
std::vector<IPin*> PinsOf(IBaseFilter* filter) {
    std::vector<IPin*> pins;
    IEnumPins* pinEnum = nullptr;
    if (FAILED(filter->EnumPins(&pinEnum)) || !pinEnum)
        return pins;
    IPin* pin = nullptr;
    ULONG fetched = 0;
    // Next passes on a reference with each pin, and the vector takes it over. Callers must hand
    // the vector to ReleaseAll, or the pins leak.
    while (pinEnum->Next(1, &pin, &fetched) == S_OK && fetched == 1)
        pins.push_back(pin);
    pinEnum->Release();
    return pins;
}

void ReleaseAll(std::vector<IPin*>& pins) {
    for (IPin* pin : pins)
        pin->Release();
    pins.clear();
}

// A snapshot of the graph's filters.
class CEnumFilterList : public KorvanComObject<IEnumFilters> {
public:
    // Takes its own reference to each filter, so the list stays usable when filters leave the
    // graph during the enumeration. Clone relies on this too: the copy references them again.
    CEnumFilterList(std::vector<IBaseFilter*> filters, size_t position)
        : m_filters(std::move(filters)), m_position(position) {
        for (IBaseFilter* f : m_filters)
            f->AddRef();
    }
    ~CEnumFilterList() override {
        for (IBaseFilter* f : m_filters)
            f->Release();
    }
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        return Answer(riid, ppv, IID_IEnumFilters);
    }
    STDMETHODIMP Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) override {
        if (!ppFilter)
            return E_POINTER;
        // Without pcFetched a caller asking for several filters could not tell how many entries
        // were filled, so only a request for at most one may omit it.
        if (!pcFetched && cFilters > 1)
            return E_INVALIDARG;
        ULONG fetched = 0;
        while (fetched < cFilters && m_position < m_filters.size()) {
            ppFilter[fetched] = m_filters[m_position++];
            ppFilter[fetched++]->AddRef();
        }
        if (pcFetched)
            *pcFetched = fetched;
        return fetched == cFilters ? S_OK : S_FALSE;
    }
    STDMETHODIMP Skip(ULONG cFilters) override {
        // Compares with what is left, which cannot underflow because m_position stays within the
        // list's size. With 5 filters at position 3, Skip(4) finds 2 left, moves to the end and
        // answers S_FALSE.
        if (cFilters > m_filters.size() - m_position) {
            m_position = m_filters.size();
            return S_FALSE;
        }
        m_position += cFilters;
        return S_OK;
    }
    STDMETHODIMP Reset() override {
        m_position = 0;
        return S_OK;
    }
    STDMETHODIMP Clone(IEnumFilters** ppEnum) override {
        if (!ppEnum)
            return E_POINTER;
        *ppEnum = new (std::nothrow) CEnumFilterList(m_filters, m_position);
        return *ppEnum ? S_OK : E_OUTOFMEMORY;
    }

private:
    std::vector<IBaseFilter*> m_filters;
    size_t m_position;
};

} // namespace

CFilterGraph::CFilterGraph(LPUNKNOWN pUnk, HRESULT*) : CUnknown(u"Filter graph", pUnk) {}

CFilterGraph::~CFilterGraph() {
    // Filters must be stopped before their pins are taken apart.
    Stop();
    CAutoLock lock(&m_lock);
    // All connections are broken before the first filter is released, so no filter goes away while
    // another is still connected to it. CUnknown sets the count to 1 before deleting, so a filter
    // that briefly references the graph here does not trigger a second delete.
    for (Entry& entry : m_filters)
        DisconnectAll(entry.filter);
    for (Entry& entry : m_filters) {
        entry.filter->JoinFilterGraph(nullptr, nullptr);
        entry.filter->Release();
    }
    m_filters.clear();
}

// The new graph has a reference count of 0; the caller takes the first reference.
CUnknown* CFilterGraph::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* graph = new (std::nothrow) CFilterGraph(pUnk, phr);
    if (!graph && phr)
        *phr = E_OUTOFMEMORY;
    return graph;
}

STDMETHODIMP CFilterGraph::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // IGraphBuilder derives from IFilterGraph, and IMediaEventEx from IMediaEvent, so one pointer
    // serves both IIDs in each pair. IID_IUnknown and unknown IIDs go to the base class.
    if (IsEqualGUID(riid, IID_IFilterGraph) || IsEqualGUID(riid, IID_IGraphBuilder))
        return GetInterface(static_cast<IGraphBuilder*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaControl))
        return GetInterface(static_cast<IMediaControl*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaEvent) || IsEqualGUID(riid, IID_IMediaEventEx))
        return GetInterface(static_cast<IMediaEventEx*>(this), ppv);
    if (IsEqualGUID(riid, IID_IMediaEventSink))
        return GetInterface(static_cast<IMediaEventSink*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

// Compares interface pointers and takes no lock; callers hold m_lock.
bool CFilterGraph::Contains(IBaseFilter* filter) {
    return std::any_of(m_filters.begin(), m_filters.end(),
                       [&](const Entry& e) { return e.filter == filter; });
}

bool CFilterGraph::PinInGraph(IPin* pin) {
    IBaseFilter* filter = FilterOfPin(pin);
    const bool inGraph = filter && Contains(filter);
    SafeRelease(filter);
    return inGraph;
}

STDMETHODIMP CFilterGraph::AddFilter(IBaseFilter* pFilter, LPCWSTR pName) {
    if (!pFilter)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    if (Contains(pFilter))
        return E_INVALIDARG;
    std::u16string name = (pName && *pName) ? std::u16string(pName) : std::u16string(u"Filter");
    // Leaves room for the five characters of a suffix such as " 0001" and the terminating null, so
    // a name made unique still fits in MAX_FILTER_NAME.
    if (name.size() > MAX_FILTER_NAME - 6)
        name.resize(MAX_FILTER_NAME - 6);
    HRESULT result = S_OK;
    auto taken = [&](const std::u16string& n) {
        return std::any_of(m_filters.begin(), m_filters.end(),
                           [&](const Entry& e) { return e.name == n; });
    };
    if (taken(name)) {
        // The first free " 0001" to " 9999" suffix makes the name unique.
        const std::u16string base = name;
        // Each try starts again from base, so suffixes do not pile up. If "Filter" and "Filter
        // 0001" exist, i = 1 gives a taken name and i = 2 ends the loop with "Filter 0002".
        for (int i = 1; i <= 9999 && taken(name); ++i) {
            char digits[16];
            std::snprintf(digits, sizeof(digits), " %04d", i);
            name = base;
            for (const char* d = digits; *d; ++d)
                name.push_back(static_cast<char16_t>(*d));
        }
        if (taken(name))
            return VFW_E_DUPLICATE_NAME;
        result = VFW_S_DUPLICATE_NAME;
    }
    // The filter is asked before the graph takes a reference or adds an entry, so a refusal leaves
    // nothing to undo.
    const HRESULT hr = pFilter->JoinFilterGraph(this, name.c_str());
    if (FAILED(hr))
        return hr;
    pFilter->AddRef();
    m_filters.push_back({pFilter, name});
    return result;
}

// Disconnect clears only the pin it is called on, so both ends are told. The filter itself stays
// in the list.
void CFilterGraph::DisconnectAll(IBaseFilter* filter) {
    std::vector<IPin*> pins = PinsOf(filter);
    for (IPin* pin : pins) {
        IPin* peer = nullptr;
        if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
            peer->Disconnect();
            pin->Disconnect();
            peer->Release();
        }
    }
    ReleaseAll(pins);
}

STDMETHODIMP CFilterGraph::RemoveFilter(IBaseFilter* pFilter) {
    if (!pFilter)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    auto it = std::find_if(m_filters.begin(), m_filters.end(),
                           [&](const Entry& e) { return e.filter == pFilter; });
    if (it == m_filters.end())
        return VFW_E_NOT_FOUND;
    // A filter in an active graph is stopped first, so that it is not streaming when its pins are
    // disconnected. The graph's reference goes last because the calls before it still use the
    // filter.
    if (m_state != State_Stopped)
        pFilter->Stop();
    DisconnectAll(pFilter);
    pFilter->JoinFilterGraph(nullptr, nullptr);
    m_filters.erase(it);
    pFilter->Release();
    return S_OK;
}

STDMETHODIMP CFilterGraph::EnumFilters(IEnumFilters** ppEnum) {
    if (!ppEnum)
        return E_POINTER;
    // The lock covers the construction of the enumerator too, as the raw pointers are protected by
    // the graph's references until the enumerator has taken its own.
    CAutoLock lock(&m_lock);
    std::vector<IBaseFilter*> filters;
    for (const Entry& entry : m_filters)
        filters.push_back(entry.filter);
    *ppEnum = new (std::nothrow) CEnumFilterList(std::move(filters), 0);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CFilterGraph::FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) {
    if (!pName || !ppFilter)
        return E_POINTER;
    *ppFilter = nullptr;
    CAutoLock lock(&m_lock);
    // Compares the stored name, so a filter renamed on entry is found only with its suffix. The
    // match is exact, and the caller must release the filter.
    for (const Entry& entry : m_filters)
        if (entry.name == pName) {
            *ppFilter = entry.filter;
            entry.filter->AddRef();
            return S_OK;
        }
    return VFW_E_NOT_FOUND;
}

STDMETHODIMP CFilterGraph::ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) {
    if (!ppinOut || !ppinIn)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // Both pins must belong to filters of this graph, since ChangeState drives only those; a
    // connection to an outside filter would not start or stop with the rest.
    if (!PinInGraph(ppinOut) || !PinInGraph(ppinIn))
        return VFW_E_NOT_IN_GRAPH;
    if (DirectionOf(ppinOut) != PINDIR_OUTPUT || DirectionOf(ppinIn) != PINDIR_INPUT)
        return VFW_E_INVALID_DIRECTION;
    return ppinOut->Connect(ppinIn, pmt);
}

STDMETHODIMP CFilterGraph::Reconnect(IPin* ppin) {
    if (!ppin)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    IPin* peer = nullptr;
    if (FAILED(ppin->ConnectedTo(&peer)) || !peer)
        return VFW_E_NOT_CONNECTED;
    // ConnectedTo works from either end, but Connect has to be called on the output pin, so the
    // two are sorted by direction first.
    IPin* out = DirectionOf(ppin) == PINDIR_OUTPUT ? ppin : peer;
    IPin* in = out == ppin ? peer : ppin;
    CMediaType previous;
    // The type has to be saved before disconnecting, since a disconnected pin no longer has one to
    // report.
    out->ConnectionMediaType(&previous);
    HRESULT hr = out->Disconnect();
    if (SUCCEEDED(hr))
        hr = in->Disconnect();
    if (SUCCEEDED(hr)) {
        hr = out->Connect(in, nullptr);
        // Renegotiation failed: put the previous connection back.
        if (FAILED(hr) && SUCCEEDED(out->Connect(in, &previous)))
            hr = S_OK;
    }
    peer->Release();
    return hr;
}

// Breaks only this pin's end. The peer needs its own call, as in DisconnectAll and Reconnect.
STDMETHODIMP CFilterGraph::Disconnect(IPin* ppin) {
    if (!ppin)
        return E_POINTER;
    return ppin->Disconnect();
}

STDMETHODIMP CFilterGraph::SetDefaultSyncSource() {
    return S_OK;
}

STDMETHODIMP CFilterGraph::Connect(IPin* ppinOut, IPin* ppinIn) {
    if (!ppinOut || !ppinIn)
        return E_POINTER;
    CAutoLock lock(&m_lock);
    // ConnectDirect takes m_lock again, as do AddFilter and RemoveFilter further down, so the lock
    // must allow repeated entry by the same thread.
    if (SUCCEEDED(ConnectDirect(ppinOut, ppinIn, nullptr)))
        return S_OK;
    return ConnectThroughRegistered(ppinOut, ppinIn, 0);
}

// Tries the registered filters one by one as a link between the two pins, and calls itself when a
// candidate accepts the output but cannot reach ppinIn. Depths 0 to 3 may each insert a filter and
// depth 4 refuses, which limits a chain to four. A failed attempt removes what it added, so the
// caller can go on with the next candidate.
HRESULT CFilterGraph::ConnectThroughRegistered(IPin* ppinOut, IPin* ppinIn, int depth) {
    if (depth >= kMaxInsertDepth)
        return VFW_E_CANNOT_CONNECT;
    FilterQuery query;
    // One above MERIT_DO_NOT_USE, so filters registered with exactly that merit are left out of
    // automatic connection.
    query.minimumMerit = MERIT_DO_NOT_USE + 1;
    query.inputNeeded = true;
    query.outputNeeded = true;
    IEnumMediaTypes* types = nullptr;
    if (SUCCEEDED(ppinOut->EnumMediaTypes(&types)) && types) {
        AM_MEDIA_TYPE* type = nullptr;
        ULONG fetched = 0;
        while (types->Next(1, &type, &fetched) == S_OK && fetched == 1) {
            // Only the two GUIDs are kept, so the media type can be freed at once.
            query.inputTypes.push_back({type->majortype, type->subtype});
            DeleteMediaType(type);
        }
        types->Release();
    }
    // A pin that lists no types still searches, with a single GUID_NULL pair.
    if (query.inputTypes.empty())
        query.inputTypes.push_back({GUID_NULL, GUID_NULL});

    for (const MatchedFilter& candidate : FindMatchingFilters(query)) {
        void* object = nullptr;
        if (FAILED(CoCreateInstance(candidate.clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                                    &object)))
            continue;
        auto* filter = static_cast<IBaseFilter*>(object);
        // A name already in use is a success code here, so a second instance of the same filter is
        // kept under a suffixed name. After this call there are two references: ours from the
        // creation and the graph's.
        if (FAILED(AddFilter(filter, candidate.friendlyName.c_str()))) {
            filter->Release();
            continue;
        }
        bool connected = false;
        std::vector<IPin*> pins = PinsOf(filter);
        for (IPin* input : pins) {
            if (connected || DirectionOf(input) != PINDIR_INPUT)
                continue;
            if (FAILED(ppinOut->Connect(input, nullptr)))
                continue;
            for (IPin* output : pins) {
                if (DirectionOf(output) != PINDIR_OUTPUT)
                    continue;
                // The direct connection is tried first, so a further filter is inserted only when
                // this output cannot reach ppinIn itself.
                if (SUCCEEDED(output->Connect(ppinIn, nullptr)) ||
                    SUCCEEDED(ConnectThroughRegistered(output, ppinIn, depth + 1))) {
                    connected = true;
                    break;
                }
            }
            // Undoes the upstream link, since ppinOut must be free before another input or
            // candidate can be tried.
            if (!connected) {
                ppinOut->Disconnect();
                input->Disconnect();
            }
        }
        ReleaseAll(pins);
        if (!connected)
            RemoveFilter(filter);
        // Drops the creation reference in both cases. On success the graph's reference keeps the
        // filter; on failure RemoveFilter has already given that one up.
        filter->Release();
        if (connected)
            return S_OK;
    }
    return VFW_E_CANNOT_CONNECT;
}

STDMETHODIMP CFilterGraph::Render(IPin*) {
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::RenderFile(LPCWSTR, LPCWSTR) {
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::AddSourceFilter(LPCWSTR, LPCWSTR, IBaseFilter** ppFilter) {
    // The output pointer is cleared even though the call fails, so a caller does not go on to use
    // an uninitialised value.
    if (ppFilter)
        *ppFilter = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::SetLogFile(DWORD_PTR) {
    return S_OK;
}
STDMETHODIMP CFilterGraph::Abort() {
    return S_OK;
}
STDMETHODIMP CFilterGraph::ShouldOperationContinue() {
    return S_OK;
}

STDMETHODIMP CFilterGraph::GetTypeInfoCount(UINT* pctinfo) {
    if (pctinfo)
        *pctinfo = 0;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::GetTypeInfo(UINT, LCID, void**) {
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, LONG*) {
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::Invoke(LONG, REFIID, LCID, WORD, void*, void*, void*, UINT*) {
    return E_NOTIMPL;
}

// Returns the filters without references of their own; the caller must hold m_lock while using
// them. For a chain source, transform, renderer the result is renderer, transform, source, so
// receivers change state before the filters that feed them.
std::vector<IBaseFilter*> CFilterGraph::DownstreamFirst() {
    std::vector<IBaseFilter*> order;
    std::vector<IBaseFilter*> visiting;
    // Depth first over the output connections: a filter follows everything
    // downstream of it.
    auto visit = [&](auto&& self, IBaseFilter* filter) -> void {
        // The visiting test ends the recursion if the connections form a loop; the order test
        // keeps a filter reached by two paths from being listed twice.
        if (std::find(order.begin(), order.end(), filter) != order.end() ||
            std::find(visiting.begin(), visiting.end(), filter) != visiting.end())
            return;
        visiting.push_back(filter);
        std::vector<IPin*> pins = PinsOf(filter);
        for (IPin* pin : pins) {
            IPin* peer = nullptr;
            if (DirectionOf(pin) != PINDIR_OUTPUT || FAILED(pin->ConnectedTo(&peer)) || !peer)
                continue;
            IBaseFilter* next = FilterOfPin(peer);
            peer->Release();
            if (next && Contains(next))
                self(self, next);
            SafeRelease(next);
        }
        ReleaseAll(pins);
        // Added only after all its outputs were followed, which is what puts downstream filters
        // first.
        order.push_back(filter);
    };
    for (const Entry& entry : m_filters)
        visit(visit, entry.filter);
    return order;
}

// A renderer here is a filter with a connected input and no output pin, connected or not. An
// unconnected one is left out because no stream reaches it, and waiting for its EC_COMPLETE would
// hold up completion.
LONG CFilterGraph::CountRenderers() {
    LONG renderers = 0;
    for (const Entry& entry : m_filters) {
        bool hasOutput = false;
        bool connectedInput = false;
        std::vector<IPin*> pins = PinsOf(entry.filter);
        for (IPin* pin : pins) {
            if (DirectionOf(pin) == PINDIR_OUTPUT) {
                hasOutput = true;
            } else {
                IPin* peer = nullptr;
                if (SUCCEEDED(pin->ConnectedTo(&peer)) && peer) {
                    connectedInput = true;
                    peer->Release();
                }
            }
        }
        ReleaseAll(pins);
        if (connectedInput && !hasOutput)
            ++renderers;
    }
    return renderers;
}

// Moves all filters to target under m_lock and sets m_state only at the end. Asking for the
// current state does nothing.
HRESULT CFilterGraph::ChangeState(FILTER_STATE target) {
    CAutoLock lock(&m_lock);
    if (target == m_state)
        return S_OK;
    // Starting from stopped pauses every filter before the first one runs. The inner call leaves
    // m_state at State_Paused, so the counters reset there are not reset again below.
    if (target == State_Running && m_state == State_Stopped) {
        const HRESULT hr = ChangeState(State_Paused);
        if (FAILED(hr))
            return hr;
    }
    if (m_state == State_Stopped) {
        // Completion is counted afresh from every start: what the renderers
        // report while paused before running counts for that run.
        const LONG renderers = CountRenderers();
        std::lock_guard<std::mutex> events(m_eventLock);
        m_renderers = renderers;
        m_completeCount = 0;
        m_completionCode = 0;
    }
    HRESULT result = S_OK;
    for (IBaseFilter* filter : DownstreamFirst()) {
        HRESULT hr = S_OK;
        switch (target) {
        case State_Stopped:
            hr = filter->Stop();
            break;
        case State_Paused:
            hr = filter->Pause();
            break;
        case State_Running:
            hr = filter->Run(0);
            break;
        }
        // The first failure is the one reported. A stop carries on through the remaining filters
        // and still ends in State_Stopped, while a failed pause or run breaks off.
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
        if (FAILED(hr) && target != State_Stopped)
            break;
    }
    if (FAILED(result) && target != State_Stopped) {
        // A graph is in one state: a filter that refused brings all back.
        for (IBaseFilter* filter : DownstreamFirst())
            filter->Stop();
        m_state = State_Stopped;
        return result;
    }
    m_state = target;
    return result;
}

STDMETHODIMP CFilterGraph::Run() {
    return ChangeState(State_Running);
}
STDMETHODIMP CFilterGraph::Pause() {
    return ChangeState(State_Paused);
}
STDMETHODIMP CFilterGraph::Stop() {
    return ChangeState(State_Stopped);
}

STDMETHODIMP CFilterGraph::GetState(LONG, OAFilterState* pfs) {
    if (!pfs)
        return E_POINTER;
    // m_state is read under m_lock, which ChangeState holds throughout, so callers do not see the
    // pause passed through on the way from stopped to running.
    CAutoLock lock(&m_lock);
    *pfs = m_state;
    return S_OK;
}

STDMETHODIMP CFilterGraph::RenderFile(BSTR) {
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::AddSourceFilter(BSTR, IUnknown** ppUnk) {
    if (ppUnk)
        *ppUnk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::get_FilterCollection(IUnknown** ppUnk) {
    if (ppUnk)
        *ppUnk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::get_RegFilterCollection(IUnknown** ppUnk) {
    if (ppUnk)
        *ppUnk = nullptr;
    return E_NOTIMPL;
}
STDMETHODIMP CFilterGraph::StopWhenReady() {
    return Stop();
}

STDMETHODIMP CFilterGraph::GetEventHandle(OAEVENT* hEvent) {
    if (hEvent)
        *hEvent = 0;
    return E_NOTIMPL;
}

namespace {

// Waits on cv until ready() or msTimeout ms pass (a negative timeout waits forever).
template <class Ready>
bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, LONG msTimeout,
             Ready ready) {
    // The predicate form of the wait rechecks ready after each wakeup, so spurious wakeups and
    // events meant for another waiter do no harm. A timeout of 0 just tests the condition.
    if (msTimeout < 0) {
        cv.wait(lock, ready);
        return true;
    }
    return cv.wait_for(lock, std::chrono::milliseconds(msTimeout), ready);
}

} // namespace

STDMETHODIMP CFilterGraph::GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                                    LONG msTimeout) {
    if (!lEventCode || !lParam1 || !lParam2)
        return E_POINTER;
    *lEventCode = 0;
    *lParam1 = 0;
    *lParam2 = 0;
    std::unique_lock<std::mutex> lock(m_eventLock);
    // On a timeout the outputs keep the zeros set above. Events are taken in order of arrival, and
    // each goes to one caller only.
    if (!WaitFor(m_eventArrived, lock, msTimeout, [&] { return !m_events.empty(); }))
        return E_ABORT;
    const Event event = m_events.front();
    m_events.pop_front();
    *lEventCode = event.code;
    *lParam1 = event.param1;
    *lParam2 = event.param2;
    return S_OK;
}

STDMETHODIMP CFilterGraph::WaitForCompletion(LONG msTimeout, LONG* pEvCode) {
    if (!pEvCode)
        return E_POINTER;
    *pEvCode = 0;
    {
        // m_lock is given up before the wait starts; held through it, it would keep Stop and the
        // other graph calls blocked until completion.
        CAutoLock lock(&m_lock);
        if (m_state != State_Running)
            return VFW_E_WRONG_STATE;
    }
    std::unique_lock<std::mutex> lock(m_eventLock);
    // Looks at the completion code and not at the queue, so it works even if GetEvent has already
    // taken the event. The code stays until the next start from stopped, and a repeated call
    // returns at once.
    if (!WaitFor(m_eventArrived, lock, msTimeout, [&] { return m_completionCode != 0; }))
        return E_ABORT;
    *pEvCode = m_completionCode;
    return S_OK;
}

STDMETHODIMP CFilterGraph::CancelDefaultHandling(LONG lEvCode) {
    if (lEvCode != EC_COMPLETE)
        return E_INVALIDARG;
    // From here on each filter's EC_COMPLETE is queued as it arrives, and the first one already
    // counts as completion. The setting lasts across state changes until RestoreDefaultHandling.
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_defaultCompleteHandling = false;
    return S_OK;
}

STDMETHODIMP CFilterGraph::RestoreDefaultHandling(LONG lEvCode) {
    if (lEvCode != EC_COMPLETE)
        return E_INVALIDARG;
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_defaultCompleteHandling = true;
    return S_OK;
}

STDMETHODIMP CFilterGraph::FreeEventParams(LONG, LONG_PTR, LONG_PTR) {
    return S_OK;
}

STDMETHODIMP CFilterGraph::SetNotifyWindow(OAHWND, LONG, LONG_PTR) {
    return S_OK;
}

STDMETHODIMP CFilterGraph::SetNotifyFlags(LONG lNoNotifyFlags) {
    std::lock_guard<std::mutex> lock(m_eventLock);
    m_notifyFlags = lNoNotifyFlags;
    return S_OK;
}

STDMETHODIMP CFilterGraph::GetNotifyFlags(LONG* lplNoNotifyFlags) {
    if (!lplNoNotifyFlags)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_eventLock);
    *lplNoNotifyFlags = m_notifyFlags;
    return S_OK;
}

// Runs with m_eventLock held by Notify. The first ending code is kept: an EC_ERRORABORT followed
// by EC_COMPLETE still reports the abort.
void CFilterGraph::PostEvent(const Event& event) {
    m_events.push_back(event);
    if (event.code == EC_COMPLETE || event.code == EC_ERRORABORT || event.code == EC_USERABORT)
        if (m_completionCode == 0)
            m_completionCode = event.code;
}

// Takes only m_eventLock, so a filter can report from its own thread while ChangeState holds
// m_lock and waits for that filter. With two renderers, the first EC_COMPLETE raises the count to
// 1 and is swallowed; the second reaches 2 and posts one event with S_OK in place of the filters'
// parameters.
STDMETHODIMP CFilterGraph::Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) {
    {
        std::lock_guard<std::mutex> lock(m_eventLock);
        if (EventCode == EC_COMPLETE && m_defaultCompleteHandling) {
            // One EC_COMPLETE for the graph, once every renderer finished.
            if (++m_completeCount == m_renderers)
                PostEvent({EC_COMPLETE, S_OK, 0});
        } else {
            PostEvent({EventCode, EventParam1, EventParam2});
        }
    }
    // Wakes all waiters because GetEvent and WaitForCompletion share the condition variable but
    // wait for different things; waking just one could pick a thread that goes back to sleep.
    m_eventArrived.notify_all();
    return S_OK;
}

} // namespace korvan::graph
