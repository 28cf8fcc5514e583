// The decoder filter's codec list and the transform hooks it passes to the current codec.
#include "filterbase/dshow_base_video_decoder.h"

#include <new>

// GetPin(0) is called for its side effect: the base transform filter creates its input and output
// pins together on the first request for one, so m_pInput and m_pOutput exist from here on.
CVeltoDShowBaseVideoDecoder::CVeltoDShowBaseVideoDecoder(LPUNKNOWN outer, REFCLSID clsid)
    : CVeltoBaseFilterTml<CTransformFilter>(nullptr, outer, clsid) {
    GetPin(0);
}

// The filter lock that ClearCodecs takes belongs to a base class, so it is still alive while this
// destructor body runs.
CVeltoDShowBaseVideoDecoder::~CVeltoDShowBaseVideoDecoder() {
    ClearCodecs();
}

STDMETHODIMP CVeltoDShowBaseVideoDecoder::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // The cast picks the provider base's own vtable pointer, which differs from the filter's under
    // multiple inheritance. GetInterface adds the reference the caller must release.
    if (IsEqualIID(riid, IID_IVeltoOutputSamplesProvider))
        return GetInterface(static_cast<IVeltoOutputSamplesProvider*>(this), ppv);
    return CVeltoBaseFilterTml<CTransformFilter>::NonDelegatingQueryInterface(riid, ppv);
}

