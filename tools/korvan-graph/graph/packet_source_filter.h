// CPacketSourceFilter: a push source with one output pin "Out" that delivers the packets of an
// IPacketReader, one sample each with its times and its sync-point and preroll flags, on a
// streaming thread of its own, the way a file splitter's output pin does. The stream starts with
// a new segment and ends with end of stream; a packet that cannot be read ends it too (so that
// the pictures before it come out) and then posts EC_ERRORABORT. Delivery stops when downstream
// refuses a sample; a delivery that fails while the graph is not stopping is reported with
// EC_ERRORABORT, since a plain transform filter may return its error without reporting it and
// the graph would otherwise wait for an end that never comes. A request to end early (EndWhen)
// is asked before every packet: once it answers true, nothing more is read and the stream ends
// there, as at the end of the input. The reader is read once: the filter streams one pass of it.
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/compressed_stream.h"

namespace korvan::host {

// {33C81CF9-EAB3-41C3-A3B6-08A75A3E73BD}
DEFINE_GUID(CLSID_KorvanPacketSource, 0x33c81cf9, 0xeab3, 0x41c3, 0xa3, 0xb6, 0x08, 0xa7, 0x5a,
            0x3e, 0x73, 0xbd);

class CPacketSourcePin;

class CPacketSourceFilter : public CBaseFilter {
public:
    // Packets of more than this many bytes end the stream with an error.
    static constexpr LONG kMaxPacketBytes = 64 << 20;

    // The pin offers types in order; the connection's samples are bufferSize bytes, and a
    // packet larger than them goes in a sample of its own allocator. The reader is read from the
    // streaming thread only.
    CPacketSourceFilter(std::vector<CMediaType> types, std::unique_ptr<IPacketReader> reader,
                        LONG bufferSize);
    ~CPacketSourceFilter() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }

    // The first error that ended the stream early: the reader's (the input could not be read),
    // VFW_E_BUFFER_OVERFLOW for a packet above kMaxPacketBytes, E_OUTOFMEMORY (or the
    // allocator's error) for one that no sample could be made for, or S_OK.
    HRESULT ReadError() const { return m_readError.load(); }
    // Packets handed downstream so far.
    int64_t PacketsDelivered() const { return m_delivered.load(); }
    // The error downstream answered a delivery with while the graph ran (S_OK when none).
    HRESULT DeliverError() const { return m_deliverError.load(); }
    // Asked on the streaming thread before every packet; true ends the stream there. Set before
    // the graph runs.
    void EndWhen(std::function<bool()> request) { m_endRequest = std::move(request); }
    // Whether the stream was ended by that request, before the input's end.
    bool EndedEarly() const { return m_endedEarly.load(); }

private:
    friend class CPacketSourcePin;
    void StartThread();
    // Also decommits the allocator of large packets, so that the thread cannot wait on it.
    void StopThread();
    void Stream();
    // Delivers one packet: S_OK to go on, S_FALSE or an error to stop; *tooLarge when the
    // packet cannot be given a sample.
    HRESULT DeliverPacket(const CompressedPacket& packet, bool first, bool* tooLarge);
    // A sample of at least bytes from the allocator of large packets, which is made, or made
    // anew with room for a little more, when it has none that large. VFW_E_NOT_COMMITTED once the
    // filter is stopping.
    HRESULT GetLargeSample(size_t bytes, IMediaSample** sample);
    void EndStream(HRESULT error);

    CCritSec m_lock;
    CPacketSourcePin* m_pin = nullptr;
    std::vector<CMediaType> m_types;
    std::unique_ptr<IPacketReader> m_reader;
    LONG m_bufferSize;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    // The samples of the packets that the connection's cannot hold. m_stop is set under the
    // lock, so the thread never commits the allocator again once the filter stops.
    std::mutex m_largeLock;
    IMemAllocator* m_largeAllocator = nullptr;
    LONG m_largeBytes = 0;
    std::atomic<HRESULT> m_readError{S_OK};
    std::atomic<HRESULT> m_deliverError{S_OK};
    std::atomic<int64_t> m_delivered{0};
    std::function<bool()> m_endRequest;
    std::atomic<bool> m_endedEarly{false};
};

class CPacketSourcePin : public CBaseOutputPin {
public:
    CPacketSourcePin(CPacketSourceFilter* filter, HRESULT* phr);

    // One of the filter's types.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // Four samples of the filter's buffer size (more or larger when downstream asks).
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Starts streaming once the allocator is committed.
    HRESULT Active() override;
    // Decommits (so a waiting GetDeliveryBuffer returns) and waits for the thread.
    HRESULT Inactive() override;

private:
    CPacketSourceFilter* m_source;
};

} // namespace korvan::host
