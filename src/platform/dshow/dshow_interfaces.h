// COM interfaces of the streaming framework, in their fixed slot order.
// Every out-pointer that receives an interface gets a reference the caller
// releases; every method returns an HRESULT unless stated.
#pragma once

#include "platform/dshow/dshow_guids.h"
#include "platform/dshow/dshow_types.h"
#include "platform/dshow/setup_records.h"

struct IEnumPins;
struct IEnumMediaTypes;
struct IEnumFilters;
struct IEnumRegFilters;
struct IMemAllocator;
struct IMediaSample;
struct IReferenceClock;

// A clock in REFERENCE_TIME units.
struct IReferenceClock : public IUnknown {
    // Current time of the clock.
    virtual HRESULT GetTime(REFERENCE_TIME* pTime) = 0;
    // One-shot and periodic notifications; the handles are the caller's events.
    virtual HRESULT AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime, DWORD_PTR hEvent,
                               DWORD_PTR* pdwAdviseCookie) = 0;
    virtual HRESULT AdvisePeriodic(REFERENCE_TIME startTime, REFERENCE_TIME periodTime,
                                   DWORD_PTR hSemaphore, DWORD_PTR* pdwAdviseCookie) = 0;
    virtual HRESULT Unadvise(DWORD_PTR dwAdviseCookie) = 0;
};

// The state machine every filter offers to the graph.
struct IMediaFilter : public IPersist {
    // Leaves streaming; pins decommit their allocators.
    virtual HRESULT Stop() = 0;
    // Enters (or stays in) the paused state; from stopped, pins commit allocators.
    virtual HRESULT Pause() = 0;
    // Runs with stream time zero at tStart of the reference clock.
    virtual HRESULT Run(REFERENCE_TIME tStart) = 0;
    // The current state; VFW_S_STATE_INTERMEDIATE while a transition completes.
    virtual HRESULT GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    virtual HRESULT SetSyncSource(IReferenceClock* pClock) = 0;
    // *pClock may be NULL (no clock) with S_OK.
    virtual HRESULT GetSyncSource(IReferenceClock** pClock) = 0;
};

struct IBaseFilter : public IMediaFilter {
    virtual HRESULT EnumPins(IEnumPins** ppEnum) = 0;
    // The pin whose id is Id; VFW_E_NOT_FOUND otherwise.
    virtual HRESULT FindPin(LPCWSTR Id, IPin** ppPin) = 0;
    // Name and graph (referenced) as given at JoinFilterGraph.
    virtual HRESULT QueryFilterInfo(FILTER_INFO* pInfo) = 0;
    // Called by the graph on AddFilter (graph, name) and RemoveFilter (NULL, NULL).
    // The filter keeps the graph pointer without a reference.
    virtual HRESULT JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    // Vendor text from CoTaskMemAlloc, or E_NOTIMPL.
    virtual HRESULT QueryVendorInfo(LPWSTR* pVendorInfo) = 0;
};

struct IPin : public IUnknown {
    // Output pins only: connect to pReceivePin, with a media type agreed from
    // pmt (may be partial or NULL) and both pins' type lists.
    virtual HRESULT Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    // Input pins only: accept (or refuse) the connection offered with pmt.
    virtual HRESULT ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) = 0;
    // Breaks this side of a connection; S_FALSE when not connected.
    virtual HRESULT Disconnect() = 0;
    virtual HRESULT ConnectedTo(IPin** pPin) = 0;
    // Copy of the connection's type (the caller frees it); VFW_E_NOT_CONNECTED.
    virtual HRESULT ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT QueryDirection(PIN_DIRECTION* pPinDir) = 0;
    // Id text from CoTaskMemAlloc.
    virtual HRESULT QueryId(LPWSTR* Id) = 0;
    // S_OK when the pin would accept pmt now, S_FALSE otherwise.
    virtual HRESULT QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
    virtual HRESULT QueryInternalConnections(IPin** apPin, ULONG* nPin) = 0;
    // Stream control, travelling downstream on input pins.
    virtual HRESULT EndOfStream() = 0;
    virtual HRESULT BeginFlush() = 0;
    virtual HRESULT EndFlush() = 0;
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) = 0;
};

