/*
 * Runs the filter as a thin shell around m_pCodec: calls from the pins have their pointers checked
 * and then go to the codec. While streaming, Receive enters the base class, which calls Transform,
 * and the codec's result travels back through m_hrTransform. On an encode failure
 * EndStreamWithError sets m_bStreamFailed, which shuts Receive and EndOfStream until
 * StartStreaming or EndFlush clears it. At a normal end EndOfStream drains the codec before the
 * base passes the end on. SetSettingsXml and ApplyProfile work only while the filter is stopped.
 */
#include "encoder/korvan_encoder.h"

#include <new>

#include "encoder/h264_encoder.h"

namespace {

// The one index CreateCodec accepts. It differs from m_codecIndex's initial 255, so the
// constructor's first call is not taken for a repeat.
constexpr ULONG kH264CodecIndex = 0;

} // namespace

CUnknown* CALLBACK CKorvanEncoder::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) CKorvanEncoder(outer, result);
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

CKorvanEncoder::CKorvanEncoder(LPUNKNOWN outer, HRESULT* result)
    : CTransformFilter(nullptr, outer, CLSID_KorvanEncoder), CPersistStream(outer, result) {
    // A failure here leaves a filter without a codec, which is why the hooks test m_pCodec before
    // using it.
    const HRESULT hr = CreateCodec(kH264CodecIndex);
    if (result)
        *result = hr;
}

CKorvanEncoder::~CKorvanEncoder() {
    delete m_pCodec;
}

// Each cast picks the base subobject whose vtable matches the requested interface; a plain this
// would be ambiguous or point at the wrong one.
STDMETHODIMP CKorvanEncoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualIID(riid, IID_IKorvanCodecConfig))
        return GetInterface(static_cast<IKorvanCodecConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_IKorvanAVCEncoderConfig))
        return GetInterface(static_cast<IKorvanAVCEncoderConfig*>(this), ppv);
    if (IsEqualIID(riid, IID_ISpecifyPropertyPages))
        return GetInterface(static_cast<ISpecifyPropertyPages*>(this), ppv);
    if (IsEqualIID(riid, IID_IPersistStream))
        return GetInterface(static_cast<IPersistStream*>(this), ppv);
    return CTransformFilter::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CKorvanEncoder::CreateCodec(ULONG index) {
    if (index == m_codecIndex)
        return S_FALSE;
    if (index != kH264CodecIndex)
        return E_FAIL;
    CBaseVideoCodec* codec = nullptr;
    // The new codec is built before the old one is deleted, so running out of memory leaves
    // m_pCodec and m_codecIndex as they were.
    try {
        codec = new CH264Encoder();
    } catch (const std::bad_alloc&) {
        return E_POINTER;
    }
    delete m_pCodec;
    m_pCodec = codec;
    m_codecIndex = index;
    return S_OK;
}

HRESULT CKorvanEncoder::Transform(IMediaSample* in, IMediaSample* out) {
    // The receive lock is held by the base classes; see the header for why no other is taken.
    if (!in || !out)
        return E_POINTER;
    // Kept in a member because the base's Receive mixes this result with those of fetching and
    // delivering the output sample.
    m_hrTransform = m_pCodec ? m_pCodec->Transform(in, out) : E_FAIL;
    return m_hrTransform;
}

HRESULT CKorvanEncoder::Receive(IMediaSample* sample) {
    if (m_bStreamFailed)
        return S_FALSE;
    // StartStreaming clears only the flag. Without this reset, an error from the previous run
    // would end the new stream whenever the base returns without reaching Transform.
    m_hrTransform = S_OK;
    const HRESULT hr = CTransformFilter::Receive(sample);
    // A failed delivery is downstream's to report; a failed encode is this filter's.
    if (FAILED(m_hrTransform))
        EndStreamWithError(m_hrTransform);
    return hr;
}

void CKorvanEncoder::EndStreamWithError(HRESULT hr) {
    if (m_bStreamFailed)
        return;
    // Set before the notifications, so a repeated call sends neither a second event nor a second
    // end of stream.
    m_bStreamFailed = true;
    NotifyEvent(EC_ERRORABORT, hr, 0);
    // The base class creates its pins on demand, so there may be no output pin yet.
    if (m_pOutput)
        m_pOutput->DeliverEndOfStream();
}

HRESULT CKorvanEncoder::CheckInputType(const CMediaType* mt) {
    if (!mt)
        return E_POINTER;
    return m_pCodec ? m_pCodec->CheckInputType(mt) : E_FAIL;
}

HRESULT CKorvanEncoder::CheckTransform(const CMediaType* in, const CMediaType* out) {
    if (!in || !out)
        return E_POINTER;
    return m_pCodec ? m_pCodec->CheckTransform(in, out) : E_FAIL;
}

HRESULT CKorvanEncoder::DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) {
    CAutoLock lock(&m_csFilter);
    if (!allocator || !request)
        return E_POINTER;
    return m_pCodec ? m_pCodec->DecideBufferSize(allocator, request) : E_FAIL;
}

HRESULT CKorvanEncoder::GetMediaType(int position, CMediaType* mt) {
    CAutoLock lock(&m_csFilter);
    if (!mt)
        return E_POINTER;
    return m_pCodec ? m_pCodec->GetMediaType(position, mt) : E_FAIL;
}

HRESULT CKorvanEncoder::StartStreaming() {
    CAutoLock lock(&m_csFilter);
    // A new run starts clean; otherwise Receive would go on refusing samples after a stop and
    // restart.
    m_bStreamFailed = false;
    return m_pCodec ? m_pCodec->StartStreaming() : E_FAIL;
}

