/*
 * Keeps a pool of samples created without a buffer, filled by Alloc and emptied by Free; m_samples
 * owns them, while m_free lists the same pointers for handing out.
 */
#include "picture_allocator.h"

#include <new>

namespace encoder_bench {

CPictureAllocator::CPictureAllocator(HRESULT* phr)
    : CBaseAllocator(u"Bench picture allocator", nullptr, phr) {}

CPictureAllocator::~CPictureAllocator() {
    // Called here because the base destructor can no longer reach this override.
    Free();
}

STDMETHODIMP CPictureAllocator::SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                              ALLOCATOR_PROPERTIES* pActual) {
    if (!pRequest || pRequest->cBuffers < 0 || pRequest->cbBuffer < 0 || pRequest->cbAlign <= 0)
        return E_INVALIDARG;
    return CBaseAllocator::SetProperties(pRequest, pActual);
}

HRESULT CPictureAllocator::Alloc() {
    HRESULT hr = CBaseAllocator::Alloc();
    if (FAILED(hr))
        return hr;
    // With unchanged properties the existing samples are kept; otherwise the old set is deleted
    // before m_lCount new ones are made.
    if (!m_bChanged && !m_samples.empty())
        return S_OK;
    Free();
    for (LONG i = 0; i < m_lCount; ++i) {
        auto* sample = new (std::nothrow) CMediaSample(u"Bench picture sample", this, &hr);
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

void CPictureAllocator::Free() {
    for (CMediaSample* sample : m_samples)
        delete sample;
    m_samples.clear();
    m_free.clear();
    m_lAllocated = 0;
}

} // namespace encoder_bench
