/*
 * Turns the samples arriving on one input pin into writes to a picture sink and reports sink
 * failures to the graph. The pin accepts a media type only if it can be laid out, records that
 * layout on connection, and replaces it when a sample brings a new type. Each sample then goes
 * through OnPicture to the sink. Pin and filter share the layout under m_layoutLock, while
 * m_writeError keeps the first sink error and stops further writes.
 */
#include "decode/picture_writer_filter.h"

namespace korvan::host {

CPictureWriterFilter::CPictureWriterFilter(PictureFormat format, IPictureSink* sink)
    : CCompletingRenderer(u"Picture writer", CLSID_KorvanPictureWriter), m_format(format),
      m_sink(sink) {
    HRESULT hr = S_OK;
    m_pin = new CPictureWriterPin(this, &hr);
}

CPictureWriterFilter::~CPictureWriterFilter() {
    delete m_pin;
}

CBasePin* CPictureWriterFilter::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

PictureLayout CPictureWriterFilter::Layout() {
    std::lock_guard<std::mutex> lock(m_layoutLock);
    return m_layout;
}

HRESULT CPictureWriterFilter::OnPicture(IMediaSample* sample) {
    // After a failed write the sink gets no more pictures, so the first error stays the one that
    // WriteError returns.
    if (FAILED(m_writeError.load()))
        return S_FALSE;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    const LONG length = sample->GetActualDataLength();
    const PictureLayout layout = Layout();
    // The layout is a copy, so no lock is held during the write. A negative length becomes 0,
    // since the cast to size_t would turn it into a huge size.
    const HRESULT hr = m_sink->Write(layout, data, length > 0 ? static_cast<size_t>(length) : 0);
    if (FAILED(hr)) {
        m_writeError = hr;
        NotifyEvent(EC_ERRORABORT, hr, 0);
        return S_FALSE; // no more samples, please
    }
    ++m_pictures;
    return S_OK;
}

void CPictureWriterFilter::OnEndOfStream() {
    const HRESULT hr = m_sink->Finish();
    // The sink is finished even after a failed picture, but its error is then neither stored nor
    // posted, so EC_ERRORABORT goes out once.
    if (FAILED(hr) && SUCCEEDED(m_writeError.load())) {
        m_writeError = hr;
        NotifyEvent(EC_ERRORABORT, hr, 0);
    }
    CompleteWhenRunning();
}

CPictureWriterPin::CPictureWriterPin(CPictureWriterFilter* filter, HRESULT* phr)
    : CBaseInputPin(u"Picture writer pin", filter, &filter->m_lock, phr, u"In"), m_writer(filter) {}

HRESULT CPictureWriterPin::CheckMediaType(const CMediaType* pmt) {
    PictureLayout layout;
    if (!pmt || !IsEqualGUID(pmt->subtype, PictureFormatSubtype(m_writer->m_format)) ||
        !DescribePicture(*pmt, &layout))
        return S_FALSE;
    return S_OK;
}

HRESULT CPictureWriterPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    std::lock_guard<std::mutex> lock(m_writer->m_layoutLock);
    return DescribePicture(*pmt, &m_writer->m_layout) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

STDMETHODIMP CPictureWriterPin::Receive(IMediaSample* pSample) {
    HRESULT hr = CBaseInputPin::Receive(pSample);
    // The base class returns S_FALSE while flushing, so anything but S_OK leaves the sample
    // unwritten.
    if (hr != S_OK)
        return hr;
    // A type that arrives with the sample changes the layout from this picture on.
    if ((m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) && m_SampleProps.pMediaType) {
        PictureLayout layout;
        if (!DescribePicture(*m_SampleProps.pMediaType, &layout))
            return VFW_E_INVALIDMEDIATYPE;
        std::lock_guard<std::mutex> lock(m_writer->m_layoutLock);
        m_writer->m_layout = layout;
    }
    return m_writer->OnPicture(pSample);
}

STDMETHODIMP CPictureWriterPin::EndOfStream() {
    if (m_bFlushing)
        return S_OK;
    m_writer->OnEndOfStream();
    return S_OK;
}

STDMETHODIMP CPictureWriterPin::EndFlush() {
    // Done before the base class ends the flush, because samples are accepted again from then on.
    m_writer->ForgetCompletion();
    return CBaseInputPin::EndFlush();
}

} // namespace korvan::host
