/*
 * Sends a fixed run of in-memory pictures downstream from a dedicated thread, then ends the
 * stream. The pin's Active starts that thread once the base class has activated the connection,
 * and Inactive calls the base before joining it. The thread walks the picture indices: for each it
 * takes a sample, points it at the picture or copies the picture in, stamps it and delivers it,
 * leaving at the first answer other than S_OK. The stop flag and the results are atomics because
 * the controlling thread and the streaming thread share them.
 */
#include "picture_source.h"

#include <algorithm>
#include <cstring>

#include "picture_allocator.h"
#include "thread_cpu.h"

namespace encoder_bench {

CPictureSource::CPictureSource(const CMediaType& type, const PictureSet* pictures, int count,
                               bool inPlace)
    : CBaseFilter(u"Bench picture source", nullptr, &m_lock, CLSID_KorvanBenchPictureSource),
      m_type(type), m_pictures(pictures), m_count(count), m_inPlace(inPlace) {
    HRESULT hr = S_OK;
    m_pin = new CPictureSourcePin(this, &hr);
}

CPictureSource::~CPictureSource() {
    // The thread uses m_pin, so it has to be joined before the pin is deleted.
    StopThread();
    delete m_pin;
}

CBasePin* CPictureSource::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

void CPictureSource::StartThread() {
    // Assigning to a std::thread that is still joinable terminates the process, so an earlier run
    // is joined first. This call also sets m_stop, which is why the flag is cleared after it.
    StopThread();
    m_stop = false;
    m_accepted = 0;
    m_error = S_OK;
    m_streamingCpu = 0;
    // Called under the filter lock (the pin's Active); the thread never takes that lock, which
    // Stop holds while it waits for the thread.
    m_thread = std::thread(&CPictureSource::Stream, this);
}

void CPictureSource::StopThread() {
    // The flag is read between pictures and does not interrupt a wait for a buffer. Calling this
    // again, or before any start, does nothing more because the thread is then not joinable.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
}

void CPictureSource::Stream() {
    // The clock covers the calling thread alone, so both readings have to be taken here on the
    // streaming thread. Time spent blocked on a buffer adds nothing.
    const double cpuStart = ThreadCpuSeconds();
    StreamPictures();
    m_streamingCpu = ThreadCpuSeconds() - cpuStart;
}

void CPictureSource::StreamPictures() {
    const size_t distinct = m_pictures->size();
    HRESULT hr = S_OK;
    // With 3 pictures and a count of 7 the order is 0, 1, 2, 0, 1, 2, 0. An empty set skips the
    // loop, which also keeps the modulo from dividing by zero, and still reaches the end of stream
    // below.
    for (int i = 0; i < m_count && distinct > 0 && !m_stop && hr == S_OK; ++i) {
        hr = DeliverPicture(i, (*m_pictures)[i % distinct]);
        if (hr == S_OK)
            ++m_accepted;
    }
    if (m_stop)
        return;
    // Downstream ends its stream in every case, so that the graph completes; a failure is the
    // graph's abort besides.
    m_pin->DeliverEndOfStream();
    // S_FALSE ends the loop too, but it is a success code, so it leaves m_error at S_OK and posts
    // no abort.
    if (FAILED(hr)) {
        m_error = hr;
        NotifyEvent(EC_ERRORABORT, hr, 0);
    }
}

HRESULT CPictureSource::DeliverPicture(int index, const std::vector<uint8_t>& picture) {
    IMediaSample* sample = nullptr;
    HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr;
    const LONG bytes = static_cast<LONG>(picture.size());
    if (m_inPlace) {
        // The sample is one of the pin's own allocator, read-only downstream.
        hr = static_cast<CMediaSample*>(sample)->SetPointer(const_cast<BYTE*>(picture.data()),
                                                            bytes);
        // Each exit after GetDeliveryBuffer has to release the sample, or the allocator would run
        // out of free buffers.
        if (FAILED(hr)) {
            sample->Release();
            return hr;
        }
    } else {
        BYTE* buffer = nullptr;
        sample->GetPointer(&buffer);
        if (!buffer || bytes > sample->GetSize()) {
            sample->Release();
            return E_INVALIDARG;
        }
        std::memcpy(buffer, picture.data(), picture.size());
    }
    sample->SetActualDataLength(bytes);
    // Times are in units of 100 ns. At 25 pictures a second a picture lasts 400,000 of them, so
    // index 3 runs from 1,200,000 to 1,600,000, where index 4 starts.
    REFERENCE_TIME start = index * kFrameDuration;
    REFERENCE_TIME stop = start + kFrameDuration;
    sample->SetTime(&start, &stop);
    sample->SetSyncPoint(TRUE);
    sample->SetDiscontinuity(index == 0);
    hr = m_pin->Deliver(sample);
    sample->Release();
    return hr;
}

CPictureSourcePin::CPictureSourcePin(CPictureSource* filter, HRESULT* phr)
    : CBaseOutputPin(u"Bench picture source pin", filter, &filter->m_lock, phr, u"Out"),
      m_source(filter) {}

HRESULT CPictureSourcePin::CheckMediaType(const CMediaType* pmt) {
    return pmt && *pmt == m_source->m_type ? S_OK : S_FALSE;
}

HRESULT CPictureSourcePin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (iPosition > 0)
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_source->m_type);
}

HRESULT CPictureSourcePin::DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) {
    // DeliverPicture casts in-place samples to CMediaSample and repoints them, so they must come
    // from this pin's own allocator; one proposed by downstream is not considered.
    if (!m_source->m_inPlace)
        return CBaseOutputPin::DecideAllocator(pPin, ppAlloc);
    if (!pPin || !ppAlloc)
        return E_POINTER;
    *ppAlloc = nullptr;
    ALLOCATOR_PROPERTIES props{};
    // The result is not checked: a count, size or alignment left at zero is raised to a usable
    // minimum by DecideBufferSize.
    pPin->GetAllocatorRequirements(&props);
    HRESULT hr = S_OK;
    auto* allocator = new CPictureAllocator(&hr);
    // This reference passes to the caller through ppAlloc on success and is dropped on failure.
    allocator->NonDelegatingAddRef();
    if (SUCCEEDED(hr))
        hr = DecideBufferSize(allocator, &props);
    if (SUCCEEDED(hr))
        hr = pPin->NotifyAllocator(allocator, TRUE);
    if (FAILED(hr)) {
        allocator->NonDelegatingRelease();
        return hr;
    }
    *ppAlloc = allocator;
    return S_OK;
}

HRESULT CPictureSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request{};
    request.cBuffers = std::max<LONG>(2, pProp->cBuffers);
    request.cbBuffer =
        std::max<LONG>(static_cast<LONG>(m_source->m_type.GetSampleSize()), pProp->cbBuffer);
    request.cbAlign = std::max<LONG>(1, pProp->cbAlign);
    request.cbPrefix = pProp->cbPrefix;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    // An allocator may succeed and still grant less than was asked, so the granted count and size
    // are compared with the request.
    return actual.cBuffers >= request.cBuffers && actual.cbBuffer >= request.cbBuffer ? S_OK
                                                                                      : E_FAIL;
}

HRESULT CPictureSourcePin::Active() {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    // Starting earlier would let the thread ask for a buffer before the allocator is committed,
    // and that request would fail.
    m_source->StartThread();
    return S_OK;
}

HRESULT CPictureSourcePin::Inactive() {
    // Decommitting first wakes a thread waiting for a free buffer.
    const HRESULT hr = CBaseOutputPin::Inactive();
    m_source->StopThread();
    return hr;
}

} // namespace encoder_bench
