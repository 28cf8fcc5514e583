// CPacketSourceFilter: a push source with one output pin "Out" that delivers the packets of an
// IPacketReader, one sample each with its times and sync-point flag, on a streaming thread of
// its own, the way a file splitter's output pin does. The stream starts with a new segment and
// ends with end of stream; a packet that cannot be read ends it with EC_ERRORABORT. Delivery
// stops when downstream refuses a sample; a delivery that fails while the graph is not stopping
// is reported with EC_ERRORABORT, since a plain transform filter returns its error without
// reporting it and the graph would otherwise wait for an end that never comes. The reader is read
// once: the filter streams one pass of it.
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "compressed_stream.h"

namespace korvan::host {

// {33C81CF9-EAB3-41C3-A3B6-08A75A3E73BD}
DEFINE_GUID(CLSID_KorvanPacketSource, 0x33c81cf9, 0xeab3, 0x41c3, 0xa3, 0xb6, 0x08, 0xa7, 0x5a,
            0x3e, 0x73, 0xbd);

class CPacketSourcePin;

class CPacketSourceFilter : public CBaseFilter {
public:
    // The pin offers types in order; samples are bufferSize bytes (a larger packet ends the
    // stream with an error). The reader is read from the streaming thread only.
    CPacketSourceFilter(std::vector<CMediaType> types, std::unique_ptr<IPacketReader> reader,
                        LONG bufferSize);
    ~CPacketSourceFilter() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }

    // The first error that ended the stream early: the reader's (the input could not be read),
    // E_OUTOFMEMORY for a packet larger than the samples, or S_OK.
    HRESULT ReadError() const { return m_readError.load(); }
    // Packets handed downstream so far.
    int64_t PacketsDelivered() const { return m_delivered.load(); }
    // The error downstream answered a delivery with while the graph ran (S_OK when none).
    HRESULT DeliverError() const { return m_deliverError.load(); }

private:
    friend class CPacketSourcePin;
    void StartThread();
    void StopThread();
    void Stream();
    // Delivers one packet: S_OK to go on, S_FALSE or an error to stop; *tooLarge when the
    // packet does not fit a sample.
    HRESULT DeliverPacket(const CompressedPacket& packet, bool first, bool* tooLarge);
    void EndStream(HRESULT error);

    CCritSec m_lock;
    CPacketSourcePin* m_pin = nullptr;
    std::vector<CMediaType> m_types;
    std::unique_ptr<IPacketReader> m_reader;
    LONG m_bufferSize;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<HRESULT> m_readError{S_OK};
    std::atomic<HRESULT> m_deliverError{S_OK};
    std::atomic<int64_t> m_delivered{0};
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
