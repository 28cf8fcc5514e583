// CBaseInputPin: an input pin with the IMemInputPin transport: allocator
// negotiation, flushing state, and the checks every Receive starts with
// (stopped, flushing, runtime error, a media type attached to the sample).
#pragma once

#include "platform/dshow/base_pin.h"

class CBaseInputPin : public CBasePin, public IMemInputPin {
public:
    CBaseInputPin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                  LPCWSTR pName);
    ~CBaseInputPin() override;

    DECLARE_IUNKNOWN
    // IMemInputPin besides the pin's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The allocator notified, else a new memory allocator of this pin's.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    // The checks of every sample (CheckStreaming; an attached media type must
    // pass CheckMediaType, else VFW_E_INVALIDMEDIATYPE, end of stream and
    // EC_ERRORABORT), and the sample's properties into m_SampleProps. A
    // derived pin calls this first and handles the sample on S_OK.
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    // Receive for each sample until one does not answer S_OK.
    STDMETHODIMP ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                 LONG* nSamplesProcessed) override;
    STDMETHODIMP ReceiveCanBlock() override;

    // Flushing: Receive answers S_FALSE until EndFlush.
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP EndFlush() override;

    // S_OK when samples may flow: VFW_E_WRONG_STATE when stopped, S_FALSE
    // while flushing, VFW_E_RUNTIME_ERROR after a stream error.
    virtual HRESULT CheckStreaming();
    // Sends a quality message upstream (the sink set, else the peer).
    HRESULT PassNotify(Quality& q);

    HRESULT BreakConnect() override;
    HRESULT Inactive() override;

    // The allocator upstream notified (no reference added), or NULL.
    IMemAllocator* Allocator() const { return m_pAllocator; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    BOOL IsFlushing() const { return m_bFlushing; }
    // Properties of the sample being received.
    AM_SAMPLE2_PROPERTIES* SampleProps() { return &m_SampleProps; }

protected:
    IMemAllocator* m_pAllocator = nullptr; // referenced
    BOOL m_bReadOnly = FALSE;
    BOOL m_bFlushing = FALSE;
    AM_SAMPLE2_PROPERTIES m_SampleProps{};
    // The attached type of a sample without IMediaSample2 (m_SampleProps
    // points here then).
    CMediaType m_SampleType;
};
