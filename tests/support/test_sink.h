// CTestSink: a renderer with one input pin "In" that records everything it
// receives, and a scriptable allocator it offers upstream.
//
// It records every sample (bytes, times, media times, flags, an attached
// media type) and every stream event in arrival order, accepts the media
// types it is told to (all by default), follows a media type attached to a
// sample, and posts EC_COMPLETE at end of stream once running. Its allocator
// (CScriptedAllocator) can refuse buffers the way real allocators do, and can
// attach a media type to the next buffer: downstream's request for a format
// change.
//
// Objects are reference counted: create with new, AddRef, and release.
#pragma once

#include "platform/dshow/base_filter.h"
#include "platform/dshow/input_pin.h"
#include "platform/dshow/mem_allocator.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace korvan::testing {

// {6E0C2D4A-1B5E-4C8F-9D7A-3F2B1A0C9E02}
DEFINE_GUID(CLSID_KorvanTestSink, 0x6e0c2d4a, 0x1b5e, 0x4c8f, 0x9d, 0x7a, 0x3f, 0x2b, 0x1a, 0x0c,
            0x9e, 0x02);

struct ReceivedSample {
    std::vector<BYTE> data;
    HRESULT timeResult = S_OK; // GetTime's answer
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    HRESULT mediaTimeResult = S_OK;
    LONGLONG mediaStart = 0;
    LONGLONG mediaStop = 0;
    bool syncPoint = false;
    bool preroll = false;
    bool discontinuity = false;
    std::optional<CMediaType> mediaType;
};

struct SinkEvent {
    enum Kind { kSample, kBeginFlush, kEndFlush, kNewSegment, kEndOfStream };
    Kind kind;
    size_t sample = 0; // index into Samples() for kSample
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    double rate = 0;
};

// The sink's allocator: a memory allocator whose answers can be scripted.
class CScriptedAllocator : public CMemAllocator {
public:
    CScriptedAllocator(HRESULT* phr);

    // The next count GetBuffer calls answer hr.
    void FailGetBuffer(int count, HRESULT hr);
    // Decommits and forgets the properties: GetBuffer answers VFW_E_SIZENOTSET
    // until SetProperties (and Commit) are called again.
    void ForgetProperties();
    // The next buffer handed out carries this media type.
    void AttachTypeToNextBuffer(const CMediaType& type);
    int SetPropertiesCalls();

    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;

private:
    std::mutex m_scriptLock;
    int m_failures = 0;
    HRESULT m_failure = S_OK;
    bool m_sizeUnset = false;
    std::optional<CMediaType> m_nextType;
    int m_setPropertiesCalls = 0;
};

class CTestSinkPin;

class CTestSink : public CBaseFilter {
public:
    CTestSink();
    ~CTestSink() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }
    // Posts an EC_COMPLETE held back while paused.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Pause() override;
    STDMETHODIMP Stop() override;

    // Accepted types: a type is accepted when it matches one of these
    // patterns (GUID_NULL fields match anything). Empty: everything.
    void AcceptTypes(std::vector<CMediaType> patterns);
    // Types the pin proposes during connection.
    void SetPreferredTypes(std::vector<CMediaType> types);
    // Keeps up to count received samples referenced until flush or stop, so
    // an upstream allocator runs dry.
    void HoldSamples(int count);
    // Reported to upstream as the pin's allocator requirements.
    void SetAllocatorRequirements(const ALLOCATOR_PROPERTIES& props);

    CScriptedAllocator* Allocator() { return m_allocator; }
    CTestSinkPin* InputPin() { return m_pin; }

    std::vector<ReceivedSample> Samples();
    std::vector<SinkEvent> Events();
    int EndOfStreamCount();
    void ClearRecords();
    // Waits until count samples arrived / end of stream arrived.
    bool WaitForSamples(size_t count, int ms);
    bool WaitForEndOfStream(int ms);

private:
    friend class CTestSinkPin;
    void Record(const SinkEvent& event, ReceivedSample* sample);
    void ReleaseHeld();

    CCritSec m_lock;
    CTestSinkPin* m_pin;
    CScriptedAllocator* m_allocator; // referenced

    std::mutex m_recordLock;
    std::condition_variable m_recorded;
    std::vector<ReceivedSample> m_samples;
    std::vector<SinkEvent> m_events;
    std::vector<IMediaSample*> m_held;
    int m_holdCount = 0;
    int m_eosCount = 0;
    bool m_completePending = false;
};

class CTestSinkPin : public CBaseInputPin {
public:
    CTestSinkPin(CTestSink* sink, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // Offers the scripted allocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;
    HRESULT Inactive() override;

private:
    CTestSink* m_sink;
    std::vector<CMediaType> m_accepted;
    std::vector<CMediaType> m_preferred;
    std::optional<ALLOCATOR_PROPERTIES> m_requirements;
    friend class CTestSink;
};

} // namespace korvan::testing
