/*
 * Implements the receiving end of a connection: it settles which allocator is used, tests each
 * sample before a derived pin handles it, and passes quality messages back upstream. Receive asks
 * CheckStreaming whether data may flow, then fills m_SampleProps from the sample and tries any
 * attached media type. A rejected type sets m_bRunTimeError, which blocks later samples until
 * EndFlush or Inactive clears it. The allocator pointer is shared by GetAllocator,
 * NotifyAllocator, BreakConnect and Inactive, and the pin holds one reference while it is set.
 */
#include "platform/dshow/input_pin.h"

#include "platform/dshow/base_filter.h"
#include "platform/dshow/mem_allocator.h"

#include <new>

CBaseInputPin::CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock,
                             HRESULT* phr, LPCWSTR pName)
    : CBasePin(pObjectName, pFilter, pLock, phr, pName, PINDIR_INPUT) {}

CBaseInputPin::~CBaseInputPin() {
    if (m_pAllocator)
        m_pAllocator->Release();
}

STDMETHODIMP CBaseInputPin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    // The cast selects the IMemInputPin base of this object. Through a void pointer the caller
    // would otherwise get the wrong vtable.
    if (IsEqualGUID(riid, IID_IMemInputPin))
        return GetInterface(static_cast<IMemInputPin*>(this), ppv);
    return CBasePin::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseInputPin::GetAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    *ppAllocator = nullptr;
    CAutoLock lock(m_pLock);
    // The allocator is made on first request and kept, so repeated calls return the same one until
    // NotifyAllocator replaces it.
    if (!m_pAllocator) {
        const HRESULT hr = CreateMemoryAllocator(&m_pAllocator);
        if (FAILED(hr))
            return hr;
    }
    *ppAllocator = m_pAllocator;
    // This reference belongs to the caller; the pin keeps its own.
    m_pAllocator->AddRef();
    return S_OK;
}

