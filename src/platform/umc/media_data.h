// Compressed-data containers of the decoding kit.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <memory>

#include "platform/umc/umc_types.h"

namespace UMC {

// A window of bytes over a buffer: the data starts at the data pointer and runs for the data
// size. The buffer is either the caller's (SetBufferPointer) or, for pictures, the container's
// own. A consumer advances the data pointer as it takes bytes, so the remaining size shrinks.
class MediaData {
public:
    MediaData() = default;
    virtual ~MediaData() = default;
    MediaData(const MediaData&) = delete;
    MediaData& operator=(const MediaData&) = delete;

    // Lays the container over size caller-owned bytes (never freed here); the data pointer is at
    // their start with no data yet. (NULL, 0) leaves the container without a buffer; a NULL
    // pointer with a size is UMC_ERR_NULL_PTR. Own storage is released.
    virtual Status SetBufferPointer(Ipp8u* ptr, size_t size);
    // Declares size bytes of data at the data pointer; UMC_ERR_NOT_ENOUGH_BUFFER past the
    // buffer's end.
    Status SetDataSize(size_t size);
    // Consumes bytes from the front of the data; UMC_ERR_NOT_ENOUGH_DATA beyond the data size.
    Status MoveDataPointer(size_t bytes);

    Ipp8u* GetBufferPointer() const { return m_pBuffer; }
    size_t GetBufferSize() const { return m_nBufferSize; }
    Ipp8u* GetDataPointer() const { return m_pData; }
    // Bytes not yet consumed (for a picture: the byte count of the picture it holds, 0 if none).
    size_t GetDataSize() const { return m_nDataSize; }

    // Times in seconds; -1.0 means unknown.
    Status SetTime(Ipp64f start, Ipp64f end = -1.0);
    Status GetTime(Ipp64f& start, Ipp64f& end) const;
    Ipp64f GetTime() const { return m_dStart; }

    // 1 (I_PICTURE) marks a sync sample, 2 any other; values outside the FrameType codes are
    // UMC_ERR_INVALID_PARAMS.
    Status SetFrameType(FrameType type);
    FrameType GetFrameType() const { return m_eFrameType; }

    // Preroll input is decoded (later pictures may refer to its pictures) but not shown; a
    // picture carries the mark of the input in which its access unit began. Unmarked until set.
    void SetPreroll(bool preroll) { m_bPreroll = preroll; }
    bool IsPreroll() const { return m_bPreroll; }

    // Rewinds: the data pointer back to the buffer's start, no data, times unknown, no preroll
    // mark. The buffer stays.
    virtual Status Reset();
    // Empties: forgets the buffer (own storage is freed) and rewinds.
    virtual Status Close();

protected:
    // Replaces the buffer by own storage of size bytes, 64-byte aligned; UMC_ERR_ALLOC when it
    // cannot be had.
    Status AllocOwnBuffer(size_t size);

private:
    struct FreeDeleter {
        void operator()(Ipp8u* p) const { std::free(p); }
    };

    std::unique_ptr<Ipp8u[], FreeDeleter> m_pOwned;
    Ipp8u* m_pBuffer = nullptr;
    size_t m_nBufferSize = 0;
    Ipp8u* m_pData = nullptr;
    size_t m_nDataSize = 0;
    Ipp64f m_dStart = -1.0;
    Ipp64f m_dEnd = -1.0;
    FrameType m_eFrameType = NONE_PICTURE;
    bool m_bPreroll = false;
};

// The container of a decoder's initial data (the parameter sets a format block carries).
class MediaDataEx : public MediaData {};

} // namespace UMC
