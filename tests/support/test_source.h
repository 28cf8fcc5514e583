// CTestSource: a push source with one output pin "Out" that delivers a
// scripted stream on a streaming thread of its own, through the real
// allocator negotiation, the way a demultiplexer's output pin does.
//
// Script steps run in order once the filter is paused (or run):
//   SourceStep::Sample(...)     one sample: bytes, times, media times, flags,
//                               optionally a media type attached to it;
//   SourceStep::Flush()         BeginFlush + EndFlush downstream;
//   SourceStep::NewSegment(...) a new segment downstream;
//   SourceStep::EndOfStream()   end of stream downstream (the thread then idles);
//   SourceStep::EndOfStream(false) end of stream downstream, and the script goes on (a source
//                               that is sought back after its end);
//   SourceStep::WaitForGo()     the thread waits until Go() (or Stop).
// A delivery that answers S_FALSE is counted and the script goes on; an
// error ends the script (as a real source stops on a failed delivery). With
// SetLoop(true) the script starts over until the filter stops.
//
// Objects are reference counted: create with new, AddRef, and release.
#pragma once

#include "platform/dshow/base_filter.h"
#include "platform/dshow/output_pin.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace korvan::testing {

// {6E0C2D4A-1B5E-4C8F-9D7A-3F2B1A0C9E01}
DEFINE_GUID(CLSID_KorvanTestSource, 0x6e0c2d4a, 0x1b5e, 0x4c8f, 0x9d, 0x7a, 0x3f, 0x2b, 0x1a, 0x0c,
            0x9e, 0x01);

struct SourceStep {
    enum Kind { kSample, kFlush, kNewSegment, kEndOfStream, kWaitForGo };
    Kind kind = kSample;
    std::vector<BYTE> data;
    bool hasTime = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool hasMediaTime = false;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool syncPoint = true;
    bool preroll = false;
    bool discontinuity = false;
    std::optional<CMediaType> mediaType; // attached to the sample
    double rate = 1.0;                   // of a new segment (start/stop above)
    bool last = true;                    // an end of stream that ends the script

    static SourceStep Sample(std::vector<BYTE> bytes, REFERENCE_TIME start, REFERENCE_TIME stop,
                             bool sync = true);
    static SourceStep UntimedSample(std::vector<BYTE> bytes);
    static SourceStep Flush();
    static SourceStep NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate = 1.0);
    static SourceStep EndOfStream(bool last = true);
    static SourceStep WaitForGo();
};

class CTestSourcePin;

class CTestSource : public CBaseFilter {
public:
    // The output pin offers (and accepts only) the given types, in order.
    explicit CTestSource(std::vector<CMediaType> types);
    ~CTestSource() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }

    // While stopped: the script and whether it repeats.
    void SetScript(std::vector<SourceStep> steps);
    void SetLoop(bool loop);
    // The buffers asked of the allocator (default: 2 buffers of the largest
    // sample, at least 4096 bytes, alignment 1).
    void SetAllocatorRequest(const ALLOCATOR_PROPERTIES& request);
    // Releases a WaitForGo step.
    void Go();

    // Waits until the script ran to its end (or ended on an error).
    bool WaitUntilDone(int ms);
    // Samples handed to Deliver, and those answered S_OK.
    int SamplesDelivered();
    int SamplesAccepted();
    // The first error that ended the script (S_OK when none).
    HRESULT LastError();
    CTestSourcePin* OutputPin() { return m_pin; }

private:
    friend class CTestSourcePin;
    void StartThread();
    void StopThread();
    void ThreadMain(std::vector<SourceStep> script, bool loop);
    HRESULT DeliverSample(const SourceStep& step);

    CCritSec m_lock;
    CTestSourcePin* m_pin;
    std::vector<CMediaType> m_types;
    std::vector<SourceStep> m_script;
    bool m_loop = false;
    std::optional<ALLOCATOR_PROPERTIES> m_request;

    std::mutex m_threadLock;
    std::condition_variable m_wake;
    std::thread m_thread;
    bool m_stopThread = false;
    bool m_go = false;
    bool m_done = false;
    int m_delivered = 0;
    int m_accepted = 0;
    HRESULT m_lastError = S_OK;
};

class CTestSourcePin : public CBaseOutputPin {
public:
    CTestSourcePin(CTestSource* filter, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Commits the allocator and starts the streaming thread.
    HRESULT Active() override;
    // Decommits (unblocking a waiting GetBuffer) and joins the thread.
    HRESULT Inactive() override;

    // The properties the allocator granted at the last connection.
    ALLOCATOR_PROPERTIES Granted() const { return m_granted; }

private:
    CTestSource* m_source;
    ALLOCATOR_PROPERTIES m_granted{};
};

} // namespace korvan::testing
