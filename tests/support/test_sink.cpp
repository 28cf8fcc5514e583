/*
 * Keeps a log of what reaches one input pin: a list of events in arrival order, plus a list of
 * samples that the sample events index. The pin takes the streaming calls, copies out what it
 * needs and passes it to the sink's Record, which wakes waiting tests; tests read copies back
 * through the sink. The filter's m_lock covers state and pin settings, while m_recordLock covers
 * the log, the held samples and the pending completion. Where both are needed, m_lock is taken
 * first.
 */
#include "support/test_sink.h"

#include <chrono>

namespace korvan::testing {

CScriptedAllocator::CScriptedAllocator(HRESULT* phr)
    : CMemAllocator(u"Scripted allocator", nullptr, phr) {}

void CScriptedAllocator::FailGetBuffer(int count, HRESULT hr) {
    std::lock_guard<std::mutex> lock(m_scriptLock);
    // Replaces what is left of an earlier script instead of adding to it.
    m_failures = count;
    m_failure = hr;
}

void CScriptedAllocator::ForgetProperties() {
    Decommit();
    std::lock_guard<std::mutex> lock(m_scriptLock);
    m_sizeUnset = true;
}

void CScriptedAllocator::AttachTypeToNextBuffer(const CMediaType& type) {
    std::lock_guard<std::mutex> lock(m_scriptLock);
    m_nextType = type;
}

int CScriptedAllocator::SetPropertiesCalls() {
    std::lock_guard<std::mutex> lock(m_scriptLock);
    return m_setPropertiesCalls;
}

STDMETHODIMP CScriptedAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                               ALLOCATOR_PROPERTIES* pActual) {
    const HRESULT hr = CMemAllocator::SetProperties(pRequest, pActual);
    std::lock_guard<std::mutex> lock(m_scriptLock);
    ++m_setPropertiesCalls;
    // Failed calls are counted as well, but only a successful one lets GetBuffer hand out buffers
    // again.
    if (SUCCEEDED(hr))
        m_sizeUnset = false;
    return hr;
}

STDMETHODIMP CScriptedAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                           REFERENCE_TIME* pEndTime, DWORD dwFlags) {
    std::optional<CMediaType> type;
    {
        std::lock_guard<std::mutex> lock(m_scriptLock);
        if (ppBuffer)
            *ppBuffer = nullptr;
        // Scripted failures are used up first, even while the size is unset. After
        // FailGetBuffer(2, hr), two calls answer hr and the third goes on to the checks below.
        if (m_failures > 0) {
            --m_failures;
            return m_failure;
        }
        if (m_sizeUnset)
            return VFW_E_SIZENOTSET;
    }
    // Called without m_scriptLock, because the wait for a free buffer can be long and the
    // scripting methods must stay usable meanwhile.
    const HRESULT hr = CMemAllocator::GetBuffer(ppBuffer, pStartTime, pEndTime, dwFlags);
    if (FAILED(hr))
        return hr;
    {
        std::lock_guard<std::mutex> lock(m_scriptLock);
        // Taken only once a buffer has been obtained, so a failed call leaves the type for a later
        // one. Swapping with the empty local also clears it, so it is attached once.
        type.swap(m_nextType);
    }
    if (type)
        (*ppBuffer)->SetMediaType(&*type);
    return hr;
}

CTestSink::CTestSink() : CBaseFilter(u"Test sink", nullptr, &m_lock, CLSID_KorvanTestSink) {
    HRESULT hr = S_OK;
    m_pin = new CTestSinkPin(this, &hr);
    m_allocator = new CScriptedAllocator(&hr);
    // The sink's own reference, given back in the destructor; it keeps the allocator alive
    // whatever upstream releases.
    m_allocator->NonDelegatingAddRef();
}

CTestSink::~CTestSink() {
    ReleaseHeld();
    delete m_pin;
    m_allocator->NonDelegatingRelease();
}

CBasePin* CTestSink::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

