// CBaseAllocator: a pool of CMediaSample objects with the commit/decommit
// life cycle and blocking GetBuffer; CMemAllocator: the pool over one block
// of process memory.
#pragma once

#include "platform/dshow/critical_section.h"
#include "platform/dshow/dshow_interfaces.h"
#include "platform/dshow/media_sample.h"
#include "platform/dshow/unknown.h"

#include <condition_variable>
#include <mutex>
#include <vector>

class CBaseAllocator : public CUnknown, public IMemAllocator {
public:
    CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CBaseAllocator() override;

    DECLARE_IUNKNOWN
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // Records the request; the derived allocator decides what it grants.
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetProperties(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Commit() override;
    STDMETHODIMP Decommit() override;
    // Each sample handed out holds a reference on the allocator until it returns.
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;
    STDMETHODIMP ReleaseBuffer(IMediaSample* pBuffer) override;

    // Samples currently handed out.
    LONG OutstandingSamples();

protected:
    // Creates the samples for the current properties (called by Commit with
    // the pool lock held); VFW_E_SIZENOTSET without properties.
    virtual HRESULT Alloc();
    // Destroys the samples (all are back in the pool; the pool lock is held).
    // A derived allocator also calls it from its own destructor.
    virtual void Free() = 0;

    // Pool state, guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_sampleFree;
    std::vector<CMediaSample*> m_free;
    LONG m_lAllocated = 0; // samples that exist
    LONG m_lWaiting = 0;
    LONG m_lCount = 0;
    LONG m_lSize = 0;
    LONG m_lAlignment = 0;
    LONG m_lPrefix = 0;
    BOOL m_bChanged = FALSE;
    BOOL m_bCommitted = FALSE;
    BOOL m_bDecommitInProgress = FALSE;

private:
    // Frees the samples once decommitted and all returned.
    void FreeIfIdle();
};

// A new memory allocator with one reference, as a pin that owns one needs.
HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator);

class CMemAllocator : public CBaseAllocator {
public:
    CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr);
    ~CMemAllocator() override;

    // Factory-template create function (the platform's CLSID_MemoryAllocator).
    static CUnknown* CreateInstance(LPUNKNOWN pUnk, HRESULT* phr);

    // Grants cBuffers buffers of cbBuffer bytes rounded up so that prefix +
    // buffer is a multiple of cbAlign (a power of two; VFW_E_BADALIGN).
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    BYTE* m_pBuffer = nullptr;
    std::vector<CMediaSample*> m_samples;
};
