/*
 * Plays a list of steps into a downstream filter from a thread of its own. The setters store the
 * script, loop flag and buffer request under the filter lock; the pin's Active starts the thread
 * with a copy of the script, and Inactive joins it. The thread walks the steps, delivers through
 * the pin and publishes counters, error and done flag under a second lock. That lock's condition
 * variable serves both the caller waiting for the end and the thread waiting for Go. Script and
 * buffer request belong before the connection, since the buffer size is decided from them.
 */
#include "support/test_source.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace korvan::testing {

SourceStep SourceStep::Sample(std::vector<BYTE> bytes, REFERENCE_TIME start, REFERENCE_TIME stop,
                              bool sync) {
    SourceStep step;
    step.data = std::move(bytes);
    step.hasTime = true;
    step.start = start;
    step.stop = stop;
    step.syncPoint = sync;
    return step;
}

SourceStep SourceStep::UntimedSample(std::vector<BYTE> bytes) {
    SourceStep step;
    step.data = std::move(bytes);
    return step;
}

SourceStep SourceStep::Flush() {
    SourceStep step;
    step.kind = kFlush;
    return step;
}

SourceStep SourceStep::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) {
    SourceStep step;
    step.kind = kNewSegment;
    step.start = start;
    step.stop = stop;
    step.rate = rate;
    return step;
}

SourceStep SourceStep::EndOfStream(bool last) {
    SourceStep step;
    step.kind = kEndOfStream;
    step.last = last;
    return step;
}

SourceStep SourceStep::WaitForGo() {
    SourceStep step;
    step.kind = kWaitForGo;
    return step;
}

CTestSource::CTestSource(std::vector<CMediaType> types)
    : CBaseFilter(u"Test source", nullptr, &m_lock, CLSID_KorvanTestSource),
      m_types(std::move(types)) {
    HRESULT hr = S_OK;
    m_pin = new CTestSourcePin(this, &hr);
}

CTestSource::~CTestSource() {
    // The thread delivers through m_pin, so it is joined before the pin goes; destroying a
    // std::thread that is still joinable would also terminate the process.
    StopThread();
    delete m_pin;
}

CBasePin* CTestSource::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

void CTestSource::SetScript(std::vector<SourceStep> steps) {
    CAutoLock lock(&m_lock);
    m_script = std::move(steps);
}

void CTestSource::SetLoop(bool loop) {
    CAutoLock lock(&m_lock);
    m_loop = loop;
}

void CTestSource::SetAllocatorRequest(const ALLOCATOR_PROPERTIES& request) {
    CAutoLock lock(&m_lock);
    m_request = request;
}

void CTestSource::Go() {
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // The flag is kept, so a Go that comes before the thread reaches its wait still counts.
        // Two such calls release only one wait, and StartThread clears a Go given before the
        // start.
        m_go = true;
    }
    m_wake.notify_all();
}

bool CTestSource::WaitUntilDone(int ms) {
    std::unique_lock<std::mutex> lock(m_threadLock);
    // Go notifies the same condition variable, so the predicate sorts out wakes that are not the
    // end. False means the time ran out; the flag then stays true until the next start.
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_done; });
}

int CTestSource::SamplesDelivered() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_delivered;
}

int CTestSource::SamplesAccepted() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_accepted;
}

HRESULT CTestSource::LastError() {
    std::lock_guard<std::mutex> lock(m_threadLock);
    return m_lastError;
}

void CTestSource::StartThread() {
    // Assigning to a joinable std::thread terminates the process. Joining first also keeps the old
    // thread from setting m_done after the reset below.
    StopThread();
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        m_stopThread = false;
        m_go = false;
        m_done = false;
        m_delivered = 0;
        m_accepted = 0;
        m_lastError = S_OK;
    }
    // Called under the filter lock (the pin's Active): the thread gets its
    // own copy of the script and never takes that lock, which Stop holds
    // while it waits for the thread.
    m_thread = std::thread(&CTestSource::ThreadMain, this, m_script, m_loop);
}

void CTestSource::StopThread() {
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Set under the lock so that a thread between testing its wait condition and going to
        // sleep cannot miss the notification. The lock is dropped before the join, because the
        // thread takes it to finish.
        m_stopThread = true;
    }
    m_wake.notify_all();
    // Not joinable when no thread was started or it was joined already, so Inactive, StartThread
    // and the destructor may each call this in turn.
    if (m_thread.joinable())
        m_thread.join();
}