STDMETHODIMP CTestSink::Run(REFERENCE_TIME tStart) {
    const HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr))
        return hr;
    bool notify = false;
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        // Read and cleared in one step under the lock, so a pending completion is posted once, and
        // NotifyEvent runs with the lock released.
        notify = m_completePending;
        m_completePending = false;
    }
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CTestSink::Pause() {
    {
        CAutoLock lock(&m_lock);
        // Leaving the stopped state begins a new run, so an old completion is dropped. Pausing in
        // any other state keeps it for the next Run.
        if (m_State == State_Stopped) {
            std::lock_guard<std::mutex> records(m_recordLock);
            m_completePending = false;
        }
    }
    return CBaseFilter::Pause();
}

STDMETHODIMP CTestSink::Stop() {
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        m_completePending = false;
    }
    return CBaseFilter::Stop();
}

void CTestSink::AcceptTypes(std::vector<CMediaType> patterns) {
    CAutoLock lock(&m_lock);
    m_pin->m_accepted = std::move(patterns);
}

void CTestSink::SetPreferredTypes(std::vector<CMediaType> types) {
    CAutoLock lock(&m_lock);
    m_pin->m_preferred = std::move(types);
    // The new version lets type enumerators already handed out notice that their list is stale.
    m_pin->IncrementTypeVersion();
}

void CTestSink::HoldSamples(int count) {
    std::lock_guard<std::mutex> lock(m_recordLock);
    // Affects later samples only: lowering the count releases nothing that is already held.
    m_holdCount = count;
}

void CTestSink::SetAllocatorRequirements(const ALLOCATOR_PROPERTIES& props) {
    CAutoLock lock(&m_lock);
    m_pin->m_requirements = props;
}

std::vector<ReceivedSample> CTestSink::Samples() {
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_samples;
}

std::vector<SinkEvent> CTestSink::Events() {
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_events;
}

int CTestSink::EndOfStreamCount() {
    std::lock_guard<std::mutex> lock(m_recordLock);
    return m_eosCount;
}

void CTestSink::ClearRecords() {
    std::lock_guard<std::mutex> lock(m_recordLock);
    // Sample indexes start again at 0. Held samples and a pending completion are left alone.
    m_samples.clear();
    m_events.clear();
    m_eosCount = 0;
}

bool CTestSink::WaitForSamples(size_t count, int ms) {
    std::unique_lock<std::mutex> lock(m_recordLock);
    // The count is the total since the last ClearRecords, so samples that arrived before the call
    // satisfy it too. The result is false on a timeout.
    return m_recorded.wait_for(lock, std::chrono::milliseconds(ms),
                               [&] { return m_samples.size() >= count; });
}

bool CTestSink::WaitForEndOfStream(int ms) {
    std::unique_lock<std::mutex> lock(m_recordLock);
    return m_recorded.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_eosCount > 0; });
}

void CTestSink::Record(const SinkEvent& event, ReceivedSample* sample) {
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        SinkEvent copy = event;
        if (sample) {
            // The index is the size before the push: with 3 samples stored, the new one gets 3.
            // Doing both under one lock keeps events and samples in step. The caller's record is
            // moved from.
            copy.sample = m_samples.size();
            m_samples.push_back(std::move(*sample));
        }
        if (event.kind == SinkEvent::kEndOfStream)
            ++m_eosCount;
        m_events.push_back(copy);
    }
    m_recorded.notify_all();
}

void CTestSink::ReleaseHeld() {
    std::vector<IMediaSample*> held;
    {
        std::lock_guard<std::mutex> lock(m_recordLock);
        // The list is emptied under the lock but released outside it, since a release can wake an
        // upstream thread whose next sample needs the same lock.
        held.swap(m_held);
    }
    for (IMediaSample* sample : held)
        sample->Release();
}

CTestSinkPin::CTestSinkPin(CTestSink* sink, HRESULT* phr)
    : CBaseInputPin(u"Test sink pin", sink, &sink->m_lock, phr, u"In"), m_sink(sink) {}

HRESULT CTestSinkPin::CheckMediaType(const CMediaType* pmt) {
    if (m_accepted.empty())
        return S_OK;
    for (const CMediaType& pattern : m_accepted)
        if (pmt->MatchesPartial(&pattern))
            return S_OK;
    // S_FALSE is the refusal, so callers must compare with S_OK; SUCCEEDED would take it for
    // acceptance.
    return S_FALSE;
}

HRESULT CTestSinkPin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_preferred.size())
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_preferred[iPosition]);
}

STDMETHODIMP CTestSinkPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = m_sink->m_allocator;
    m_sink->m_allocator->AddRef();
    return S_OK;
}

