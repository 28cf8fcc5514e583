/*
 * Connects the pins of a transform filter to the filter's hooks, combining them with the base
 * pins' own work. Connection calls ask the filter first and go on to the base only if it does not
 * fail, while a new media type is stored by the base before the filter hears of it. Samples and
 * end of stream run under m_csReceive, flushing under m_csFilter. Each pin looks at the other
 * through the filter, so the input has to be connected before the output can be.
 */
#include "platform/dshow/transform_pins.h"

#include "platform/dshow/transform_filter.h"
#include "platform/dshow/wide_copy.h"

// Both pins hand the filter's m_csFilter to their base as the lock, so connection and state
// changes share one lock.
CTransformInputPin::CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                       HRESULT* phr, LPCWSTR pName)
    : CBaseInputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

HRESULT CTransformInputPin::CheckConnect(IPin* pPin) {
    const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_INPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CheckConnect(pPin);
}

HRESULT CTransformInputPin::BreakConnect() {
    // The hook's result is ignored: a disconnection cannot be refused by the filter.
    m_pTransformFilter->BreakConnect(PINDIR_INPUT);
    return CBaseInputPin::BreakConnect();
}

HRESULT CTransformInputPin::CompleteConnect(IPin* pReceivePin) {
    const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_INPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformInputPin::CheckMediaType(const CMediaType* mtIn) {
    const HRESULT hr = m_pTransformFilter->CheckInputType(mtIn);
    // Compared with S_OK rather than tested with FAILED, so S_FALSE from the filter also rejects
    // the type.
    if (hr != S_OK)
        return hr;
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    // With the output already connected, a new input type must also convert to the type in use
    // there. Otherwise the input could change to something the output connection cannot carry.
    if (output && output->IsConnected())
        return m_pTransformFilter->CheckTransform(mtIn, &output->CurrentMediaType());
    return hr;
}

HRESULT CTransformInputPin::SetMediaType(const CMediaType* mt) {
    const HRESULT hr = CBasePin::SetMediaType(mt);
    if (FAILED(hr))
        return hr;
    // The hook runs with the new type already stored, and its failure does not put the old type
    // back.
    return m_pTransformFilter->SetMediaType(PINDIR_INPUT, mt);
}

HRESULT CTransformInputPin::CheckStreaming() {
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    // Without a connected output there is nowhere for samples to go, so upstream gets an error
    // before the base's checks are made.
    if (!output || !output->IsConnected())
        return VFW_E_NOT_CONNECTED;
    return CBaseInputPin::CheckStreaming();
}

STDMETHODIMP CTransformInputPin::QueryId(LPWSTR* Id) {
    // FindPin compares against the same literal, so the two have to change together.
    return AMGetWideString(u"In", Id);
}

STDMETHODIMP CTransformInputPin::Receive(IMediaSample* pSample) {
    // Held for the whole of Transform and the delivery, which keeps samples in sequence and makes
    // Stop wait for the one in progress.
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // Must come first: the filter reads the sample's properties from this pin rather than from the
    // sample. Any result but S_OK is returned as it is and the filter does not see the sample.
    HRESULT hr = CBaseInputPin::Receive(pSample);
    if (hr == S_OK)
        hr = m_pTransformFilter->Receive(pSample);
    return hr;
}

STDMETHODIMP CTransformInputPin::EndOfStream() {
    CAutoLock lock(&m_pTransformFilter->m_csReceive);
    // When the pin is not streaming, the end of stream is not passed on and the check's result is
    // returned.
    HRESULT hr = CheckStreaming();
    if (hr == S_OK)
        hr = m_pTransformFilter->EndOfStream();
    return hr;
}

STDMETHODIMP CTransformInputPin::BeginFlush() {
    // Takes the filter lock and not the receive lock: a streaming thread blocked in a delivery
    // holds m_csReceive, and the flush is what has to free it.
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // This pin starts flushing before downstream does, so new samples are turned away while the
    // downstream filters let go of theirs.
    const HRESULT hr = CBaseInputPin::BeginFlush();
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->BeginFlush();
}

STDMETHODIMP CTransformInputPin::EndFlush() {
    CAutoLock lock(&m_pTransformFilter->m_csFilter);
    CTransformOutputPin* output = m_pTransformFilter->m_pOutput;
    if (!IsConnected() || !output || !output->IsConnected())
        return VFW_E_NOT_CONNECTED;
    // The reverse of BeginFlush: downstream leaves the flush first, so it is ready when this pin
    // takes samples again. If downstream fails, this pin stays in the flush.
    const HRESULT hr = m_pTransformFilter->EndFlush();
    if (FAILED(hr))
        return hr;
    return CBaseInputPin::EndFlush();
}

STDMETHODIMP CTransformInputPin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                            double dRate) {
    CBasePin::NewSegment(tStart, tStop, dRate);
    return m_pTransformFilter->NewSegment(tStart, tStop, dRate);
}

