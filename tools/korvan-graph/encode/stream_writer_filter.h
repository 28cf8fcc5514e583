// CStreamWriterFilter: a renderer with one input pin "In" that takes compressed video (a
// VIDEOINFOHEADER whose FourCC subtype matches its biCompression, as the encoder offers it) and
// hands every sample to an IAccessUnitSink on the streaming thread, with its time and sync-point
// flag. Samples of no bytes (a first pass delivers one per picture) are counted, not written. At
// the end of the stream it finishes the sink and, once running, posts EC_COMPLETE; a unit that
// cannot be written posts EC_ERRORABORT and refuses further samples.
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>

#include "encode/access_unit_sink.h"
#include "graph/completing_renderer.h"

namespace korvan::host {

// {5B0F7C64-3A1E-4D8B-9E2F-6C41D0A7B913}
DEFINE_GUID(CLSID_KorvanStreamWriter, 0x5b0f7c64, 0x3a1e, 0x4d8b, 0x9e, 0x2f, 0x6c, 0x41, 0xd0,
            0xa7, 0xb9, 0x13);

class CStreamWriterPin;

// What arrived so far (any thread).
struct StreamWriterCounts {
    int64_t units = 0;      // written
    int64_t emptyUnits = 0; // samples of no bytes
    int64_t syncPoints = 0; // of the units written
    int64_t bytes = 0;
};

class CStreamWriterFilter : public CCompletingRenderer {
public:
    // sink must outlive the filter's streaming.
    explicit CStreamWriterFilter(IAccessUnitSink* sink);
    ~CStreamWriterFilter() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }
    StreamWriterCounts Counts() const;
    // The sink's first error (S_OK when none).
    HRESULT WriteError() const { return m_writeError.load(); }
    // The picture size of the connection (0 before one).
    LONG Width() const { return m_width.load(); }
    LONG Height() const { return m_height.load(); }

private:
    friend class CStreamWriterPin;
    HRESULT OnSample(IMediaSample* sample);
    void OnEndOfStream();
    void Abort(HRESULT hr);

    CStreamWriterPin* m_pin = nullptr;
    IAccessUnitSink* m_sink;
    std::atomic<int64_t> m_units{0};
    std::atomic<int64_t> m_emptyUnits{0};
    std::atomic<int64_t> m_syncPoints{0};
    std::atomic<int64_t> m_bytes{0};
    std::atomic<LONG> m_width{0};
    std::atomic<LONG> m_height{0};
    std::atomic<HRESULT> m_writeError{S_OK};
};

class CStreamWriterPin : public CBaseInputPin {
public:
    CStreamWriterPin(CStreamWriterFilter* filter, HRESULT* phr);

    // MEDIATYPE_Video, FORMAT_VideoInfo, a subtype of the FourCC in biCompression that is no
    // uncompressed picture format.
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;

private:
    CStreamWriterFilter* m_writer;
};

} // namespace korvan::host
