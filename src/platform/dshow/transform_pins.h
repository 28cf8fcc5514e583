// The two pins of CTransformFilter: each passes its connection and stream
// hooks to the filter, so a transform filter only fills the filter's hooks.
#pragma once

#include "platform/dshow/input_pin.h"
#include "platform/dshow/output_pin.h"

class CTransformFilter;

class CTransformInputPin : public CBaseInputPin {
public:
    CTransformInputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                       LPCWSTR pName);

    // The filter's CheckConnect(PINDIR_INPUT) before the base's checks.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // CheckInputType, and CheckTransform against a connected output.
    HRESULT CheckMediaType(const CMediaType* mtIn) override;
    // Stores the type, then the filter's SetMediaType(PINDIR_INPUT).
    HRESULT SetMediaType(const CMediaType* mt) override;
    // Also VFW_E_NOT_CONNECTED while the output is unconnected.
    HRESULT CheckStreaming() override;

    // "In", the id CTransformFilter::FindPin knows, not the pin's name.
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    // Under the receive lock: the base checks, then the filter's Receive.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Under the receive lock: the filter's EndOfStream while streaming.
    STDMETHODIMP EndOfStream() override;
    // Under the filter lock: flushing state here, the filter's hooks downstream.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;
    // Records the segment, then the filter's NewSegment (no lock).
    STDMETHODIMP NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};

class CTransformOutputPin : public CBaseOutputPin {
public:
    CTransformOutputPin(LPCTSTR pObjectName, CTransformFilter* pTransformFilter, HRESULT* phr,
                        LPCWSTR pName);

    // E_UNEXPECTED until the input is connected.
    HRESULT CheckConnect(IPin* pPin) override;
    HRESULT BreakConnect() override;
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The filter's CheckTransform against the input's type.
    HRESULT CheckMediaType(const CMediaType* mtOut) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    // The filter's GetMediaType once the input is connected.
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;

    // "Out", the id CTransformFilter::FindPin knows, not the pin's name.
    STDMETHODIMP QueryId(LPWSTR* Id) override;

    // Quality messages from downstream: the filter's AlterQuality, else upstream.
    STDMETHODIMP Notify(IBaseFilter* pSender, Quality q) override;

    CMediaType& CurrentMediaType() { return m_mt; }

protected:
    CTransformFilter* m_pTransformFilter;
};
