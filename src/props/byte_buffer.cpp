/*
 * Keeps a malloc'd run of bytes and converts it to and from the 64-symbol codec text. Free is the
 * common way back to the empty state, and both Assign and DecodeText go through it, so data and
 * count change together. Assign also does the work of both copy operations.
 */
#include "props/byte_buffer.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#include "props/text_codec.h"

CPSByteBuffer::CPSByteBuffer(const CPSByteBuffer& other) {
    // An allocation failure leaves the copy empty, as a failed Assign does.
    Assign(other.data, other.count);
}

CPSByteBuffer::CPSByteBuffer(CPSByteBuffer&& other) noexcept
    : data(std::exchange(other.data, nullptr)), count(std::exchange(other.count, 0)) {}

CPSByteBuffer& CPSByteBuffer::operator=(const CPSByteBuffer& other) {
    if (this != &other)
        Assign(other.data, other.count);
    return *this;
}

CPSByteBuffer& CPSByteBuffer::operator=(CPSByteBuffer&& other) noexcept {
    // Moving a buffer onto itself would free the bytes before they could be taken over.
    if (this != &other) {
        Free();
        data = std::exchange(other.data, nullptr);
        count = std::exchange(other.count, 0);
    }
    return *this;
}

void CPSByteBuffer::Free() {
    std::free(data);
    data = nullptr;
    count = 0;
}

HRESULT CPSByteBuffer::Assign(const BYTE* bytes, size_t n) {
    if (n == 0 || !bytes) {
        Free();
        return S_OK;
    }
    BYTE* copy = static_cast<BYTE*>(std::malloc(n));
    if (!copy) {
        Free();
        return E_OUTOFMEMORY;
    }
    std::memcpy(copy, bytes, n);
    // The old bytes go only after the copy is made, since the argument may point into this
    // buffer's own data.
    Free();
    data = copy;
    count = static_cast<DWORD>(n);
    return S_OK;
}

HRESULT CPSByteBuffer::EncodeText(std::string& out) const {
    return PSEncodeText64(out, data, data ? count : 0);
}

HRESULT CPSByteBuffer::DecodeText(const std::string& text) {
    Free();
    if (text.size() < kPSCodecCountChars)
        return E_FAIL;
    // The count is read from the text's count field, and it alone decides how much is allocated,
    // whatever the length of the text.
    const LONG n = PSDecodeCount64(text);
    if (n == 0)
        return S_FALSE;
    // A negative count would become a huge allocation; it names no bytes.
    if (n < 0)
        return E_FAIL;
    BYTE* bytes = static_cast<BYTE*>(std::malloc(static_cast<size_t>(n)));
    if (!bytes)
        return E_OUTOFMEMORY;
    PSDecodeSymbols64(text, bytes, static_cast<size_t>(n));
    data = bytes;
    count = static_cast<DWORD>(n);
    return S_OK;
}