struct IEnumPins : public IUnknown {
    // S_OK when cPins were fetched, S_FALSE when fewer; VFW_E_ENUM_OUT_OF_SYNC
    // when the filter's pins changed (Reset and retry).
    virtual HRESULT Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cPins) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumPins** ppEnum) = 0;
};

struct IEnumMediaTypes : public IUnknown {
    // Each fetched type comes from CoTaskMemAlloc (free with DeleteMediaType).
    virtual HRESULT Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumMediaTypes** ppEnum) = 0;
};

struct IEnumFilters : public IUnknown {
    virtual HRESULT Next(ULONG cFilters, IBaseFilter** ppFilter, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cFilters) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumFilters** ppEnum) = 0;
};

// A media sample: a buffer from an allocator with its properties. Releasing
// the last reference returns it to its allocator.
struct IMediaSample : public IUnknown {
    virtual HRESULT GetPointer(BYTE** ppBuffer) = 0;
    // Buffer size in bytes (not an HRESULT).
    virtual LONG GetSize() = 0;
    // VFW_E_SAMPLE_TIME_NOT_SET without times; VFW_S_NO_STOP_TIME with a start only.
    virtual HRESULT GetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    // NULL start clears the times; NULL end sets a start only.
    virtual HRESULT SetTime(REFERENCE_TIME* pTimeStart, REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT IsSyncPoint() = 0;
    virtual HRESULT SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT IsPreroll() = 0;
    virtual HRESULT SetPreroll(BOOL bIsPreroll) = 0;
    // Bytes in use (not an HRESULT).
    virtual LONG GetActualDataLength() = 0;
    // VFW_E_BUFFER_OVERFLOW beyond GetSize.
    virtual HRESULT SetActualDataLength(LONG length) = 0;
    // S_OK with a copy (free with DeleteMediaType) when the type changed with
    // this sample, S_FALSE with NULL otherwise.
    virtual HRESULT GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    // Attaches a copy of pMediaType; NULL detaches.
    virtual HRESULT SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT IsDiscontinuity() = 0;
    virtual HRESULT SetDiscontinuity(BOOL bDiscontinuity) = 0;
    // VFW_E_MEDIA_TIME_NOT_SET without media times.
    virtual HRESULT GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    virtual HRESULT SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};

struct IMediaSample2 : public IMediaSample {
    // Copies the first cbProperties bytes of the sample's AM_SAMPLE2_PROPERTIES.
    virtual HRESULT GetProperties(DWORD cbProperties, BYTE* pbProperties) = 0;
    // Sets the properties present in the first cbProperties bytes.
    virtual HRESULT SetProperties(DWORD cbProperties, const BYTE* pbProperties) = 0;
};

// A pool of samples of one size.
struct IMemAllocator : public IUnknown {
    // Requests buffers; pActual receives what was granted. Refused while
    // committed (VFW_E_ALREADY_COMMITTED) or while samples are out.
    virtual HRESULT SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                  ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    // Allocates the buffers; VFW_E_SIZENOTSET before SetProperties.
    virtual HRESULT Commit() = 0;
    // Releases the buffers (once all samples are back) and wakes waiters.
    virtual HRESULT Decommit() = 0;
    // A free sample, waiting for one unless AM_GBF_NOWAIT; VFW_E_NOT_COMMITTED
    // when not (or no longer) committed.
    virtual HRESULT GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                              REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
    // Called by a sample whose last reference went.
    virtual HRESULT ReleaseBuffer(IMediaSample* pBuffer) = 0;
};

// The transport of an input pin.
struct IMemInputPin : public IUnknown {
    virtual HRESULT GetAllocator(IMemAllocator** ppAllocator) = 0;
    // The allocator the output pin decided on.
    virtual HRESULT NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) = 0;
    // E_NOTIMPL when the pin has no requirements.
    virtual HRESULT GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) = 0;
    // S_OK to go on, S_FALSE to stop sending (flushing, end), an error to abort.
    virtual HRESULT Receive(IMediaSample* pSample) = 0;
    virtual HRESULT ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                    LONG* nSamplesProcessed) = 0;
    // S_OK when Receive may block.
    virtual HRESULT ReceiveCanBlock() = 0;
};

