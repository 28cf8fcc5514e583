/*
 * Keeps a window of unread bytes over a buffer: the data pointer and the data size change
 * together, so the window's end stays inside the buffer. SetBufferPointer or AllocOwnBuffer
 * installs the buffer, SetDataSize declares what it holds, and MoveDataPointer consumes from the
 * front. Each buffer change ends in the virtual Reset, so a derived class's override runs too.
 */
#include "platform/umc/media_data.h"

namespace UMC {

Status MediaData::SetBufferPointer(Ipp8u* ptr, size_t size) {
    if (!ptr && size)
        return UMC_ERR_NULL_PTR;
    m_pOwned.reset();
    m_pBuffer = ptr;
    m_nBufferSize = ptr ? size : 0;
    return Reset();
}

Status MediaData::SetDataSize(size_t size) {
    const size_t used = static_cast<size_t>(m_pData - m_pBuffer);
    // The room counts from the data pointer: a buffer of 100 with 30 bytes consumed takes at most
    // 70.
    if (size > m_nBufferSize - used)
        return UMC_ERR_NOT_ENOUGH_BUFFER;
    m_nDataSize = size;
    return UMC_OK;
}

Status MediaData::MoveDataPointer(size_t bytes) {
    if (bytes > m_nDataSize)
        return UMC_ERR_NOT_ENOUGH_DATA;
    m_pData += bytes;
    m_nDataSize -= bytes;
    return UMC_OK;
}

Status MediaData::SetTime(Ipp64f start, Ipp64f end) {
    m_dStart = start;
    m_dEnd = end;
    return UMC_OK;
}

Status MediaData::GetTime(Ipp64f& start, Ipp64f& end) const {
    start = m_dStart;
    end = m_dEnd;
    return UMC_OK;
}

Status MediaData::SetFrameType(FrameType type) {
    if (type < NONE_PICTURE || type > B_PICTURE)
        return UMC_ERR_INVALID_PARAMS;
    m_eFrameType = type;
    return UMC_OK;
}

Status MediaData::Reset() {
    m_pData = m_pBuffer;
    m_nDataSize = 0;
    m_dStart = m_dEnd = -1.0;
    m_eFrameType = NONE_PICTURE;
    m_bPreroll = false;
    return UMC_OK;
}

Status MediaData::Close() {
    m_pOwned.reset();
    m_pBuffer = nullptr;
    m_nBufferSize = 0;
    return Reset();
}

Status MediaData::AllocOwnBuffer(size_t size) {
    constexpr size_t kAlign = 64;
    if (size == 0 || size > SIZE_MAX - kAlign)
        return UMC_ERR_ALLOC;
    // aligned_alloc wants a multiple of the alignment.
    const size_t rounded = (size + kAlign - 1) / kAlign * kAlign;
    // The old storage goes only once this succeeds, so a failure leaves the container unchanged.
    std::unique_ptr<Ipp8u[], FreeDeleter> p(
        static_cast<Ipp8u*>(std::aligned_alloc(kAlign, rounded)));
    if (!p)
        return UMC_ERR_ALLOC;
    m_pOwned = std::move(p);
    m_pBuffer = m_pOwned.get();
    m_nBufferSize = size;
    return Reset();
}

} // namespace UMC
