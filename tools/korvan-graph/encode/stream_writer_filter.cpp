/*
 * Accepts a compressed video type on its pin, then turns each sample into an AccessUnit and passes
 * it to the sink. Receive and EndOfStream on the pin lead to OnSample and OnEndOfStream on the
 * filter, which share m_writeError: once it holds a failure, nothing more is written and the sink
 * is not finished. Counts and sizes are atomics, so other threads can read them while samples
 * arrive.
 */
#include "encode/stream_writer_filter.h"

#include <algorithm>

namespace korvan::host {
namespace {

// FourCCs of uncompressed pictures, which this writer never takes for a stream.
const DWORD kPictureFourCCs[] = {MakeFourCC('I', '4', '2', '0'), MakeFourCC('I', 'Y', 'U', 'V'),
                                 MakeFourCC('Y', 'V', '1', '2'), MakeFourCC('Y', 'U', 'Y', '2'),
                                 MakeFourCC('Y', 'U', 'Y', 'V'), MakeFourCC('U', 'Y', 'V', 'Y'),
                                 MakeFourCC('N', 'V', '1', '2')};

const VIDEOINFOHEADER* StreamHeader(const AM_MEDIA_TYPE& type) {
    if (!IsEqualGUID(type.majortype, MEDIATYPE_Video))
        return nullptr;
    const auto* vih = FormatAs<VIDEOINFOHEADER>(type, FORMAT_VideoInfo);
    if (!vih)
        return nullptr;
    // The FourCC has to be compressed and also agree with the subtype, so a type whose two fields
    // contradict each other is refused.
    const DWORD fourcc = vih->bmiHeader.biCompression;
    if (fourcc == BI_RGB || fourcc == BI_BITFIELDS ||
        std::find(std::begin(kPictureFourCCs), std::end(kPictureFourCCs), fourcc) !=
            std::end(kPictureFourCCs) ||
        !IsEqualGUID(type.subtype, FourCCSubtype(fourcc)))
        return nullptr;
    return vih;
}

} // namespace

CStreamWriterFilter::CStreamWriterFilter(IAccessUnitSink* sink)
    : CCompletingRenderer(u"Stream writer", CLSID_KorvanStreamWriter), m_sink(sink) {
    HRESULT hr = S_OK;
    m_pin = new CStreamWriterPin(this, &hr);
}

CStreamWriterFilter::~CStreamWriterFilter() {
    delete m_pin;
}

CBasePin* CStreamWriterFilter::GetPin(int n) {
    return n == 0 ? m_pin : nullptr;
}

StreamWriterCounts CStreamWriterFilter::Counts() const {
    StreamWriterCounts counts;
    counts.units = m_units.load();
    counts.emptyUnits = m_emptyUnits.load();
    counts.syncPoints = m_syncPoints.load();
    counts.bytes = m_bytes.load();
    return counts;
}

void CStreamWriterFilter::Abort(HRESULT hr) {
    HRESULT none = S_OK;
    // The exchange succeeds only while the value is still S_OK, so the first error is kept and
    // just one EC_ERRORABORT is posted.
    if (m_writeError.compare_exchange_strong(none, hr))
        NotifyEvent(EC_ERRORABORT, hr, 0);
}

HRESULT CStreamWriterFilter::OnSample(IMediaSample* sample) {
    if (FAILED(m_writeError.load()))
        return S_FALSE;
    const LONG length = sample->GetActualDataLength();
    if (length <= 0) {
        ++m_emptyUnits;
        return S_OK;
    }
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_POINTER;
    AccessUnit unit;
    unit.data = data;
    unit.size = static_cast<size_t>(length);
    REFERENCE_TIME start = 0, stop = 0;
    // GetTime also succeeds for a sample with a start but no stop time, which is enough here as
    // only start is passed on.
    unit.hasTime = SUCCEEDED(sample->GetTime(&start, &stop));
    unit.start = start;
    // IsSyncPoint answers no with S_FALSE, a success code, so SUCCEEDED would mark every sample as
    // a sync point.
    unit.syncPoint = sample->IsSyncPoint() == S_OK;
    const HRESULT hr = m_sink->Write(unit);
    if (FAILED(hr)) {
        Abort(hr);
        return S_FALSE; // no more samples, please
    }
    // Counted only after the sink took the unit, so a failed write appears in none of the totals.
    ++m_units;
    m_bytes += length;
    if (unit.syncPoint)
        ++m_syncPoints;
    return S_OK;
}

void CStreamWriterFilter::OnEndOfStream() {
    if (SUCCEEDED(m_writeError.load())) {
        const HRESULT hr = m_sink->Finish();
        if (FAILED(hr))
            Abort(hr);
    }
    // Reached after a write error too, so completion does not depend on the sink.
    CompleteWhenRunning();
}

CStreamWriterPin::CStreamWriterPin(CStreamWriterFilter* filter, HRESULT* phr)
    : CBaseInputPin(u"Stream writer pin", filter, &filter->m_lock, phr, u"In"), m_writer(filter) {}

HRESULT CStreamWriterPin::CheckMediaType(const CMediaType* pmt) {
    return pmt && StreamHeader(*pmt) ? S_OK : S_FALSE;
}

HRESULT CStreamWriterPin::SetMediaType(const CMediaType* pmt) {
    HRESULT hr = CBaseInputPin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    const VIDEOINFOHEADER* vih = StreamHeader(*pmt);
    if (!vih)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The height is stored without its sign: a biHeight of -480 becomes 480.
    m_writer->m_width = vih->bmiHeader.biWidth;
    m_writer->m_height =
        vih->bmiHeader.biHeight < 0 ? -vih->bmiHeader.biHeight : vih->bmiHeader.biHeight;
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::Receive(IMediaSample* pSample) {
    // Anything but S_OK, including the S_FALSE of a flushing pin, goes back to the caller before
    // the sink sees the sample.
    const HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr != S_OK)
        return hr;
    return m_writer->OnSample(pSample);
}

STDMETHODIMP CStreamWriterPin::EndOfStream() {
    // An end of stream during a flush belongs to data being thrown away, so it must not finish the
    // sink.
    if (m_bFlushing)
        return S_OK;
    m_writer->OnEndOfStream();
    return S_OK;
}

STDMETHODIMP CStreamWriterPin::EndFlush() {
    // Completion is forgotten before the base class ends the flush, so the stream that follows can
    // complete anew.
    m_writer->ForgetCompletion();
    return CBaseInputPin::EndFlush();
}

} // namespace korvan::host
