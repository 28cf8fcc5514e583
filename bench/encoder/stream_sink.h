// CStreamSink: a renderer with one input pin "In" that takes any type and either keeps every
// sample's bytes as one stream or only counts them. At the end of the stream it posts EC_COMPLETE
// once running (an end of stream that arrives while paused is posted at Run).
//
// Reference counted: create with new, AddRef, Release.
#pragma once

#include <atomic>
#include <vector>

#include "graph/completing_renderer.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/input_pin.h"

namespace encoder_bench {

// {5B0E4C61-3A7D-4E2B-9C1F-6D8A2E4B7C02}
DEFINE_GUID(CLSID_KorvanBenchStreamSink, 0x5b0e4c61, 0x3a7d, 0x4e2b, 0x9c, 0x1f, 0x6d, 0x8a, 0x2e,
            0x4b, 0x7c, 0x02);

class CStreamSinkPin;

class CStreamSink : public korvan::host::CCompletingRenderer {
public:
    // keepStream: append every sample's bytes to Stream(); otherwise only count them.
    explicit CStreamSink(bool keepStream);
    ~CStreamSink() override;

    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 1; }

    // Read once the stream has ended.
    const std::vector<BYTE>& Stream() const { return m_stream; }
    int64_t Samples() const { return m_samples.load(); }
    int64_t Bytes() const { return m_bytes.load(); }

private:
    friend class CStreamSinkPin;
    void OnSample(IMediaSample* sample);
    void OnEndOfStream();

    CStreamSinkPin* m_pin = nullptr;
    bool m_keepStream;
    // Written on the streaming thread only.
    std::vector<BYTE> m_stream;
    std::atomic<int64_t> m_samples{0};
    std::atomic<int64_t> m_bytes{0};
};

class CStreamSinkPin : public CBaseInputPin {
public:
    CStreamSinkPin(CStreamSink* sink, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType*) override { return S_OK; }
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP EndFlush() override;

private:
    CStreamSink* m_sink;
};

} // namespace encoder_bench
