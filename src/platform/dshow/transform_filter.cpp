/*
 * Runs a filter with one input and one output pin: it creates the pins, moves between stopped and
 * paused, and turns each media sample into an output sample. Receive gets a buffer from
 * InitializeOutputSample, lets Transform fill it and delivers it downstream. Pause and Stop take
 * m_csFilter before m_csReceive, and new code has to keep that order. Both pins are created
 * together, so a non-null m_pInput means m_pOutput is set too.
 */
#include "platform/dshow/transform_filter.h"

#include <cstddef>
#include <new>

// The base receives the address of a member that is constructed after it, so the base constructor
// may keep the pointer but must not lock it.
CTransformFilter::CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid)
    : CBaseFilter(pName, pUnk, &m_csFilter, clsid) {}

CTransformFilter::~CTransformFilter() {
    delete m_pInput;
    delete m_pOutput;
}

CBasePin* CTransformFilter::GetPin(int n) {
    if (!m_pInput) {
        CAutoLock lock(&m_csFilter);
        // Tested again under the lock, since another thread may have created the pins while this
        // one waited.
        if (!m_pInput) {
            HRESULT hr = S_OK;
            auto* input = new (std::nothrow)
                CTransformInputPin(u"Transform input pin", this, &hr, u"XForm In");
            if (!input)
                return nullptr;
            if (FAILED(hr)) {
                delete input;
                return nullptr;
            }
            auto* output = new (std::nothrow)
                CTransformOutputPin(u"Transform output pin", this, &hr, u"XForm Out");
            // hr still holds the input pin's success here, so a failure now belongs to the output
            // pin. Both pins are dropped and the members stay null, so the next call tries again.
            if (!output || FAILED(hr)) {
                delete output;
                delete input;
                return nullptr;
            }
            // m_pInput is set last because it is what the tests above look at: once it is
            // non-null, the output must already be there.
            m_pOutput = output;
            m_pInput = input;
        }
    }
    if (n == 0)
        return m_pInput;
    if (n == 1)
        return m_pOutput;
    return nullptr;
}

STDMETHODIMP CTransformFilter::FindPin(LPCWSTR Id, IPin** ppPin) {
    if (!Id || !ppPin)
        return E_POINTER;
    *ppPin = nullptr;
    CBasePin* pin = nullptr;
    if (lstrcmpW(Id, u"In") == 0)
        pin = GetPin(0);
    else if (lstrcmpW(Id, u"Out") == 0)
        pin = GetPin(1);
    // An unknown id and a failed pin creation both end here.
    if (!pin)
        return VFW_E_NOT_FOUND;
    *ppPin = pin;
    pin->AddRef();
    return S_OK;
}

STDMETHODIMP CTransformFilter::Stop() {
    CAutoLock lock(&m_csFilter);
    if (m_State == State_Stopped)
        return S_OK;
    // With either pin unconnected, Pause does not call StartStreaming, so there is no
    // StopStreaming to match it.
    if (!m_pInput || !m_pInput->IsConnected() || !m_pOutput->IsConnected()) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
        return S_OK;
    }
    // Decommit the input first: a streaming thread blocked upstream or in our
    // Receive gets out before the receive lock is taken.
    m_pInput->Inactive();
    // Waits for a Receive in progress to finish, so StopStreaming does not run beside Transform.
    CAutoLock receive(&m_csReceive);
    m_pOutput->Inactive();
    const HRESULT hr = StopStreaming();
    // When StopStreaming fails the state is left as it was, so a later Stop goes through the whole
    // sequence again.
    if (SUCCEEDED(hr)) {
        m_State = State_Stopped;
        m_bEOSDelivered = FALSE;
    }
    return hr;
}

STDMETHODIMP CTransformFilter::Pause() {
    CAutoLock lock(&m_csFilter);
    HRESULT hr = S_OK;
    if (m_State == State_Paused) {
        // Nothing changes.
    } else if (!m_pInput || !m_pInput->IsConnected()) {
        // No input will ever come: tell downstream the stream is over.
        if (m_pOutput && !m_bEOSDelivered) {
            m_pOutput->DeliverEndOfStream();
            m_bEOSDelivered = TRUE;
        }
        m_State = State_Paused;
    } else if (!m_pOutput->IsConnected()) {
        // With nowhere to deliver to, the state changes without StartStreaming or the base's
        // Pause.
        m_State = State_Paused;
    } else {
        // Coming from running, streaming has already started and StartStreaming must not run
        // twice.
        if (m_State == State_Stopped) {
            CAutoLock receive(&m_csReceive);
            hr = StartStreaming();
        }
        // If StartStreaming failed, the base's Pause is skipped and the error goes back to the
        // caller.
        if (SUCCEEDED(hr))
            hr = CBaseFilter::Pause();
    }
    // Reset on every Pause, even a repeated one, so the next dropped sample raises
    // EC_QUALITY_CHANGE again.
    m_bSampleSkipped = FALSE;
    m_bQualityChanged = FALSE;
    return hr;
}

// A filter that overrides neither this nor Receive fails on its first media sample.
HRESULT CTransformFilter::Transform(IMediaSample*, IMediaSample*) {
    return E_UNEXPECTED;
}