CTransformOutputPin::CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter,
                                         HRESULT* phr, LPCWSTR pName)
    : CBaseOutputPin(pObjectName, pTransformFilter, &pTransformFilter->m_csFilter, phr, pName),
      m_pTransformFilter(pTransformFilter) {}

HRESULT CTransformOutputPin::CheckConnect(IPin* pPin) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    // The output types are derived from the input type, so an output connection has no meaning
    // before the input has one.
    if (!input || !input->IsConnected())
        return E_UNEXPECTED;
    const HRESULT hr = m_pTransformFilter->CheckConnect(PINDIR_OUTPUT, pPin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CheckConnect(pPin);
}

HRESULT CTransformOutputPin::BreakConnect() {
    m_pTransformFilter->BreakConnect(PINDIR_OUTPUT);
    return CBaseOutputPin::BreakConnect();
}

HRESULT CTransformOutputPin::CompleteConnect(IPin* pReceivePin) {
    const HRESULT hr = m_pTransformFilter->CompleteConnect(PINDIR_OUTPUT, pReceivePin);
    if (FAILED(hr))
        return hr;
    return CBaseOutputPin::CompleteConnect(pReceivePin);
}

HRESULT CTransformOutputPin::CheckMediaType(const CMediaType* mtOut) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    if (!input || !input->IsConnected())
        return E_INVALIDARG;
    // The filter's answer is returned unchanged, so S_FALSE reaches the caller as such.
    return m_pTransformFilter->CheckTransform(&input->CurrentMediaType(), mtOut);
}

HRESULT CTransformOutputPin::SetMediaType(const CMediaType* pmt) {
    const HRESULT hr = CBasePin::SetMediaType(pmt);
    if (FAILED(hr))
        return hr;
    return m_pTransformFilter->SetMediaType(PINDIR_OUTPUT, pmt);
}

HRESULT CTransformOutputPin::GetMediaType(int iPosition, CMediaType* pMediaType) {
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    // Reports an empty list rather than an error, so whoever enumerates the types simply stops.
    if (!input || !input->IsConnected())
        return VFW_S_NO_MORE_ITEMS;
    return m_pTransformFilter->GetMediaType(iPosition, pMediaType);
}

HRESULT CTransformOutputPin::DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) {
    return m_pTransformFilter->DecideBufferSize(pAlloc, pProp);
}

STDMETHODIMP CTransformOutputPin::QueryId(LPWSTR* Id) {
    return AMGetWideString(u"Out", Id);
}

STDMETHODIMP CTransformOutputPin::Notify(IBaseFilter*, Quality q) {
    const HRESULT hr = m_pTransformFilter->AlterQuality(q);
    // Any result but S_FALSE, errors included, means the filter has dealt with the message and it
    // goes no further.
    if (hr != S_FALSE)
        return hr;
    CTransformInputPin* input = m_pTransformFilter->m_pInput;
    // Sends the message on from the input pin, towards the filter that supplies the samples.
    return input ? input->PassNotify(q) : VFW_E_NOT_FOUND;
}