STDMETHODIMP CBaseInputPin::NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) {
    if (!pAllocator)
        return E_POINTER;
    CAutoLock lock(m_pLock);
    // Take the new reference before dropping the old one: upstream may notify the very allocator
    // GetAllocator handed out, and releasing first could destroy it.
    pAllocator->AddRef();
    if (m_pAllocator)
        m_pAllocator->Release();
    m_pAllocator = pAllocator;
    m_bReadOnly = bReadOnly;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::GetAllocatorRequirements(ALLOCATOR_PROPERTIES*) {
    return E_NOTIMPL;
}

// The order of the tests decides the answer when several states hold: a stopped pin that is also
// flushing reports VFW_E_WRONG_STATE. S_FALSE is a success code, so callers must compare with S_OK
// and not use SUCCEEDED.
HRESULT CBaseInputPin::CheckStreaming() {
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    if (IsStopped())
        return VFW_E_WRONG_STATE;
    if (m_bFlushing)
        return S_FALSE;
    if (m_bRunTimeError)
        return VFW_E_RUNTIME_ERROR;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::Receive(IMediaSample* pSample) {
    if (!pSample)
        return E_POINTER;
    HRESULT hr = CheckStreaming();
    if (hr != S_OK)
        return hr;

    void* sample2 = nullptr;
    if (SUCCEEDED(pSample->QueryInterface(IID_IMediaSample2, &sample2)) && sample2) {
        auto* s2 = static_cast<IMediaSample2*>(sample2);
        m_SampleProps = AM_SAMPLE2_PROPERTIES{};
        hr = s2->GetProperties(sizeof(m_SampleProps), reinterpret_cast<BYTE*>(&m_SampleProps));
        s2->Release();
        if (FAILED(hr))
            return hr;
    } else {
        // A sample of a foreign allocator without IMediaSample2.
        AM_SAMPLE2_PROPERTIES props{};
        props.cbData = sizeof(props);
        props.dwStreamId = AM_STREAM_MEDIA;
        if (pSample->IsDiscontinuity() == S_OK)
            props.dwSampleFlags |= AM_SAMPLE_DATADISCONTINUITY;
        if (pSample->IsPreroll() == S_OK)
            props.dwSampleFlags |= AM_SAMPLE_PREROLL;
        if (pSample->IsSyncPoint() == S_OK)
            props.dwSampleFlags |= AM_SAMPLE_SPLICEPOINT;
        // GetTime has two kinds of success: S_OK means both times are set, while another success
        // code such as VFW_S_NO_STOP_TIME sets AM_SAMPLE_TIMEVALID without AM_SAMPLE_STOPVALID.
        const HRESULT hrTime = pSample->GetTime(&props.tStart, &props.tStop);
        if (SUCCEEDED(hrTime))
            props.dwSampleFlags |= AM_SAMPLE_TIMEVALID | (hrTime == S_OK ? AM_SAMPLE_STOPVALID : 0);
        AM_MEDIA_TYPE* type = nullptr;
        if (pSample->GetMediaType(&type) == S_OK && type) {
            // A deep copy, because the type returned by the sample is deleted below while
            // m_SampleProps goes on pointing at m_SampleType.
            m_SampleType = *type;
            props.pMediaType = &m_SampleType;
            props.dwSampleFlags |= AM_SAMPLE_TYPECHANGED;
        }
        DeleteMediaType(type);
        pSample->GetPointer(&props.pbBuffer);
        props.lActual = pSample->GetActualDataLength();
        props.cbBuffer = pSample->GetSize();
        m_SampleProps = props;
    }

    if (m_SampleProps.dwSampleFlags & AM_SAMPLE_TYPECHANGED) {
        // Starting from a failure means a sample that flags a type change but carries no type is
        // rejected like an unacceptable one.
        HRESULT check = E_POINTER;
        if (m_SampleProps.pMediaType) {
            const CMediaType attached(*m_SampleProps.pMediaType);
            check = CheckMediaType(&attached);
        }
        if (check != S_OK) {
            // The graph learns why the stream ends before downstream learns
            // that it ends, so the abort is what completes the graph.
            m_pFilter->NotifyEvent(EC_ERRORABORT, VFW_E_TYPE_NOT_ACCEPTED, 0);
            EndOfStream();
            m_bRunTimeError = true;
            return VFW_E_INVALIDMEDIATYPE;
        }
    }
    return S_OK;
}

STDMETHODIMP CBaseInputPin::ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                            LONG* nSamplesProcessed) {
    if (!pSamples || !nSamplesProcessed)
        return E_POINTER;
    *nSamplesProcessed = 0;
    HRESULT hr = S_OK;
    // The count covers accepted samples and leaves out the one that stopped the loop: if the third
    // of five answers S_FALSE, the count is 2 and the result S_FALSE. With nSamples zero the
    // result is S_OK.
    for (LONG i = 0; i < nSamples; ++i) {
        hr = Receive(pSamples[i]);
        if (hr != S_OK)
            break;
        ++*nSamplesProcessed;
    }
    return hr;
}

STDMETHODIMP CBaseInputPin::ReceiveCanBlock() {
    return S_OK;
}

STDMETHODIMP CBaseInputPin::BeginFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseInputPin::EndFlush() {
    CAutoLock lock(m_pLock);
    m_bFlushing = FALSE;
    // A flush ends the failed stream too, so samples sent after it are judged afresh.
    m_bRunTimeError = false;
    return S_OK;
}

// A sink that was set explicitly takes precedence and its answer is final; the connected pin is
// asked when there is none.
HRESULT CBaseInputPin::PassNotify(Quality& q) {
    if (m_pQSink)
        return m_pQSink->Notify(m_pFilter, q);
    if (!m_Connected)
        return VFW_E_NOT_FOUND;
    void* qc = nullptr;
    if (FAILED(m_Connected->QueryInterface(IID_IQualityControl, &qc)) || !qc)
        return VFW_E_NOT_FOUND;
    const HRESULT hr = static_cast<IQualityControl*>(qc)->Notify(m_pFilter, q);
    static_cast<IQualityControl*>(qc)->Release();
    return hr;
}

HRESULT CBaseInputPin::BreakConnect() {
    if (m_pAllocator) {
        // Decommit here: the upstream pin may not, and the buffers would stay.
        const HRESULT hr = m_pAllocator->Decommit();
        // On failure the allocator stays referenced, so a later call can try again.
        if (FAILED(hr))
            return hr;
        m_pAllocator->Release();
        m_pAllocator = nullptr;
    }
    return S_OK;
}

HRESULT CBaseInputPin::Inactive() {
    m_bRunTimeError = false;
    if (!m_pAllocator)
        return VFW_E_NO_ALLOCATOR;
    m_bFlushing = FALSE;
    // Decommitting makes the allocator refuse new buffers, which also wakes an upstream thread
    // waiting in GetBuffer.
    return m_pAllocator->Decommit();
}
