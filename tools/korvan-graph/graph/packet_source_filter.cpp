#include "graph/packet_source_filter.h"

#include <algorithm>
#include <cstring>

namespace korvan::host {
namespace {

constexpr LONG kBuffers = 4;

} // namespace

CPacketSourceFilter::CPacketSourceFilter(std::vector<CMediaType> types,
                                         std::unique_ptr<IPacketReader> reader, LONG bufferSize)
    : CBaseFilter(u"Packet source", nullptr, &m_lock, CLSID_KorvanPacketSource),
      m_types(std::move(types)), m_reader(std::move(reader)), m_bufferSize(bufferSize) {
    HRESULT hr = S_OK;
    m_pin = new CPacketSourcePin(this, &hr);
}

CPacketSourceFilter::~CPacketSourceFilter() {
    StopThread();
    if (m_largeAllocator)
        m_largeAllocator->Release();
    delete m_pin;
}

CBasePin* CPacketSourceFilter::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

void CPacketSourceFilter::StartThread() {
    StopThread();
    m_stop = false;
    // Called under the filter lock (the pin's Active); the thread never takes that lock, which
    // Stop holds while it waits for the thread.
    m_thread = std::thread(&CPacketSourceFilter::Stream, this);
}

void CPacketSourceFilter::StopThread() {
    {
        std::lock_guard<std::mutex> lock(m_largeLock);
        m_stop = true;
        if (m_largeAllocator)
            m_largeAllocator->Decommit();
    }
    if (m_thread.joinable())
        m_thread.join();
}

void CPacketSourceFilter::EndStream(HRESULT error) {
    if (FAILED(error))
        m_readError = error;
    // End of stream first: downstream decodes and writes what it holds before hearing of the
    // error.
    m_pin->DeliverEndOfStream();
    if (FAILED(error))
        NotifyEvent(EC_ERRORABORT, error, 0);
}

HRESULT CPacketSourceFilter::GetLargeSample(size_t bytes, IMediaSample** sample) {
    {
        std::lock_guard<std::mutex> lock(m_largeLock);
        if (m_stop)
            return VFW_E_NOT_COMMITTED;
        if (!m_largeAllocator || static_cast<size_t>(m_largeBytes) < bytes) {
            // A new allocator rather than new properties on the old one: downstream may still
            // hold its sample, which keeps the old one alive until it comes back.
            if (m_largeAllocator) {
                m_largeAllocator->Decommit();
                m_largeAllocator->Release();
                m_largeAllocator = nullptr;
                m_largeBytes = 0;
            }
            HRESULT hr = CreateMemoryAllocator(&m_largeAllocator);
            if (FAILED(hr))
                return hr;
            // As many buffers as the connection has, in case downstream holds some back; a
            // quarter more room, so that access units which grow a little do not each need a
            // new allocator.
            ALLOCATOR_PROPERTIES connection{};
            if (!m_pin->Allocator() || FAILED(m_pin->Allocator()->GetProperties(&connection)))
                connection.cBuffers = kBuffers;
            ALLOCATOR_PROPERTIES request = {
                std::max<LONG>(1, connection.cBuffers),
                static_cast<LONG>(std::min<size_t>(kMaxPacketBytes, bytes + bytes / 4)), 1, 0};
            ALLOCATOR_PROPERTIES actual{};
            hr = m_largeAllocator->SetProperties(&request, &actual);
            if (FAILED(hr))
                return hr;
            m_largeBytes = actual.cbBuffer;
        }
        const HRESULT hr = m_largeAllocator->Commit();
        if (FAILED(hr))
            return hr;
    }
    // Outside the lock: this waits while downstream holds every buffer, until one comes back or
    // StopThread decommits the allocator.
    return m_largeAllocator->GetBuffer(sample, nullptr, nullptr, 0);
}

HRESULT CPacketSourceFilter::DeliverPacket(const CompressedPacket& packet, bool first,
                                           bool* tooLarge) {
    if (packet.data.size() > static_cast<size_t>(kMaxPacketBytes)) {
        *tooLarge = true;
        return VFW_E_BUFFER_OVERFLOW;
    }
    IMediaSample* sample = nullptr;
    HRESULT hr = m_pin->GetDeliveryBuffer(&sample, nullptr, nullptr, 0);
    if (FAILED(hr))
        return hr; // decommitted: the graph is stopping
    if (packet.data.size() > static_cast<size_t>(sample->GetSize())) {
        sample->Release();
        sample = nullptr;
        hr = GetLargeSample(packet.data.size(), &sample);
        if (hr == VFW_E_NOT_COMMITTED)
            return hr;
        if (SUCCEEDED(hr) && packet.data.size() > static_cast<size_t>(sample->GetSize()))
            hr = E_OUTOFMEMORY;
        if (FAILED(hr)) {
            if (sample)
                sample->Release();
            *tooLarge = true;
            return hr;
        }
    }
    BYTE* buffer = nullptr;
    sample->GetPointer(&buffer);
    std::memcpy(buffer, packet.data.data(), packet.data.size());
    sample->SetActualDataLength(static_cast<LONG>(packet.data.size()));
    REFERENCE_TIME start = packet.start, stop = packet.stop;
    sample->SetTime(packet.hasTime ? &start : nullptr, packet.hasTime ? &stop : nullptr);
    sample->SetSyncPoint(packet.syncPoint ? TRUE : FALSE);
    sample->SetPreroll(packet.preroll ? TRUE : FALSE);
    sample->SetDiscontinuity(first ? TRUE : FALSE);
    hr = m_pin->Deliver(sample);
    sample->Release();
    if (hr == S_OK)
        ++m_delivered;
    // Refused as out of state, the sample met a graph that is stopping. Any other failure is
    // downstream's, which a plain transform filter returns without reporting it: the graph hears
    // of it here (a filter that reported it has also ended the stream downstream).
    if (FAILED(hr) && hr != VFW_E_WRONG_STATE && !m_stop) {
        m_deliverError = hr;
        NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    return hr;
}

void CPacketSourceFilter::Stream() {
    m_pin->DeliverNewSegment(0, INT64_MAX, 1.0);
    CompressedPacket packet;
    for (bool first = true; !m_stop; first = false) {
        if (m_endRequest && m_endRequest()) {
            m_endedEarly = true;
            m_pin->DeliverEndOfStream();
            return;
        }
        const HRESULT read = m_reader->Next(&packet);
        if (read != S_OK) {
            EndStream(read);
            return;
        }
        bool tooLarge = false;
        const HRESULT hr = DeliverPacket(packet, first, &tooLarge);
        if (tooLarge) {
            EndStream(hr);
            return;
        }
        if (FAILED(hr))
            return; // stopping, or downstream failed and reported it
        if (hr != S_OK) {
            // Downstream takes no more: the stream ends here.
            m_pin->DeliverEndOfStream();
            return;
        }
    }
}

CPacketSourcePin::CPacketSourcePin(CPacketSourceFilter* filter, HRESULT* phr)
    : CBaseOutputPin(u"Packet source pin", filter, &filter->m_lock, phr, u"Out"), m_source(filter) {
}

HRESULT CPacketSourcePin::CheckMediaType(const CMediaType* pmt) {
    for (const CMediaType& type : m_source->m_types)
        if (type == *pmt)
            return S_OK;
    return S_FALSE;
}

HRESULT CPacketSourcePin::GetMediaType(int iPosition, CMediaType* pmt) {
    if (iPosition < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(iPosition) >= m_source->m_types.size())
        return VFW_S_NO_MORE_ITEMS;
    return pmt->Set(m_source->m_types[static_cast<size_t>(iPosition)]);
}

HRESULT CPacketSourcePin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    ALLOCATOR_PROPERTIES request = {std::max(kBuffers, pProp->cBuffers),
                                    std::max(m_source->m_bufferSize, pProp->cbBuffer),
                                    std::max<LONG>(1, pProp->cbAlign), pProp->cbPrefix};
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(&request, &actual);
    if (FAILED(hr))
        return hr;
    return actual.cBuffers < request.cBuffers || actual.cbBuffer < request.cbBuffer ? E_FAIL : S_OK;
}

HRESULT CPacketSourcePin::Active() {
    const HRESULT hr = CBaseOutputPin::Active();
    if (FAILED(hr))
        return hr;
    m_source->StartThread();
    return S_OK;
}

HRESULT CPacketSourcePin::Inactive() {
    const HRESULT hr = CBaseOutputPin::Inactive();
    m_source->StopThread();
    return hr;
}

} // namespace korvan::host