struct IFilterGraph : public IUnknown {
    // Adds a referenced filter; VFW_S_DUPLICATE_NAME when the name was made unique.
    virtual HRESULT AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    // Disconnects and releases the filter.
    virtual HRESULT RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    // Connects two pins of filters in this graph, without inserting filters.
    virtual HRESULT ConnectDirect(IPin* ppinOut, IPin* ppinIn, const AM_MEDIA_TYPE* pmt) = 0;
    // Breaks and renegotiates the connection of ppin.
    virtual HRESULT Reconnect(IPin* ppin) = 0;
    // Disconnects one pin (the caller disconnects both ends).
    virtual HRESULT Disconnect(IPin* ppin) = 0;
    virtual HRESULT SetDefaultSyncSource() = 0;
};

struct IGraphBuilder : public IFilterGraph {
    // Connects directly or through registered filters inserted between.
    virtual HRESULT Connect(IPin* ppinOut, IPin* ppinIn) = 0;
    virtual HRESULT Render(IPin* ppinOut) = 0;
    virtual HRESULT RenderFile(LPCWSTR lpcwstrFile, LPCWSTR lpcwstrPlayList) = 0;
    virtual HRESULT AddSourceFilter(LPCWSTR lpcwstrFileName, LPCWSTR lpcwstrFilterName,
                                    IBaseFilter** ppFilter) = 0;
    virtual HRESULT SetLogFile(DWORD_PTR hFile) = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT ShouldOperationContinue() = 0;
};

// The graph's event queue as filters see it.
struct IMediaEventSink : public IUnknown {
    // Posts an event; may be called on any thread, also while streaming.
    virtual HRESULT Notify(LONG EventCode, LONG_PTR EventParam1, LONG_PTR EventParam2) = 0;
};

struct IQualityControl : public IUnknown {
    virtual HRESULT Notify(IBaseFilter* pSelf, Quality q) = 0;
    virtual HRESULT SetSink(IQualityControl* piqc) = 0;
};

// Scripting-era automation base of the application interfaces. Not
// implemented by the platform's objects beyond answering E_NOTIMPL.
struct IDispatchSlots : public IUnknown {
    virtual HRESULT GetTypeInfoCount(UINT* pctinfo) = 0;
    virtual HRESULT GetTypeInfo(UINT iTInfo, LCID lcid, void** ppTInfo) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                  LONG* rgDispId) = 0;
    virtual HRESULT Invoke(LONG dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                           void* pDispParams, void* pVarResult, void* pExcepInfo,
                           UINT* puArgErr) = 0;
};

struct IMediaControl : public IDispatchSlots {
    // Pauses first when stopped, then runs every filter, upstream last.
    virtual HRESULT Run() = 0;
    virtual HRESULT Pause() = 0;
    virtual HRESULT Stop() = 0;
    virtual HRESULT GetState(LONG msTimeout, OAFilterState* pfs) = 0;
    virtual HRESULT RenderFile(BSTR strFilename) = 0;
    virtual HRESULT AddSourceFilter(BSTR strFilename, IUnknown** ppUnk) = 0;
    virtual HRESULT get_FilterCollection(IUnknown** ppUnk) = 0;
    virtual HRESULT get_RegFilterCollection(IUnknown** ppUnk) = 0;
    virtual HRESULT StopWhenReady() = 0;
};

struct IMediaEvent : public IDispatchSlots {
    virtual HRESULT GetEventHandle(OAEVENT* hEvent) = 0;
    // Takes the oldest event, waiting up to msTimeout (INFINITE waits); E_ABORT
    // when none came.
    virtual HRESULT GetEvent(LONG* lEventCode, LONG_PTR* lParam1, LONG_PTR* lParam2,
                             LONG msTimeout) = 0;
    // Waits until the graph completes or aborts (EC_COMPLETE, EC_ERRORABORT,
    // EC_USERABORT); E_ABORT on timeout; VFW_E_WRONG_STATE when not running.
    virtual HRESULT WaitForCompletion(LONG msTimeout, LONG* pEvCode) = 0;
    virtual HRESULT CancelDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT RestoreDefaultHandling(LONG lEvCode) = 0;
    virtual HRESULT FreeEventParams(LONG lEvCode, LONG_PTR lParam1, LONG_PTR lParam2) = 0;
};