HRESULT CKorvanEncoder::StopStreaming() {
    CAutoLock lock(&m_csFilter);
    return m_pCodec ? m_pCodec->StopStreaming() : E_FAIL;
}

HRESULT CKorvanEncoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* mt) {
    CAutoLock lock(&m_csFilter);
    if (!mt)
        return E_POINTER;
    return m_pCodec ? m_pCodec->SetMediaType(direction, mt) : E_FAIL;
}

HRESULT CKorvanEncoder::CompleteConnect(PIN_DIRECTION direction, IPin*) {
    CAutoLock lock(&m_csFilter);
    // Without a codec this succeeds, unlike the type hooks: there is nothing to set up, and
    // likewise nothing for BreakConnect to take down.
    return m_pCodec ? m_pCodec->CompleteConnect(direction) : S_OK;
}

HRESULT CKorvanEncoder::BreakConnect(PIN_DIRECTION direction) {
    CAutoLock lock(&m_csFilter);
    return m_pCodec ? m_pCodec->BreakConnect(direction) : S_OK;
}

HRESULT CKorvanEncoder::EndOfStream() {
    if (m_bStreamFailed)
        return S_OK;
    // The pictures the engine holds for reordering and look-ahead belong to this stream.
    if (m_pCodec && m_pOutput && m_pOutput->IsConnected()) {
        // Each pass fetches one output buffer, has the codec fill it and delivers it. Any result
        // other than S_OK ends the loop: with three held pictures, three passes deliver and the
        // fourth, finding none, breaks out.
        for (;;) {
            IMediaSample* out = nullptr;
            HRESULT hr = m_pOutput->GetDeliveryBuffer(&out, nullptr, nullptr, 0);
            // Without a buffer the remaining pictures cannot be sent, but downstream still gets
            // its end of stream below.
            if (FAILED(hr) || !out)
                break;
            hr = m_pCodec->DrainPicture(out);
            if (hr == S_OK)
                hr = m_pOutput->Deliver(out);
            // Released on every path, including a failed drain, or the allocator would run short
            // of buffers.
            out->Release();
            if (hr != S_OK) {
                if (FAILED(hr)) {
                    EndStreamWithError(hr);
                    // EndStreamWithError has already delivered the end of stream, so the base must
                    // not send another.
                    return S_OK;
                }
                break;
            }
        }
    }
    return CTransformFilter::EndOfStream();
}

HRESULT CKorvanEncoder::EndFlush() {
    {
        // Taking the receive lock keeps the drop from running in the middle of a Transform. The
        // scope releases it before the flush travels downstream.
        CAutoLock receive(&m_csReceive);
        // The stream after the flush is a new one: an earlier failure does not end it.
        m_bStreamFailed = false;
        m_hrTransform = S_OK;
        if (m_pCodec)
            m_pCodec->DiscardDelayed();
    }
    return CTransformFilter::EndFlush();
}

STDMETHODIMP CKorvanEncoder::SetSettingsXml(LPCWSTR xml) {
    CAutoLock lock(&m_csFilter);
    if (!xml)
        return E_POINTER;
    if (!m_pCodec)
        return E_FAIL;
    // Paused counts as not stopped, so the settings cannot change under an open stream.
    if (!IsStoppedState())
        return E_ACCESSDENIED;
    const HRESULT hr = m_pCodec->SetSettingsXml(xml);
    SetDirty(TRUE);
    return hr;
}

STDMETHODIMP CKorvanEncoder::GetSettingsXml(BSTR* out, LPCWSTR className) {
    CAutoLock lock(&m_csFilter);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!m_pCodec)
        return E_FAIL;
    if (!IsStoppedState())
        return E_ACCESSDENIED;
    return m_pCodec->GetSettingsXml(out, className);
}

STDMETHODIMP CKorvanEncoder::QueryState(DWORD* out, void*, void*, void*, void*) {
    CAutoLock lock(&m_csFilter);
    if (!out)
        return E_POINTER;
    *out = 0;
    if (!m_pCodec)
        return E_FAIL;
    // The answer lies in the return code; *out stays 0 in either case.
    return IsStoppedState() ? S_OK : E_ACCESSDENIED;
}

STDMETHODIMP CKorvanEncoder::ApplyProfile(void* profile, LONG type) {
    CAutoLock lock(&m_csFilter);
    if (!IsStoppedState())
        return E_ACCESSDENIED;
    return m_pCodec ? m_pCodec->ApplyProfile(profile, type) : E_FAIL;
}

STDMETHODIMP CKorvanEncoder::GetProfile(void* profile, LONG type) {
    CAutoLock lock(&m_csFilter);
    // Unlike ApplyProfile this has no stopped test, so a profile can be read while the filter
    // runs.
    if (!profile)
        return E_POINTER;
    return m_pCodec ? m_pCodec->GetProfile(profile, type) : E_FAIL;
}

STDMETHODIMP CKorvanEncoder::Reserved(void*, void*, void*, void*, void*) {
    return E_NOTIMPL;
}

STDMETHODIMP CKorvanEncoder::GetPages(CAUUID* pages) {
    if (!pages)
        return E_POINTER;
    // The count stays 0 until the array exists, so a failed allocation leaves an empty list. The
    // array comes from the COM task allocator because the caller frees it with CoTaskMemFree.
    pages->cElems = 0;
    pages->pElems = static_cast<GUID*>(CoTaskMemAlloc(sizeof(GUID)));
    if (!pages->pElems)
        return E_OUTOFMEMORY;
    pages->cElems = 1;
    pages->pElems[0] = CLSID_KorvanEncoderPropertyPage;
    return S_OK;
}

STDMETHODIMP CKorvanEncoder::GetClassID(CLSID* clsid) {
    if (!clsid)
        return E_POINTER;
    return CTransformFilter::GetClassID(clsid);
}
