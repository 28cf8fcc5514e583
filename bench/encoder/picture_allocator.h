// CPictureAllocator: an allocator whose samples own no memory: the source points each one at a
// picture held in memory before delivering it (SetPointer), and the downstream pin is told the
// samples are read-only. So a picture reaches the encoder in place, as from a source that hands
// out buffers of its own, and the graph adds no copy of its own to the encoder's work.
//
// Reference counted: create with new and NonDelegatingAddRef.
#pragma once

#include <vector>

#include "platform/dshow/mem_allocator.h"

namespace encoder_bench {

class CPictureAllocator : public CBaseAllocator {
public:
    explicit CPictureAllocator(HRESULT* phr);
    ~CPictureAllocator() override;

    // Grants what is asked (the size is the largest picture the source will point a sample at).
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;

protected:
    HRESULT Alloc() override;
    void Free() override;

private:
    std::vector<CMediaSample*> m_samples;
};

} // namespace encoder_bench
