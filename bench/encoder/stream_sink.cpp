/*
 * Gathers or counts the bytes arriving at one input pin and signals completion when the stream
 * ends. The pin passes accepted samples, end of stream and flushes to the filter, which holds the
 * totals, while the completion state sits in the base renderer.
 */
#include "stream_sink.h"

namespace encoder_bench {

CStreamSink::CStreamSink(bool keepStream)
    : CCompletingRenderer(u"Bench stream sink", CLSID_KorvanBenchStreamSink),
      m_keepStream(keepStream) {
    HRESULT hr = S_OK;
    m_pin = new CStreamSinkPin(this, &hr);
    if (m_keepStream)
        m_stream.reserve(4 << 20);
}

CStreamSink::~CStreamSink() {
    delete m_pin;
}

CBasePin* CStreamSink::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

void CStreamSink::OnSample(IMediaSample* sample) {
    BYTE* data = nullptr;
    const LONG length = sample->GetActualDataLength();
    // An empty or unreadable sample changes neither total.
    if (FAILED(sample->GetPointer(&data)) || !data || length <= 0)
        return;
    if (m_keepStream)
        m_stream.insert(m_stream.end(), data, data + length);
    ++m_samples;
    m_bytes += length;
}

void CStreamSink::OnEndOfStream() {
    CompleteWhenRunning();
}

CStreamSinkPin::CStreamSinkPin(CStreamSink* sink, HRESULT* phr)
    : CBaseInputPin(u"Bench stream sink pin", sink, &sink->m_lock, phr, u"In"), m_sink(sink) {}

STDMETHODIMP CStreamSinkPin::Receive(IMediaSample* pSample) {
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    // S_FALSE also goes back upstream as it is, without the sample being counted.
    if (hr != S_OK)
        return hr;
    m_sink->OnSample(pSample);
    return S_OK;
}

STDMETHODIMP CStreamSinkPin::EndOfStream() {
    if (m_bFlushing)
        return S_OK;
    m_sink->OnEndOfStream();
    return S_OK;
}

STDMETHODIMP CStreamSinkPin::EndFlush() {
    // Done while the pin still ignores EndOfStream, so an end belonging to the next stream cannot
    // be forgotten by mistake.
    m_sink->ForgetCompletion();
    return CBaseInputPin::EndFlush();
}

} // namespace encoder_bench
