// A run of raw bytes held as a field, saved in the 64-symbol text form.
#pragma once

#include <cstddef>
#include <string>

#include "platform/win32/windows.h"

// Owns data (allocated with malloc); empty means data NULL and count 0. Copies copy the bytes.
class CPSByteBuffer {
public:
    CPSByteBuffer() = default;
    CPSByteBuffer(const CPSByteBuffer& other);
    CPSByteBuffer(CPSByteBuffer&& other) noexcept;
    CPSByteBuffer& operator=(const CPSByteBuffer& other);
    CPSByteBuffer& operator=(CPSByteBuffer&& other) noexcept;
    ~CPSByteBuffer() { Free(); }

    // Releases the bytes; the buffer is empty afterwards.
    void Free();
    // Replaces the bytes with a copy of n bytes at bytes. E_OUTOFMEMORY leaves the buffer empty.
    HRESULT Assign(const BYTE* bytes, size_t n);

    // Replaces out with the codec text of the bytes ("00000000" when empty).
    HRESULT EncodeText(std::string& out) const;
    // Replaces the bytes with those that text encodes: E_FAIL for a text shorter than the count
    // field or a negative count, S_FALSE for a count of 0, E_OUTOFMEMORY when the bytes cannot be
    // allocated; the buffer is empty in each of these cases. Bytes the symbols do not reach are 0.
    HRESULT DecodeText(const std::string& text);

    BYTE* data = nullptr;
    DWORD count = 0;
};
