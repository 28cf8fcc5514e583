/*
 * Keeps a picture as a plane layout over the byte buffer held by MediaData. Init has to come
 * first, since Alloc and SetBufferPointer refuse to work without a format and take the required
 * size from the layout. Plane pointers are computed on request as buffer start plus offset, so
 * they follow a change of buffer.
 */
#include "platform/umc/video_data.h"

namespace UMC {

Status VideoData::Init(Ipp32s width, Ipp32s height, ColorFormat format, Ipp32s bitDepth) {
    if (bitDepth != 0 && bitDepth != 8)
        return UMC_ERR_UNSUPPORTED;
    PlaneLayout layout;
    if (Status s = ComputePlaneLayout(format, width, height, &layout); s != UMC_OK)
        return s;
    // Runs after the checks, so a rejected Init leaves the present picture intact, and before the
    // assignments, because it clears the same fields.
    Close();
    m_eFormat = format;
    m_layout = layout;
    m_iPlannedWidth = m_iWidth = width;
    m_iPlannedHeight = m_iHeight = height;
    return UMC_OK;
}

Status VideoData::Alloc() {
    if (m_eFormat == NONE)
        return UMC_ERR_NOT_INITIALIZED;
    return AllocOwnBuffer(m_layout.size);
}

Status VideoData::SetBufferPointer(Ipp8u* ptr, size_t size) {
    if (m_eFormat == NONE)
        return UMC_ERR_NOT_INITIALIZED;
    if (ptr && size < m_layout.size)
        return UMC_ERR_NOT_ENOUGH_BUFFER;
    return MediaData::SetBufferPointer(ptr, size);
}

Status VideoData::LimitImageSize(Ipp32s width, Ipp32s height) {
    // Compared with the planned size, not the current one, so a limited picture can be enlarged
    // again.
    if (width < 1 || height < 1 || width > m_iPlannedWidth || height > m_iPlannedHeight)
        return UMC_ERR_INVALID_PARAMS;
    m_iWidth = width;
    m_iHeight = height;
    return UMC_OK;
}

Ipp8u* VideoData::GetPlanePointer(Ipp32s plane) const {
    if (plane < 0 || plane >= m_layout.planeCount || !GetBufferPointer())
        return nullptr;
    return GetBufferPointer() + m_layout.planes[plane].offset;
}

size_t VideoData::GetPlanePitch(Ipp32s plane) const {
    if (plane < 0 || plane >= m_layout.planeCount)
        return 0;
    return m_layout.planes[plane].pitch;
}

void VideoData::SetColorDescription(ColorMatrix matrix, ColorRange range) {
    m_eMatrix = matrix;
    m_eRange = range;
}

Status VideoData::Reset() {
    return MediaData::Reset();
}

Status VideoData::Close() {
    MediaData::Close();
    m_eFormat = NONE;
    m_layout = PlaneLayout();
    m_iPlannedWidth = m_iPlannedHeight = m_iWidth = m_iHeight = 0;
    m_eMatrix = COLOR_MATRIX_BT601;
    m_eRange = COLOR_RANGE_LIMITED;
    return UMC_OK;
}

} // namespace UMC