HRESULT CTestSource::DeliverSample(const SourceStep& step) {
    IMediaSample* sample = nullptr;
    HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    if (step.data.size() > static_cast<size_t>(sample->GetSize())) {
        sample->Release();
        return E_INVALIDARG; // the script outgrew the negotiated buffers
    }
    if (!step.data.empty())
        std::memcpy(buffer, step.data.data(), step.data.size());
    sample->SetActualDataLength(static_cast<LONG>(step.data.size()));
    // SetTime and SetMediaTime take non-const pointers, hence the local copies; a null pointer
    // marks the sample as having no time, which differs from time 0.
    REFERENCE_TIME start = step.start;
    REFERENCE_TIME stop = step.stop;
    sample->SetTime(step.hasTime ? &start : nullptr, step.hasTime ? &stop : nullptr);
    LONGLONG mediaStart = step.mediaStart;
    LONGLONG mediaStop = step.mediaStop;
    sample->SetMediaTime(step.hasMediaTime ? &mediaStart : nullptr,
                         step.hasMediaTime ? &mediaStop : nullptr);
    sample->SetSyncPoint(step.syncPoint);
    sample->SetPreroll(step.preroll);
    sample->SetDiscontinuity(step.discontinuity);
    if (step.mediaType) {
        CMediaType type(*step.mediaType);
        sample->SetMediaType(&type);
    }
    hr = m_pin->Deliver(sample);
    // Drops only this function's reference; a downstream filter that keeps the sample holds its
    // own.
    sample->Release();
    return hr;
}

void CTestSource::ThreadMain(std::vector<SourceStep> script, bool loop) {
    auto stopping = [&] {
        std::lock_guard<std::mutex> lock(m_threadLock);
        return m_stopThread;
    };
    bool ended = false;
    do {
        for (const SourceStep& step : script) {
            // This break leaves only the pass over the script; the loop condition below tests the
            // same flags again before another pass.
            if (stopping() || ended)
                break;
            switch (step.kind) {
            case SourceStep::kSample: {
                const HRESULT hr = DeliverSample(step);
                // Locked only after the delivery returned: downstream may block for long, and
                // StopThread needs this lock to ask for the stop.
                std::lock_guard<std::mutex> lock(m_threadLock);
                // Counts each sample step tried, even one that failed before reaching Deliver.
                // Answers of S_OK, S_FALSE and then an error leave 3 delivered and 1 accepted.
                ++m_delivered;
                if (hr == S_OK)
                    ++m_accepted;
                if (FAILED(hr)) {
                    m_lastError = hr;
                    ended = true;
                }
                break;
            }
            case SourceStep::kFlush:
                m_pin->DeliverBeginFlush();
                m_pin->DeliverEndFlush();
                break;
            case SourceStep::kNewSegment:
                m_pin->DeliverNewSegment(step.start, step.stop, step.rate);
                break;
            case SourceStep::kEndOfStream:
                m_pin->DeliverEndOfStream();
                // A last end of stream ends a looping script too.
                ended = step.last;
                break;
            case SourceStep::kWaitForGo: {
                std::unique_lock<std::mutex> lock(m_threadLock);
                m_wake.wait(lock, [&] { return m_go || m_stopThread; });
                // Uses up the go, so the next wait needs another one. After a stop request the
                // check at the next step or at the loop's end leaves.
                m_go = false;
                break;
            }
            }
        }
    } while (loop && !ended && !stopping());
    {
        std::lock_guard<std::mutex> lock(m_threadLock);
        // Reached after a stop as well, so done alone does not prove that the whole script was
        // played.
        m_done = true;
    }
    m_wake.notify_all();
}

CTestSourcePin::CTestSourcePin(CTestSource* filter, HRESULT* phr)
    : CBaseOutputPin(u"Test source pin", filter, &filter->m_lock, phr, u"Out"), m_source(filter) {}

HRESULT CTestSourcePin::CheckMediaType(const CMediaType* pmt) {
    for (const CMediaType& type : m_source->m_types)
        if (type == *pmt)
            return S_OK;
    // S_FALSE is a refusal here: the base classes take only S_OK as acceptance.
    return S_FALSE;
}

HRESULT CTestSourcePin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_source->m_types.size())
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_source->m_types[iPosition]);
}

HRESULT CTestSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request{};
    if (m_source->m_request) {
        request = *m_source->m_request;
    } else {
        // Script samples of 1000 and 6000 bytes ask for 2 buffers of 6000; if downstream wants 4
        // of 5000, the request becomes 4 of 6000.
        size_t largest = 4096;
        for (const SourceStep& step : m_source->m_script)
            largest = std::max(largest, step.data.size());
        request = {2, static_cast<LONG>(largest), 1, 0};
    }
    // Downstream's requirements raise ours.
    request.cBuffers = std::max(request.cBuffers, pProp->cBuffers);
    request.cbBuffer = std::max(request.cbBuffer, pProp->cbBuffer);
    request.cbAlign = std::max(request.cbAlign, pProp->cbAlign);
    request.cbPrefix = std::max(request.cbPrefix, pProp->cbPrefix);
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked, which would leave samples that
    // do not fit.
    if (actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer)
        return E_FAIL;
    m_granted = actual;
    return S_OK;
}

HRESULT CTestSourcePin::Active() {
    // The base class goes first because the thread asks for buffers at once, and the allocator
    // must be committed by then.
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    m_source->StartThread();
    return S_OK;
}

HRESULT CTestSourcePin::Inactive() {
    // The order matters: a thread blocked waiting for a buffer is only freed by the decommit, so
    // joining first could wait forever. The join happens even when the base call fails.
    const HRESULT hr = CBaseOutputPin::Inactive();
    m_source->StopThread();
    return hr;
}

} // namespace korvan::testing
