/*
 * Lends out a fixed set of reusable samples and blocks callers while none is free. SetProperties
 * has to precede Commit, which builds the pool through the virtual Alloc; GetBuffer then takes
 * samples from m_free and ReleaseBuffer puts them back. Decommit stops new handouts at once, but
 * the memory goes only when the last sample is home, which shows when m_lAllocated equals the size
 * of m_free. One mutex guards all of this state.
 */
#include "platform/dshow/mem_allocator.h"

#include <cstdint>
#include <cstdlib>
#include <new>

CBaseAllocator::CBaseAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT*) : CUnknown(pName, pUnk) {}

CBaseAllocator::~CBaseAllocator() = default;

STDMETHODIMP CBaseAllocator::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    if (IsEqualGUID(riid, IID_IMemAllocator))
        return GetInterface(static_cast<IMemAllocator*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP CBaseAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                           ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCommitted)
        return VFW_E_ALREADY_COMMITTED;
    // Samples still out were made for the old sizes, so the sizes may change only while every
    // existing sample is in m_free. A pool that was never built passes as 0 == 0.
    if (m_lAllocated != static_cast<LONG>(m_free.size()))
        return VFW_E_BUFFERS_OUTSTANDING;
    *pActual = *pRequest;
    m_lCount = pRequest->cBuffers;
    m_lSize = pRequest->cbBuffer;
    m_lAlignment = pRequest->cbAlign;
    m_lPrefix = pRequest->cbPrefix;
    m_bChanged = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::GetProperties(ALLOCATOR_PROPERTIES* pProps) {
    if (!pProps)
        return E_POINTER;
    std::lock_guard<std::mutex> lock(m_mutex);
    pProps->cBuffers = m_lCount;
    pProps->cbBuffer = m_lSize;
    pProps->cbAlign = m_lAlignment;
    pProps->cbPrefix = m_lPrefix;
    return S_OK;
}

HRESULT CBaseAllocator::Alloc() {
    if (m_lCount <= 0 || m_lSize <= 0 || m_lAlignment <= 0)
        return VFW_E_SIZENOTSET;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Commit() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bCommitted)
        return S_OK;
    // The old pool still fits the properties, as SetProperties refuses changes while samples are
    // out.
    if (m_bDecommitInProgress) {
        // Samples are still out: keep the pool and take the commit back.
        m_bDecommitInProgress = FALSE;
        m_bCommitted = TRUE;
        return S_OK;
    }
    const HRESULT hr = Alloc();
    if (FAILED(hr))
        return hr;
    m_bCommitted = TRUE;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::Decommit() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_bCommitted)
            return S_OK;
        m_bCommitted = FALSE;
        m_bDecommitInProgress = TRUE;
        FreeIfIdle();
    }
    // Waiters wake and see VFW_E_NOT_COMMITTED.
    m_sampleFree.notify_all();
    return S_OK;
}

// The caller holds m_mutex. Decommit calls this for a pool that is already idle, ReleaseBuffer for
// the sample that completes it: with 3 allocated and 2 free nothing happens, and the third return
// frees the pool.
void CBaseAllocator::FreeIfIdle() {
    if (m_bDecommitInProgress && m_lAllocated == static_cast<LONG>(m_free.size())) {
        Free();
        m_bDecommitInProgress = FALSE;
    }
}

STDMETHODIMP CBaseAllocator::GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME*, REFERENCE_TIME*,
                                       DWORD dwFlags) {
    if (!ppBuffer)
        return E_POINTER;
    *ppBuffer = nullptr;
    CMediaSample* sample = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // The wait gives up the lock, so both conditions are tested again after each wake-up: the
        // pool may be decommitted by then, or another thread may have taken the sample first.
        for (;;) {
            if (!m_bCommitted)
                return VFW_E_NOT_COMMITTED;
            if (!m_free.empty())
                break;
            if (dwFlags & AM_GBF_NOWAIT)
                return VFW_E_TIMEOUT;
            ++m_lWaiting;
            m_sampleFree.wait(lock);
            --m_lWaiting;
        }
        sample = m_free.back();
        m_free.pop_back();
        // A recycled sample starts over with one reference, the caller's, and its whole buffer as
        // data length.
        sample->m_cRef = 1;
        sample->m_lActual = sample->m_cbBuffer;
    }
    // Released when the sample comes back (ReleaseBuffer).
    NonDelegatingAddRef();
    *ppBuffer = sample;
    return S_OK;
}

