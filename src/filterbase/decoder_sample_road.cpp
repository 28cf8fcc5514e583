// The decoder filter's sample road and its output-samples service: what happens to an input
// sample before the codec decodes it, and how the codec's pictures get their output samples,
// times and flags. Everything here runs on the streaming thread with the receive lock held.
#include "filterbase/dshow_base_video_decoder.h"
#include "filterbase/scoped_handles.h"

namespace {

// The media type a sample carries, or an empty type (and false) when it carries none.
bool TakeSampleType(IMediaSample* sample, CEMMediaType& type, HRESULT* copied) {
    AM_MEDIA_TYPE* attached = nullptr;
    *copied = S_OK;
    if (sample->GetMediaType(&attached) != S_OK || !attached) {
        DeleteMediaType(attached);
        return false;
    }
    *copied = type.Assign(attached);
    DeleteMediaType(attached);
    return true;
}

void ReleaseSample(IMediaSample** sample) {
    if (*sample) {
        (*sample)->Release();
        *sample = nullptr;
    }
}

} // namespace

HRESULT CVeltoDShowBaseVideoDecoder::ProcessSample(IMediaSample* sample) {
    if (!m_pCurrentCodec)
        return E_FAIL;
    if (!sample)
        return E_POINTER;

    // A type that arrives with the sample: the codec restarts in it, and prepares its output
    // again for the output type it has.
    CEMMediaType inputType;
    HRESULT hr = S_OK;
    if (TakeSampleType(sample, inputType, &hr)) {
        if (FAILED(hr))
            return hr;
        hr = StopStreaming();
        if (FAILED(hr))
            return hr;
        hr = m_pInput->SetMediaType(&inputType);
        if (FAILED(hr))
            return hr;
        CEMMediaType outputType(m_pOutput->CurrentMediaType(), &hr);
        if (FAILED(hr))
            return hr;
        hr = m_pOutput->SetMediaType(&outputType);
        if (FAILED(hr))
            return hr;
        hr = StartStreaming();
        if (FAILED(hr))
            return hr;
    }

    // A probe for an output sample, so that a format change downstream asks for, or an
    // allocator recovery, happens before the first sample is decoded.
    if (m_bFirstSample) {
        IMediaSample* probe = nullptr;
        hr = GetDeliveryBuffer(&probe, nullptr, nullptr, AM_GBF_NODDSURFACELOCK, true);
        ReleaseSample(&probe);
        if (FAILED(hr))
            return hr;
    }
    if (!m_bDiscontinuityPending && sample->IsDiscontinuity() == S_OK)
        m_bDiscontinuityPending = true;
    // Input is held back from the first sample after a start or a new segment up to the first
    // one the codec can start at.
    if (m_bFirstSample) {
        m_bWaitForSyncPoint = true;
        m_bFirstSample = false;
    }
    if (m_bWaitForSyncPoint) {
        if (!m_pCurrentCodec->CanStartDecodingAt(sample))
            return S_FALSE; // skipped: not decoded, not timed
        m_bWaitForSyncPoint = false;
    }

    hr = m_timing.OnInputSample(sample);
    if (FAILED(hr))
        return hr;
    hr = m_pCurrentCodec->DecodeSample(sample, this);
    if (hr == VFW_E_WRONG_STATE)
        return S_OK;
    return FAILED(hr) ? hr : S_OK;
}

STDMETHODIMP CVeltoDShowBaseVideoDecoder::GetDeliveryBuffer(IMediaSample** sample,
                                                            REFERENCE_TIME* start,
                                                            REFERENCE_TIME* stop, DWORD flags,
                                                            bool syncPoint) {
    if (!sample)
        return E_POINTER;
    ReleaseSample(sample);
    if (m_State == State_Stopped)
        return E_ACCESSDENIED;
    if (m_bEOSDelivered)
        return S_FALSE;
    if (!m_pOutput)
        return E_POINTER;

    if (m_timing.GetStampedCount() == 0)
        flags |= AM_GBF_PREVFRAMESKIPPED;
    if (!syncPoint)
        flags |= AM_GBF_NOTASYNCPOINT;

    HRESULT hr = m_pOutput->GetDeliveryBuffer(sample, start, stop, flags);
    if (hr == VFW_E_SIZENOTSET) {
        hr = RecoverDownstreamAllocator();
        if (FAILED(hr))
            return hr;
        hr = m_pOutput->GetDeliveryBuffer(sample, start, stop, flags);
        if (hr == VFW_E_NOT_COMMITTED || hr == VFW_E_SIZENOTSET)
            return S_FALSE;
        if (FAILED(hr))
            return hr;
        // The retried sample may carry a format downstream asks for, as any other.
    } else if (FAILED(hr)) {
        return hr == VFW_E_NOT_COMMITTED ? S_FALSE : hr;
    }
    if (!*sample)
        return hr;
    return FollowDownstreamFormat(sample, start, stop, flags);
}