STDMETHODIMP CTestSinkPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps)
        return E_POINTER;
    if (!m_requirements)
        return E_NOTIMPL;
    *pProps = *m_requirements;
    return S_OK;
}

STDMETHODIMP CTestSinkPin::Receive(IMediaSample* pSample) {
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    // Any answer but S_OK, success codes included, goes back upstream with nothing recorded.
    if (hr != S_OK)
        return hr;
    ReceivedSample record;
    BYTE* data = nullptr;
    pSample->GetPointer(&data);
    const LONG length = pSample->GetActualDataLength();
    // The bytes are copied because the buffer can be reused once upstream gets it back.
    if (data && length > 0)
        record.data.assign(data, data + length);
    record.timeResult = pSample->GetTime(&record.start, &record.stop);
    record.mediaTimeResult = pSample->GetMediaTime(&record.mediaStart, &record.mediaStop);
    record.syncPoint = pSample->IsSyncPoint() == S_OK;
    record.preroll = pSample->IsPreroll() == S_OK;
    record.discontinuity = pSample->IsDiscontinuity() == S_OK;
    AM_MEDIA_TYPE* type = nullptr;
    if (pSample->GetMediaType(&type) == S_OK && type) {
        record.mediaType = CMediaType(*type);
        // A renderer follows a type that arrives with a sample.
        m_mt.Set(*type);
    }
    DeleteMediaType(type);
    // Record takes m_recordLock itself, and that mutex is not recursive, so the lock below must
    // come after this call.
    m_sink->Record({SinkEvent::kSample}, &record);
    std::lock_guard<std::mutex> lock(m_sink->m_recordLock);
    // With a hold count of 2, the first two samples are kept and the third is not. Once
    // ReleaseHeld empties the list, holding starts over.
    if (static_cast<int>(m_sink->m_held.size()) < m_sink->m_holdCount) {
        pSample->AddRef();
        m_sink->m_held.push_back(pSample);
    }
    return S_OK;
}

STDMETHODIMP CTestSinkPin::EndOfStream() {
    if (m_bFlushing)
        return S_OK;
    // Recorded before the completion is posted, so a test woken by WaitForEndOfStream may run
    // before EC_COMPLETE is out.
    m_sink->Record({SinkEvent::kEndOfStream}, nullptr);
    bool notifyNow = false;
    {
        CAutoLock lock(&m_sink->m_lock);
        // The pending flag is set while m_lock is still held, so a state change that needs this
        // lock cannot slip in between the test and the flag.
        if (m_sink->m_State == State_Running) {
            notifyNow = true;
        } else {
            std::lock_guard<std::mutex> records(m_sink->m_recordLock);
            m_sink->m_completePending = true;
        }
    }
    if (notifyNow)
        m_sink->NotifyEvent(EC_COMPLETE, S_OK, 0);
    return S_OK;
}

STDMETHODIMP CTestSinkPin::BeginFlush() {
    // The base call goes first so that the pin is already flushing when the released buffers wake
    // upstream.
    const HRESULT hr = CBaseInputPin::BeginFlush();
    // Flushing hands every held buffer back, so a blocked upstream wakes.
    m_sink->ReleaseHeld();
    m_sink->Record({SinkEvent::kBeginFlush}, nullptr);
    return hr;
}

STDMETHODIMP CTestSinkPin::EndFlush() {
    {
        std::lock_guard<std::mutex> lock(m_sink->m_recordLock);
        // An end of stream from before the flush must not be announced by a later Run.
        m_sink->m_completePending = false;
    }
    // Logged while the pin is still flushing, so this event precedes the samples accepted
    // afterwards.
    m_sink->Record({SinkEvent::kEndFlush}, nullptr);
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTestSinkPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    SinkEvent event{SinkEvent::kNewSegment};
    event.start = tStart;
    event.stop = tStop;
    event.rate = dRate;
    m_sink->Record(event, nullptr);
    return S_OK;
}

HRESULT CTestSinkPin::Inactive() {
    // Held samples go back before the base class makes the pin inactive, so none outlasts the run
    // it belongs to.
    m_sink->ReleaseHeld();
    return CBaseInputPin::Inactive();
}

} // namespace korvan::testing
