// The kit's picture container.
#pragma once

#include "platform/umc/media_data.h"
#include "platform/umc/plane_layout.h"

namespace UMC {

// A picture: a planned plane layout (Init) over storage of its own (Alloc) or over the caller's
// memory (SetBufferPointer). The picture may be limited to a smaller image inside the planned
// planes (LimitImageSize): pitches and plane offsets stay those of the planned size, as when a
// renderer's buffer is wider than the picture. GetDataSize is the byte count of the picture it
// holds: the whole layout once a picture is written, 0 when it holds none.
class VideoData : public MediaData {
public:
    // Plans the planes of a width x height picture of format. Any storage is dropped. bitDepth
    // is 0 (or 8): the kit's pictures are 8-bit. UMC_ERR_UNSUPPORTED for another depth or an
    // unknown format, UMC_ERR_INVALID_PARAMS for a size below 1 or too large.
    Status Init(Ipp32s width, Ipp32s height, ColorFormat format, Ipp32s bitDepth = 0);
    // Gives the planned layout storage of its own, 64-byte aligned. UMC_ERR_NOT_INITIALIZED
    // before Init, UMC_ERR_ALLOC when memory cannot be had.
    Status Alloc();
    // Lays the planned planes over size bytes of caller memory (never freed here).
    // UMC_ERR_NOT_INITIALIZED before Init, UMC_ERR_NOT_ENOUGH_BUFFER when size is smaller than
    // the layout. (NULL, 0) detaches the planes from any buffer.
    Status SetBufferPointer(Ipp8u* ptr, size_t size) override;
    // Limits the picture to width x height of the planned planes; UMC_ERR_INVALID_PARAMS when
    // either is below 1 or larger than the planned size.
    Status LimitImageSize(Ipp32s width, Ipp32s height);

    // The picture's size (the limited one when limited).
    Ipp32s GetWidth() const { return m_iWidth; }
    Ipp32s GetHeight() const { return m_iHeight; }
    // The size the planes were planned for.
    Ipp32s GetPlannedWidth() const { return m_iPlannedWidth; }
    Ipp32s GetPlannedHeight() const { return m_iPlannedHeight; }
    ColorFormat GetColorFormat() const { return m_eFormat; }
    Ipp32s GetNumPlanes() const { return m_layout.planeCount; }
    // NULL for a plane that does not exist or while the planes have no buffer.
    Ipp8u* GetPlanePointer(Ipp32s plane) const;
    size_t GetPlanePitch(Ipp32s plane) const;
    // Bytes of the planned layout.
    size_t GetMappingSize() const { return m_layout.size; }
    // True when the planes have a layout and a buffer to write into.
    bool IsWritable() const { return m_eFormat != NONE && GetBufferPointer(); }

    // How the picture's YUV values are to be read; BT.601 limited range until set.
    void SetColorDescription(ColorMatrix matrix, ColorRange range);
    ColorMatrix GetColorMatrix() const { return m_eMatrix; }
    ColorRange GetColorRange() const { return m_eRange; }

    // Rewinds: no picture held (byte count 0); layout and storage stay.
    Status Reset() override;
    // Empties: layout and storage are gone.
    Status Close() override;

private:
    ColorFormat m_eFormat = NONE;
    PlaneLayout m_layout;
    Ipp32s m_iPlannedWidth = 0;
    Ipp32s m_iPlannedHeight = 0;
    Ipp32s m_iWidth = 0;
    Ipp32s m_iHeight = 0;
    ColorMatrix m_eMatrix = COLOR_MATRIX_BT601;
    ColorRange m_eRange = COLOR_RANGE_LIMITED;
};

} // namespace UMC