HRESULT CTransformFilter::InitializeOutputSample(IMediaSample* pSample,
                                                 IMediaSample** ppOutSample) {
    *ppOutSample = nullptr;
    // The times and flags come from the properties held by the input pin, so pSample has to be the
    // sample that pin received last.
    const AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Tells the allocator side that the sample before this one was dropped.
    DWORD flags = m_bSampleSkipped ? AM_GBF_PREVFRAMESKIPPED : 0;
    if (!(props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT))
        flags |= AM_GBF_NOTASYNCPOINT;
    REFERENCE_TIME start = props->tStart;
    REFERENCE_TIME stop = props->tStop;
    IMediaSample* out = nullptr;
    // A time is passed only when its flag marks it valid; otherwise the pointer is null.
    HRESULT hr = m_pOutput->GetDeliveryBuffer(
        &out, (props->dwSampleFlags & AM_SAMPLE_TIMEVALID) ? &start : nullptr,
        (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr, flags);
    if (FAILED(hr))
        return hr;
    if (!out)
        return E_UNEXPECTED;

    void* out2 = nullptr;
    if (SUCCEEDED(out->QueryInterface(IID_IMediaSample2, &out2)) && out2) {
        auto* sample2 = static_cast<IMediaSample2*>(out2);
        AM_SAMPLE2_PROPERTIES outProps{};
        // Reads just the fields before tStart, so lActual goes back unchanged in the write below.
        hr = sample2->GetProperties(offsetof(AM_SAMPLE2_PROPERTIES, tStart),
                                    reinterpret_cast<BYTE*>(&outProps));
        // Input flags replace the buffer's, except AM_SAMPLE_TYPECHANGED, which is taken from the
        // buffer alone. For example, an input with SPLICEPOINT and TYPECHANGED and a buffer with
        // neither gives SPLICEPOINT only. The write ends before dwStreamId, so the stream id,
        // media type and data pointer are not touched.
        if (SUCCEEDED(hr)) {
            outProps.dwTypeSpecificFlags = props->dwTypeSpecificFlags;
            // A type downstream attached to the buffer stays with it.
            outProps.dwSampleFlags = (outProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) |
                                     (props->dwSampleFlags & ~AM_SAMPLE_TYPECHANGED);
            outProps.tStart = props->tStart;
            outProps.tStop = props->tStop;
            outProps.cbData = offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId);
            hr = sample2->SetProperties(offsetof(AM_SAMPLE2_PROPERTIES, dwStreamId),
                                        reinterpret_cast<const BYTE*>(&outProps));
        }
        if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY)
            m_bSampleSkipped = FALSE;
        // Gives back the reference from QueryInterface; out still holds its own.
        sample2->Release();
    } else {
        if (props->dwSampleFlags & AM_SAMPLE_TIMEVALID)
            out->SetTime(&start, (props->dwSampleFlags & AM_SAMPLE_STOPVALID) ? &stop : nullptr);
        if (props->dwSampleFlags & AM_SAMPLE_SPLICEPOINT)
            out->SetSyncPoint(TRUE);
        if (props->dwSampleFlags & AM_SAMPLE_DATADISCONTINUITY) {
            out->SetDiscontinuity(TRUE);
            m_bSampleSkipped = FALSE;
        }
        if (props->dwSampleFlags & AM_SAMPLE_PREROLL)
            out->SetPreroll(TRUE);
        hr = S_OK;
    }
    LONGLONG mediaStart = 0;
    LONGLONG mediaEnd = 0;
    if (pSample->GetMediaTime(&mediaStart, &mediaEnd) == S_OK)
        out->SetMediaTime(&mediaStart, &mediaEnd);
    // Reached with a failure when the properties could not be read or set; the buffer is released
    // because the caller gets no sample.
    if (FAILED(hr)) {
        out->Release();
        return hr;
    }
    *ppOutSample = out;
    return S_OK;
}

HRESULT CTransformFilter::Receive(IMediaSample* pSample) {
    const AM_SAMPLE2_PROPERTIES* const props = m_pInput->SampleProps();
    // Samples of another stream pass through untouched.
    if (props->dwStreamId != AM_STREAM_MEDIA)
        return m_pOutput->Deliver(pSample);

    IMediaSample* out = nullptr;
    HRESULT hr = InitializeOutputSample(pSample, &out);
    if (FAILED(hr))
        return hr;
    // S_OK delivers, S_FALSE drops, and anything else only releases the buffer and is returned. If
    // Transform answers S_OK, S_FALSE, S_FALSE, S_OK, two samples go out and one event is sent.
    hr = Transform(pSample, out);
    if (hr == S_OK) {
        hr = m_pOutput->Deliver(out);
        m_bSampleSkipped = FALSE;
    } else if (hr == S_FALSE) {
        // The filter dropped the sample: tell the graph once.
        out->Release();
        m_bSampleSkipped = TRUE;
        if (!m_bQualityChanged) {
            NotifyEvent(EC_QUALITY_CHANGE, 0, 0);
            m_bQualityChanged = TRUE;
        }
        // S_OK rather than S_FALSE, because S_FALSE from Receive would tell upstream to stop
        // sending.
        return S_OK;
    }
    out->Release();
    return hr;
}

// Leaves m_bEOSDelivered alone; that flag covers only the end of stream that Pause sends itself.
HRESULT CTransformFilter::EndOfStream() {
    return m_pOutput ? m_pOutput->DeliverEndOfStream() : S_OK;
}

HRESULT CTransformFilter::BeginFlush() {
    return m_pOutput ? m_pOutput->DeliverBeginFlush() : S_OK;
}

HRESULT CTransformFilter::EndFlush() {
    return m_pOutput ? m_pOutput->DeliverEndFlush() : S_OK;
}

HRESULT CTransformFilter::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    return m_pOutput ? m_pOutput->DeliverNewSegment(tStart, tStop, dRate) : S_OK;
}
