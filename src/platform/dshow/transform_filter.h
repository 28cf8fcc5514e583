// CTransformFilter: one input, one output, one output sample per input
// sample. It owns the state machine and the two locks: m_csFilter (state,
// connection, flushing) and m_csReceive (the streaming thread: Receive, end
// of stream, StartStreaming/StopStreaming). A filter fills the hooks.
#pragma once

#include "platform/dshow/base_filter.h"
#include "platform/dshow/transform_pins.h"

class CTransformFilter : public CBaseFilter {
public:
    CTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, REFCLSID clsid);
    ~CTransformFilter() override;

    // Pin 0 "XForm In", pin 1 "XForm Out" (made at the first call), else NULL.
    CBasePin* GetPin(int n) override;
    int GetPinCount() override { return 2; }
    // By the pins' ids, "In" and "Out" (what their QueryId answers).
    STDMETHODIMP FindPin(LPCWSTR Id, IPin** ppPin) override;

    // Under m_csFilter: decommits so a blocked delivery returns, then under
    // m_csReceive the output goes inactive and StopStreaming runs.
    STDMETHODIMP Stop() override;
    // Under m_csFilter: StartStreaming (under m_csReceive) when leaving
    // stopped. With the input unconnected, end of stream goes downstream once.
    STDMETHODIMP Pause() override;

    // Hooks of the sample path.
    // One input sample into one output sample: S_OK delivers it, S_FALSE
    // drops it (EC_QUALITY_CHANGE once), an error is returned upstream.
    virtual HRESULT Transform(IMediaSample* pIn, IMediaSample* pOut);
    // S_OK accepts the input type.
    virtual HRESULT CheckInputType(const CMediaType* mtIn) = 0;
    // S_OK accepts the output type for the input type.
    virtual HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) = 0;
    // Sizes the output allocator (SetProperties on pAllocator).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAllocator, ALLOCATOR_PROPERTIES* pprop) = 0;
    // Offered output type iPosition; VFW_S_NO_MORE_ITEMS past the end.
    virtual HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) = 0;

    // Streaming starts (leaving stopped) and stops, under m_csReceive.
    virtual HRESULT StartStreaming() { return S_OK; }
    virtual HRESULT StopStreaming() { return S_OK; }
    // S_FALSE passes the message upstream.
    virtual HRESULT AlterQuality(Quality) { return S_FALSE; }
    // A pin's connection type was set.
    virtual HRESULT SetMediaType(PIN_DIRECTION, const CMediaType*) { return S_OK; }
    virtual HRESULT CheckConnect(PIN_DIRECTION, IPin*) { return S_OK; }
    virtual HRESULT BreakConnect(PIN_DIRECTION) { return S_OK; }
    virtual HRESULT CompleteConnect(PIN_DIRECTION, IPin*) { return S_OK; }

    // Called by the input pin with m_csReceive held, after its checks.
    virtual HRESULT Receive(IMediaSample* pSample);
    // End of stream downstream.
    virtual HRESULT EndOfStream();
    // Flushing downstream (the input pin holds m_csFilter).
    virtual HRESULT BeginFlush();
    virtual HRESULT EndFlush();
    virtual HRESULT NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

protected:
    friend class CTransformInputPin;
    friend class CTransformOutputPin;

    // An output sample with the input's times and flags (and any media type
    // downstream attached to it).
    virtual HRESULT InitializeOutputSample(IMediaSample* pSample, IMediaSample** ppOutSample);

    BOOL m_bEOSDelivered = FALSE;
    BOOL m_bSampleSkipped = FALSE;
    BOOL m_bQualityChanged = FALSE;
    CCritSec m_csFilter;
    CCritSec m_csReceive;
    CTransformInputPin* m_pInput = nullptr;
    CTransformOutputPin* m_pOutput = nullptr;
};
