// CPictureSource: a push source with one output pin "Out" that delivers a run of uncompressed
// pictures, cycling through a set held in memory, on a streaming thread of its own: each picture
// timed at 25 pictures a second from 0 and marked a sync point; end of stream follows the last.
// A picture either goes in place (a read-only sample of the pin's own CPictureAllocator pointing
// at it, as a source that hands out its own buffers) or is written into a buffer of the
// connection's allocator (as a capture source fills the buffers it is given). Delivery stops when
// downstream refuses a sample or fails (the stream then ends, and a failure also posts
// EC_ERRORABORT).
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>
#include <thread>

#include "bench_pictures.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/output_pin.h"

namespace encoder_bench {

// {5B0E4C61-3A7D-4E2B-9C1F-6D8A2E4B7C01}
DEFINE_GUID(CLSID_KorvanBenchPictureSource, 0x5b0e4c61, 0x3a7d, 0x4e2b, 0x9c, 0x1f, 0x6d, 0x8a,
            0x2e, 0x4b, 0x7c, 0x01);

class CPictureSourcePin;

class CPictureSource : public CBaseFilter {
public:
    // Offers type only; delivers count pictures of pictures (which must outlive the streaming),
    // in place or copied.
    CPictureSource(const CMediaType& type, const PictureSet* pictures, int count, bool inPlace);
    ~CPictureSource() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }

    // Samples downstream answered S_OK.
    int Accepted() const { return m_accepted.load(); }
    // The first delivery error, else S_OK.
    HRESULT DeliveryError() const { return m_error.load(); }
    // CPU seconds the streaming thread spent in its last run, end of stream included (the
    // encoder drains its held pictures on this thread). Read once the filter has stopped.
    double StreamingCpuSeconds() const { return m_streamingCpu.load(); }

private:
    friend class CPictureSourcePin;
    void StartThread();
    void StopThread();
    void Stream();
    void StreamPictures();
    // One picture into a buffer of the allocator, delivered: downstream's answer.
    HRESULT DeliverPicture(int index, const std::vector<uint8_t>& picture);

    CCritSec m_lock;
    CPictureSourcePin* m_pin = nullptr;
    CMediaType m_type;
    const PictureSet* m_pictures;
    int m_count;
    bool m_inPlace;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::atomic<HRESULT> m_error{S_OK};
    std::atomic<double> m_streamingCpu{0};
};

class CPictureSourcePin : public CBaseOutputPin {
public:
    CPictureSourcePin(CPictureSource* filter, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // In place: always the pin's own CPictureAllocator, its samples read-only. Otherwise the
    // base's choice.
    HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** ppAlloc) override;
    // Two buffers of one picture (more or larger when downstream asks).
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Starts streaming once the allocator is committed.
    HRESULT Active() override;
    // Decommits (so a waiting GetDeliveryBuffer returns) and waits for the thread.
    HRESULT Inactive() override;

private:
    CPictureSource* m_source;
};

} // namespace encoder_bench