struct IMediaEventEx : public IMediaEvent {
    virtual HRESULT SetNotifyWindow(OAHWND hwnd, LONG lMsg, LONG_PTR lInstanceData) = 0;
    virtual HRESULT SetNotifyFlags(LONG lNoNotifyFlags) = 0;
    virtual HRESULT GetNotifyFlags(LONG* lplNoNotifyFlags) = 0;
};

// A filter registered with the first-generation mapper.
struct REGFILTER {
    CLSID Clsid;
    LPWSTR Name;
};

struct IEnumRegFilters : public IUnknown {
    virtual HRESULT Next(ULONG cFilters, REGFILTER** apRegFilter, ULONG* pcFetched) = 0;
    virtual HRESULT Skip(ULONG cFilters) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumRegFilters** ppEnum) = 0;
};

// First-generation filter registration, kept for modules that fall back to it.
struct IFilterMapper : public IUnknown {
    virtual HRESULT RegisterFilter(CLSID clsid, LPCWSTR Name, DWORD dwMerit) = 0;
    virtual HRESULT RegisterFilterInstance(CLSID clsid, LPCWSTR Name, CLSID* MRId) = 0;
    virtual HRESULT RegisterPin(CLSID Filter, LPCWSTR Name, BOOL bRendered, BOOL bOutput,
                                BOOL bZero, BOOL bMany, CLSID ConnectsToFilter,
                                LPCWSTR ConnectsToPin) = 0;
    virtual HRESULT RegisterPinType(CLSID clsFilter, LPCWSTR strName, CLSID clsMajorType,
                                    CLSID clsSubType) = 0;
    virtual HRESULT UnregisterFilter(CLSID Filter) = 0;
    virtual HRESULT UnregisterFilterInstance(CLSID MRId) = 0;
    virtual HRESULT UnregisterPin(CLSID Filter, LPCWSTR Name) = 0;
    virtual HRESULT EnumMatchingFilters(IEnumRegFilters** ppEnum, DWORD dwMerit, BOOL bInputNeeded,
                                        CLSID clsInMaj, CLSID clsInSub, BOOL bRender,
                                        BOOL bOututNeeded, CLSID clsOutMaj, CLSID clsOutSub) = 0;
};

struct IFilterMapper2 : public IUnknown {
    virtual HRESULT CreateCategory(REFCLSID clsidCategory, DWORD dwCategoryMerit,
                                   LPCWSTR Description) = 0;
    // Removes the filter's record from the category (NULL: "DirectShow Filters").
    virtual HRESULT UnregisterFilter(const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                     REFCLSID Filter) = 0;
    // Writes FriendlyName, CLSID and FilterData under the category's instance key.
    virtual HRESULT RegisterFilter(REFCLSID clsidFilter, LPCWSTR Name, IMoniker** ppMoniker,
                                   const CLSID* pclsidCategory, LPCOLESTR szInstance,
                                   const REGFILTER2* prf2) = 0;
    // Monikers of the registered filters that match, highest merit first.
    // pInputTypes/pOutputTypes hold cInputTypes/cOutputTypes (major, subtype)
    // pairs; GUID_NULL matches anything.
    virtual HRESULT EnumMatchingFilters(IEnumMoniker** ppEnum, DWORD dwFlags, BOOL bExactMatch,
                                        DWORD dwMerit, BOOL bInputNeeded, DWORD cInputTypes,
                                        const GUID* pInputTypes, const REGPINMEDIUM* pMedIn,
                                        const CLSID* pPinCategoryIn, BOOL bRender,
                                        BOOL bOutputNeeded, DWORD cOutputTypes,
                                        const GUID* pOutputTypes, const REGPINMEDIUM* pMedOut,
                                        const CLSID* pPinCategoryOut) = 0;
};