HRESULT CVeltoDShowBaseVideoDecoder::RecoverDownstreamAllocator() {
    CHeldInterface<IPin> peer;
    if (m_pOutput->ConnectedTo(peer.Out()) != S_OK || !peer.Get())
        return VFW_E_SIZENOTSET;
    CHeldInterface<IMemInputPin> input;
    if (FAILED(peer->QueryInterface(IID_IMemInputPin, input.OutVoid())) || !input.Get())
        return VFW_E_SIZENOTSET;
    CHeldInterface<IMemAllocator> allocator;
    if (FAILED(input->GetAllocator(allocator.Out())) || !allocator.Get())
        return VFW_E_SIZENOTSET;
    ALLOCATOR_PROPERTIES current{};
    if (allocator->GetProperties(&current) != S_OK)
        return VFW_E_SIZENOTSET;
    ALLOCATOR_PROPERTIES request = m_requestedProperties;
    ALLOCATOR_PROPERTIES actual{};
    if (FAILED(allocator->SetProperties(&request, &actual)) || FAILED(allocator->Commit()))
        return VFW_E_SIZENOTSET;
    return S_OK;
}

HRESULT CVeltoDShowBaseVideoDecoder::FollowDownstreamFormat(IMediaSample** sample,
                                                            REFERENCE_TIME* start,
                                                            REFERENCE_TIME* stop, DWORD flags) {
    CEMMediaType requested;
    HRESULT hr = S_OK;
    if (!TakeSampleType(*sample, requested, &hr) || FAILED(hr))
        return S_OK;
    const CEMMediaType current(m_pOutput->CurrentMediaType(), &hr);
    if (FAILED(hr) || !requested.IsUsableVideoFormat() || requested.IsEqual(&current))
        return S_OK;

    // Downstream changed the format: the codec's output takes it, and the input sample being
    // processed (or else the next one) neither probes again nor waits for a sync point. Only the
    // output changed, so streaming goes on: the codec keeps what it holds of the input
    // (parameter sets, references, pictures in flight) and the output timing keeps its clock
    // and its queued input times, which the current sample's pictures still need.
    ReleaseSample(sample);
    hr = m_pOutput->SetMediaType(&requested);
    if (FAILED(hr))
        return hr;
    m_bFirstSample = false;

    hr = m_pOutput->GetDeliveryBuffer(sample, start, stop, flags & ~AM_GBF_NOTASYNCPOINT);
    if (hr == VFW_E_NOT_COMMITTED)
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    if (hr != S_OK || !*sample) {
        ReleaseSample(sample);
        return S_FALSE;
    }
    return S_OK;
}

STDMETHODIMP CVeltoDShowBaseVideoDecoder::DeliverSample(IMediaSample* sample) {
    if (!sample || !m_pOutput)
        return E_POINTER;
    if (m_bEOSDelivered)
        return S_FALSE;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    HRESULT hr = m_timing.GetNextOutputTimes(&start, &stop);
    if (FAILED(hr))
        return hr;
    hr = sample->SetTime(&start, &stop);
    if (FAILED(hr))
        return hr;
    // Media times count the pictures stamped since the last reset, from 1.
    LONGLONG mediaStart = m_timing.GetStampedCount();
    LONGLONG mediaStop = mediaStart + 1;
    sample->SetMediaTime(&mediaStart, &mediaStop);
    hr = sample->SetPreroll(FALSE);
    if (FAILED(hr))
        return hr;
    hr = sample->SetSyncPoint(TRUE);
    if (FAILED(hr))
        return hr;
    hr = sample->SetDiscontinuity(m_bDiscontinuityPending ? TRUE : FALSE);
    m_bDiscontinuityPending = false;
    if (FAILED(hr))
        return hr;
    return FAILED(m_pOutput->Deliver(sample)) ? S_FALSE : S_OK;
}

STDMETHODIMP CVeltoDShowBaseVideoDecoder::GetFramesToDrop(LONG* count) {
    if (!count)
        return E_POINTER;
    *count = m_timing.GetDropCount();
    return S_OK;
}

STDMETHODIMP CVeltoDShowBaseVideoDecoder::FrameDropped() {
    m_timing.FrameDropped();
    return S_OK;
}