STDMETHODIMP CBaseAllocator::ReleaseBuffer(IMediaSample* pBuffer) {
    if (!pBuffer)
        return E_POINTER;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The cast is unchecked: pBuffer must be a sample of this pool, returned once per
        // GetBuffer, or m_free would hold a foreign or duplicate entry.
        m_free.push_back(static_cast<CMediaSample*>(pBuffer));
        FreeIfIdle();
    }
    m_sampleFree.notify_one();
    // Comes last and outside the lock: it may drop the final reference, and the destructor locks
    // m_mutex itself.
    NonDelegatingRelease();
    return S_OK;
}

LONG CBaseAllocator::OutstandingSamples() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_lAllocated - static_cast<LONG>(m_free.size());
}

CMemAllocator::CMemAllocator(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr)
    : CBaseAllocator(pName, pUnk, phr) {}

CMemAllocator::~CMemAllocator() {
    // No sample can be out: each holds a reference on this allocator.
    std::lock_guard<std::mutex> lock(m_mutex);
    // Done here because ~CBaseAllocator runs when this override of Free is already out of reach.
    Free();
}

CUnknown* CMemAllocator::CreateInstance(LPUNKNOWN pUnk, HRESULT* phr) {
    CUnknown* obj = new (std::nothrow) CMemAllocator(u"CMemAllocator", pUnk, phr);
    if (!obj && phr)
        *phr = E_OUTOFMEMORY;
    return obj;
}

HRESULT CreateMemoryAllocator(IMemAllocator** ppAllocator) {
    if (!ppAllocator)
        return E_POINTER;
    HRESULT hr = S_OK;
    auto* allocator = new (std::nothrow) CMemAllocator(u"CMemAllocator", nullptr, &hr);
    *ppAllocator = allocator;
    if (!allocator)
        return E_OUTOFMEMORY;
    allocator->NonDelegatingAddRef();
    if (FAILED(hr)) {
        allocator->NonDelegatingRelease();
        *ppAllocator = nullptr;
    }
    return hr;
}

STDMETHODIMP CMemAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                          ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || !pActual)
        return E_POINTER;
    const LONG align = pRequest->cbAlign;
    if (align <= 0 || (align & (align - 1)) != 0)
        return VFW_E_BADALIGN;
    if (pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbPrefix < 0)
        return E_INVALIDARG;
    // Prefix and buffer together are padded up to the alignment.
    int64_t stride = static_cast<int64_t>(pRequest->cbBuffer) + pRequest->cbPrefix;
    // With cbBuffer 100, cbPrefix 4 and cbAlign 16 the stride grows from 104 to 112, and 108 bytes
    // are granted as cbBuffer. The 64-bit arithmetic keeps sum and product from overflowing before
    // the limit is tested.
    stride = (stride + align - 1) / align * align;
    if (stride > INT32_MAX ||
        stride * static_cast<int64_t>(pRequest->cBuffers) > static_cast<int64_t>(INT32_MAX))
        return E_OUTOFMEMORY;
    ALLOCATOR_PROPERTIES granted = *pRequest;
    granted.cbBuffer = static_cast<LONG>(stride) - pRequest->cbPrefix;
    const HRESULT hr = CBaseAllocator::SetProperties(&granted, pActual);
    return hr;
}

HRESULT CMemAllocator::Alloc() {
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr))
        return hr;
    if (!m_bChanged && m_pBuffer)
        return S_OK;
    Free();
    const size_t stride = static_cast<size_t>(m_lSize) + static_cast<size_t>(m_lPrefix);
    const size_t total = stride * static_cast<size_t>(m_lCount);
    size_t alignment = static_cast<size_t>(m_lAlignment);
    // posix_memalign demands a power of two that is a multiple of the pointer size, so an
    // alignment of 1 is raised.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, total) != 0)
        return E_OUTOFMEMORY;
    m_pBuffer = static_cast<BYTE*>(block);
    for (LONG i = 0; i < m_lCount; ++i) {
        // Each slot starts on an alignment boundary and the sample's data lies m_lPrefix bytes
        // into it: with stride 112 and prefix 4 the data starts at offsets 4, 116, 228.
        BYTE* data = m_pBuffer + static_cast<size_t>(i) * stride + m_lPrefix;
        auto* sample = new (std::nothrow) CMediaSample(u"CMediaSample", this, &hr, data, m_lSize);
        if (!sample) {
            Free();
            return E_OUTOFMEMORY;
        }
        m_samples.push_back(sample);
        m_free.push_back(sample);
        ++m_lAllocated;
    }
    m_bChanged = FALSE;
    return S_OK;
}

// m_samples owns the objects and m_free merely lists the idle ones, so deletion goes through
// m_samples alone. Also works on an empty or half-built pool, which Alloc relies on.
void CMemAllocator::Free() {
    for (CMediaSample* sample : m_samples)
        delete sample;
    m_samples.clear();
    m_free.clear();
    m_lAllocated = 0;
    std::free(m_pBuffer);
    m_pBuffer = nullptr;
}
