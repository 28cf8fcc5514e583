// CBaseOutputPin: an output pin that connects to an IMemInputPin, decides
// the allocator (the peer's first, else its own) and delivers samples and
// stream control downstream.
#pragma once

#include "platform/dshow/base_pin.h"

class CBaseOutputPin : public CBasePin {
public:
    CBaseOutputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName);
    ~CBaseOutputPin() override;

    // Decides the allocator once the peer accepted the type.
    HRESULT CompleteConnect(IPin* pReceivePin) override;
    // The peer must be an IMemInputPin.
    HRESULT CheckConnect(IPin* pPin) override;
    // Decommits and drops the allocator and the peer's transport.
    HRESULT BreakConnect() override;
    // Commits the allocator (streaming starts); VFW_E_NO_ALLOCATOR without one.
    HRESULT Active() override;
    HRESULT Inactive() override;

    // The peer's allocator when it accepts our sizes, else our own.
    virtual HRESULT DecideAllocator(IMemInputPin* pPin, IMemAllocator** pAlloc);
    // Our own allocator: a memory allocator.
    virtual HRESULT InitAllocator(IMemAllocator** ppAlloc);
    // Sets the sizes on the allocator (pProp holds the peer's requirements).
    virtual HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) = 0;

    // An empty sample from the decided allocator (may block for a free one).
    virtual HRESULT GetDeliveryBuffer(IMediaSample** ppSample, REFERENCE_TIME* pStartTime,
                                      REFERENCE_TIME* pEndTime, DWORD dwFlags);
    // Hands a filled sample to the peer's Receive.
    virtual HRESULT Deliver(IMediaSample* pSample);
    virtual HRESULT DeliverEndOfStream();
    virtual HRESULT DeliverBeginFlush();
    virtual HRESULT DeliverEndFlush();
    virtual HRESULT DeliverNewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate);

    // Stream control never arrives at an output pin.
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    IMemAllocator* Allocator() const { return m_pAllocator; }
    IMemInputPin* InputPin() const { return m_pInputPin; }

public:
    // Both referenced while connected. Public as filters reach them directly.
    IMemAllocator* m_pAllocator = nullptr;
    IMemInputPin* m_pInputPin = nullptr;
};
