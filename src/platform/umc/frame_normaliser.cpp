/*
 * Presents a decoded frame as 8-bit 4:2:0 planes plus its size, matrix and range. A frame already
 * in that layout is viewed in place without a copy; others go through libswscale into m_storage,
 * which the next conversion overwrites. The scaling context is kept between calls.
 */
#include "platform/umc/frame_normaliser.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace UMC {
namespace {

// The JPEG-range formats are read as their limited-range twins: values pass unchanged and
// the range travels in the colour description instead.
AVPixelFormat WithoutRangeTag(AVPixelFormat f) {
    switch (f) {
    case AV_PIX_FMT_YUVJ420P:
        return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P:
        return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P:
        return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P:
        return AV_PIX_FMT_YUV440P;
    default:
        return f;
    }
}

bool IsRangeTagged(AVPixelFormat f) {
    return WithoutRangeTag(f) != f;
}

ColorMatrix MatrixOf(AVColorSpace space) {
    switch (space) {
    case AVCOL_SPC_BT709:
        return COLOR_MATRIX_BT709;
    // Its blue weight (0.087 against 0.0722) moves green and blue by up to 6 levels from BT.709.
    case AVCOL_SPC_SMPTE240M:
        return COLOR_MATRIX_SMPTE240M;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return COLOR_MATRIX_BT2020;
    // Unspecified and unlisted colour spaces end up as BT.601.
    default:
        return COLOR_MATRIX_BT601;
    }
}

} // namespace

FrameNormaliser::~FrameNormaliser() {
    sws_freeContext(m_sws);
}

Status FrameNormaliser::View(const AVFrame* f, YuvImage* view) {
    const auto format = static_cast<AVPixelFormat>(f->format);
    view->width = f->width;
    view->height = f->height;
    view->matrix = MatrixOf(f->colorspace);
    // Either sign of full range is enough: the frame's own field or a JPEG-range pixel format.
    view->range = f->color_range == AVCOL_RANGE_JPEG || IsRangeTagged(format) ? COLOR_RANGE_FULL
                                                                              : COLOR_RANGE_LIMITED;
    // Without the tag, libswscale sees limited range on both sides and does not rescale the
    // values.
    const AVPixelFormat source = WithoutRangeTag(format);
    if (source == AV_PIX_FMT_YUV420P) {
        view->y = f->data[0];
        view->u = f->data[1];
        view->v = f->data[2];
        view->yPitch = f->linesize[0];
        view->uPitch = f->linesize[1];
        view->vPitch = f->linesize[2];
        return UMC_OK;
    }

    // Reuses the context while size and format stay the same, else frees it and makes a new one.
    // On failure m_sws becomes null, which the destructor's sws_freeContext accepts.
    m_sws = sws_getCachedContext(m_sws, f->width, f->height, source, f->width, f->height,
                                 AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr, nullptr, nullptr);
    if (!m_sws)
        return UMC_ERR_UNSUPPORTED;
    // Rounds up so odd sizes keep their last column and row. A 5x3 frame has 3x2 chroma planes: 15
    // + 2 * 6 = 27 bytes.
    const int cw = (f->width + 1) / 2, ch = (f->height + 1) / 2;
    const size_t luma = static_cast<size_t>(f->width) * f->height;
    const size_t chroma = static_cast<size_t>(cw) * ch;
    m_storage.resize(luma + 2 * chroma);
    uint8_t* planes[4] = {m_storage.data(), m_storage.data() + luma,
                          m_storage.data() + luma + chroma, nullptr};
    const int pitches[4] = {f->width, cw, cw, 0};
    // A short conversion counts as failure, and the view's plane pointers are then left unset.
    if (sws_scale(m_sws, f->data, f->linesize, 0, f->height, planes, pitches) != f->height)
        return UMC_ERR_FAILED;
    view->y = planes[0];
    view->u = planes[1];
    view->v = planes[2];
    view->yPitch = f->width;
    view->uPitch = view->vPitch = cw;
    return UMC_OK;
}

} // namespace UMC
