// CDSFSimpleBuffer: a growable byte buffer with 32-byte-aligned storage, its capacity and the
// number of bytes in use. Invariant: GetData() is NULL exactly when GetCapacity() is 0, and
// GetSize() never exceeds GetCapacity(). Sizes are 32-bit; any growth past 4 GB fails with
// E_OUTOFMEMORY instead of wrapping.
#pragma once

#include "platform/win32/windows.h"

class CDSFSimpleBuffer {
public:
    // The alignment of every block.
    static constexpr size_t kAlignment = 32;

    CDSFSimpleBuffer() = default;
    virtual ~CDSFSimpleBuffer();
    CDSFSimpleBuffer(const CDSFSimpleBuffer&) = delete;
    CDSFSimpleBuffer& operator=(const CDSFSimpleBuffer&) = delete;

    BYTE* GetData() const { return m_pData; }
    ULONG GetCapacity() const { return m_cbCapacity; }
    ULONG GetSize() const { return m_cbSize; }

    // Releases the block; capacity and size 0.
    void Free();
    // Discards the old block, then takes a block of exactly n bytes (size 0): S_OK; S_FALSE for
    // n = 0 (the buffer stays empty); E_OUTOFMEMORY with the buffer empty.
    HRESULT Allocate(ULONG n);
    // Makes the capacity at least n and the size 0. A block large enough stays; otherwise the
    // block is resized to exactly n bytes, keeping its leading bytes. E_OUTOFMEMORY leaves the
    // buffer unchanged.
    HRESULT Reserve(ULONG n);
    // Appends n bytes of src: E_POINTER for NULL src, E_INVALIDARG for n < 0, S_FALSE for n = 0.
    // Without room the block grows to capacity + n bytes (E_OUTOFMEMORY leaves it unchanged).
    HRESULT Append(const BYTE* src, LONG n);
    // The bytes in use: E_INVALIDARG when n exceeds the capacity.
    HRESULT SetSize(ULONG n);
    // Fills the whole capacity with zero bytes; the size becomes 0 when resetSize.
    void Clear(bool resetSize);

private:
    BYTE* m_pData = nullptr;
    ULONG m_cbCapacity = 0;
    ULONG m_cbSize = 0;
};
