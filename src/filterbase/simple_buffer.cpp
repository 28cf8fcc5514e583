/*
 * Manages one aligned heap block together with its capacity and used size. Growth takes the new
 * block before the old one is freed, so a failed Reserve or Append loses nothing, whereas Allocate
 * frees first and ends up empty on failure.
 */
#include "filterbase/simple_buffer.h"

#include <cstring>
#include <new>

namespace {

BYTE* AllocateAligned(ULONG n) {
    return static_cast<BYTE*>(
        ::operator new (n, std::align_val_t{CDSFSimpleBuffer::kAlignment}, std::nothrow));
}

// Memory from the aligned operator new has to go back through the aligned operator delete with the
// same alignment, so blocks are released only here.
void FreeAligned(BYTE* block) {
    if (block)
        ::operator delete (block, std::align_val_t{CDSFSimpleBuffer::kAlignment});
}

} // namespace

CDSFSimpleBuffer::~CDSFSimpleBuffer() {
    Free();
}

void CDSFSimpleBuffer::Free() {
    FreeAligned(m_pData);
    m_pData = nullptr;
    m_cbCapacity = 0;
    m_cbSize = 0;
}

HRESULT CDSFSimpleBuffer::Allocate(ULONG n) {
    Free();
    if (n == 0)
        return S_FALSE;
    m_pData = AllocateAligned(n);
    if (!m_pData)
        return E_OUTOFMEMORY;
    m_cbCapacity = n;
    return S_OK;
}

HRESULT CDSFSimpleBuffer::Reserve(ULONG n) {
    if (m_cbCapacity >= n) {
        m_cbSize = 0;
        return S_OK;
    }
    BYTE* block = AllocateAligned(n);
    if (!block)
        return E_OUTOFMEMORY;
    // The whole old capacity is copied, not just m_cbSize bytes, because data written through
    // GetData need not be reflected in the size.
    if (m_pData)
        std::memcpy(block, m_pData, m_cbCapacity);
    FreeAligned(m_pData);
    m_pData = block;
    m_cbCapacity = n;
    m_cbSize = 0;
    return S_OK;
}

HRESULT CDSFSimpleBuffer::Append(const BYTE* src, LONG n) {
    if (!src)
        return E_POINTER;
    if (n < 0)
        return E_INVALIDARG;
    if (n == 0)
        return S_FALSE;
    const ULONG count = static_cast<ULONG>(n);
    if (!m_pData) {
        const HRESULT hr = Allocate(count);
        if (FAILED(hr))
            return hr;
    }
    // The subtraction cannot wrap, since the size never exceeds the capacity. With capacity 100,
    // size 80 and 30 bytes to add, 20 is too little room: the new block has 130 bytes, 80 are
    // carried over and the size becomes 110.
    if (m_cbCapacity - m_cbSize < count) {
        if (count > UINT32_MAX - m_cbCapacity)
            return E_OUTOFMEMORY;
        const ULONG capacity = m_cbCapacity + count;
        BYTE* block = AllocateAligned(capacity);
        if (!block)
            return E_OUTOFMEMORY;
        std::memcpy(block, m_pData, m_cbSize);
        FreeAligned(m_pData);
        m_pData = block;
        m_cbCapacity = capacity;
    }
    std::memcpy(m_pData + m_cbSize, src, count);
    m_cbSize += count;
    return S_OK;
}

HRESULT CDSFSimpleBuffer::SetSize(ULONG n) {
    if (n > m_cbCapacity)
        return E_INVALIDARG;
    m_cbSize = n;
    return S_OK;
}

void CDSFSimpleBuffer::Clear(bool resetSize) {
    if (m_pData)
        std::memset(m_pData, 0, m_cbCapacity);
    if (resetSize)
        m_cbSize = 0;
}