// The list holds raw owning pointers, so a codec may be added just once: ClearCodecs deletes each
// entry. A caller must not delete the codec after E_OUTOFMEMORY either.
HRESULT CVeltoDShowBaseVideoDecoder::AddCodec(CVeltoBaseVideoDecoder* codec) {
    CAutoLock lock(&m_csFilter);
    if (!codec)
        return E_POINTER;
    try {
        m_vCodecs.push_back(codec);
    } catch (const std::bad_alloc&) {
        // Ownership passed with the call: a codec the list cannot hold is not leaked.
        delete codec;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CVeltoDShowBaseVideoDecoder::SelectCodec(const GUID& codecGuid) {
    CAutoLock lock(&m_csFilter);
    // The selection is dropped before the search, so a GUID that no codec has leaves the filter
    // without a current codec instead of keeping the former one.
    m_pCurrentCodec = nullptr;
    for (CVeltoBaseVideoDecoder* codec : m_vCodecs) {
        if (IsEqualGUID(codec->GetCodecGuid(), codecGuid)) {
            m_pCurrentCodec = codec;
            return S_OK;
        }
    }
    return E_FAIL;
}

void CVeltoDShowBaseVideoDecoder::ClearCodecs() {
    CAutoLock lock(&m_csFilter);
    // The current codec is one of the list's own pointers and must go with them; otherwise the
    // hooks would call a deleted object.
    m_pCurrentCodec = nullptr;
    for (CVeltoBaseVideoDecoder* codec : m_vCodecs)
        delete codec;
    m_vCodecs.clear();
}

CVeltoBaseVideoDecoder* CVeltoDShowBaseVideoDecoder::GetCurrentCodec() {
    CAutoLock lock(&m_csFilter);
    return m_pCurrentCodec;
}

// Only the base filter's own Receive would call this, and the override of Receive takes its place.
HRESULT CVeltoDShowBaseVideoDecoder::Transform(IMediaSample*, IMediaSample*) {
    return E_NOTIMPL;
}

// No lock of its own: connection calls it with the filter lock already held, and the input pin
// calls it on the streaming thread, inside the receive lock, for a type that arrives with a
// sample. Taking the filter lock there would deadlock with a Stop, which holds the filter lock
// while it waits for the receive lock.
HRESULT CVeltoDShowBaseVideoDecoder::CheckInputType(const CMediaType* mtIn) {
    if (!m_pCurrentCodec)
        return E_FAIL;
    if (!mtIn)
        return E_POINTER;
    const HRESULT hr = m_pCurrentCodec->CheckInputType(mtIn);
    // Any success code counts as acceptance here and is passed on unchanged, S_FALSE included,
    // whereas CheckTransform goes on only after S_OK.
    if (hr >= 0)
        return hr;
    // The others are asked in the order they were added. With codecs A, B and C and B current, a
    // type that B refuses goes to A and then to C; if C takes it, C stays current for later hooks.
    // This check can therefore change state.
    for (CVeltoBaseVideoDecoder* codec : m_vCodecs) {
        if (codec != m_pCurrentCodec && codec->CheckInputType(mtIn) >= 0) {
            m_pCurrentCodec = codec;
            return S_OK;
        }
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

HRESULT CVeltoDShowBaseVideoDecoder::CheckTransform(const CMediaType* mtIn,
                                                    const CMediaType* mtOut) {
    if (CheckInputType(mtIn) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // The pointer is read after the input check because that check may just have made another
    // codec current.
    return m_pCurrentCodec->CheckTransform(mtIn, mtOut);
}

HRESULT CVeltoDShowBaseVideoDecoder::DecideBufferSize(IMemAllocator* allocator,
                                                      ALLOCATOR_PROPERTIES* request) {
    CAutoLock lock(&m_csFilter);
    if (!m_pCurrentCodec)
        return E_FAIL;
    if (!m_pInput)
        return E_POINTER;
    if (!m_pInput->IsConnected())
        return E_UNEXPECTED;
    const HRESULT hr = m_pCurrentCodec->DecideBufferSize(allocator, request);
    // The codec may adjust the request while it negotiates, so the copy is taken afterwards, and a
    // failed call leaves the previously kept values alone.
    if (SUCCEEDED(hr) && request)
        m_requestedProperties = *request;
    return hr;
}

HRESULT CVeltoDShowBaseVideoDecoder::GetMediaType(int position, CMediaType* type) {
    if (!m_pCurrentCodec)
        return E_FAIL;
    return m_pCurrentCodec->GetMediaType(position, type);
}

HRESULT CVeltoDShowBaseVideoDecoder::SetMediaType(PIN_DIRECTION direction, const CMediaType* type) {
    if (!m_pCurrentCodec)
        return E_FAIL;
    // The codec takes the type first, since its frame duration and timing mode are read below to
    // set up the timing.
    HRESULT hr = m_pCurrentCodec->SetMediaType(direction, type);
    if (FAILED(hr) || direction != PINDIR_INPUT)
        return hr;
    if (!type)
        return E_POINTER;
    HRESULT copied = S_OK;
    // The duration is written into a copy because the caller's type is const and stays as it was
    // negotiated.
    CEMMediaType input(*type, &copied);
    if (FAILED(copied))
        return copied;
    // A type without a video block keeps its own (missing) frame duration.
    input.SetAvgTimePerFrame(m_pCurrentCodec->GetAvgTimePerFrame());
    return m_timing.Init(&input, m_pCurrentCodec->GetTimingMode());
}

HRESULT CVeltoDShowBaseVideoDecoder::StartStreaming() {
    if (!m_pCurrentCodec)
        return E_FAIL;
    // Timing and flags are reset before the codec starts, so nothing from an earlier run carries
    // over into its first sample.
    m_timing.ResetForStreaming();
    m_bDiscontinuityPending = true;
    m_bWaitForSyncPoint = false;
    m_bFirstSample = true;
    return m_pCurrentCodec->StartStreaming();
}

HRESULT CVeltoDShowBaseVideoDecoder::StopStreaming() {
    if (!m_pCurrentCodec)
        return E_FAIL;
    return m_pCurrentCodec->StopStreaming();
}

HRESULT CVeltoDShowBaseVideoDecoder::AlterQuality(Quality) {
    return S_OK;
}

HRESULT CVeltoDShowBaseVideoDecoder::CheckConnect(PIN_DIRECTION, IPin* pin) {
    return pin ? S_OK : E_POINTER;
}

HRESULT CVeltoDShowBaseVideoDecoder::BreakConnect(PIN_DIRECTION direction) {
    if (direction != PINDIR_INPUT || !m_pOutput || !m_pGraph)
        return S_OK;
    IPin* peer = nullptr;
    // ConnectedTo hands back a referenced pin. The graph disconnects one pin per call, hence two
    // calls, and the reference is held until both are done. The output's own BreakConnect then
    // returns at the direction test, so this does not recurse.
    if (m_pOutput->ConnectedTo(&peer) == S_OK && peer) {
        // Without an input the output has nothing to offer: take it out of the graph too.
        m_pGraph->Disconnect(peer);
        m_pGraph->Disconnect(m_pOutput);
    }
    if (peer)
        peer->Release();
    return S_OK;
}

HRESULT CVeltoDShowBaseVideoDecoder::Receive(IMediaSample* sample) {
    // S_FALSE is not an error: it tells the upstream filter to stop sending samples.
    if (m_bEOSDelivered)
        return S_FALSE;
    const HRESULT hr = ProcessSample(sample);
    if (FAILED(hr))
        return OnStreamError(hr);
    return S_OK;
}

HRESULT CVeltoDShowBaseVideoDecoder::EndOfStream() {
    // The codec gets this filter as its sample provider so it can deliver the frames it still
    // holds. That must come before the base call, because no sample may follow end of stream.
    if (m_pCurrentCodec)
        m_pCurrentCodec->EndOfStream(this);
    return CTransformFilter::EndOfStream();
}

HRESULT CVeltoDShowBaseVideoDecoder::BeginFlush() {
    if (!m_pOutput)
        return S_OK;
    if (m_pCurrentCodec)
        m_pCurrentCodec->BeginFlush();
    return m_pOutput->DeliverBeginFlush();
}

HRESULT CVeltoDShowBaseVideoDecoder::EndFlush() {
    if (CVeltoBaseVideoDecoder* codec = GetCurrentCodec()) {
        // The lock covers only the codec's hook and is released before the flush is passed
        // downstream.
        CAutoLock lock(&m_csFilter);
        codec->EndFlush();
    }
    return CTransformFilter::EndFlush();
}

HRESULT CVeltoDShowBaseVideoDecoder::NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop,
                                                double rate) {
    // The first-sample flag and the timing are reset before codec and downstream hear of the
    // segment, so its first sample is not timed against the previous one.
    m_bFirstSample = true;
    m_timing.ResetForSegment();
    if (m_pCurrentCodec)
        m_pCurrentCodec->NewSegment(start, stop, rate);
    return CTransformFilter::NewSegment(start, stop, rate);
}
