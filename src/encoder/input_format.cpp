/*
 * Classifies uncompressed video formats and lays each picture out as the three planes the engine
 * reads. A media type goes through ReadVideoFormat to reach its bitmap header, and ColorSpaceOf
 * turns that header into a code that carries both format and row order. CInputPicture keeps the
 * code and size given to Prepare, and Fill then applies them to each sample, so Prepare has to
 * succeed first. Planar input is passed by pointer, while packed YUV and RGB are converted into a
 * buffer that every Fill overwrites.
 */
#include "encoder/input_format.h"

#include <libyuv.h>

#include <cstdlib>
#include <new>

namespace {

constexpr DWORD kI420 = MakeFourCC('I', '4', '2', '0');
constexpr DWORD kIYUV = MakeFourCC('I', 'Y', 'U', 'V');
constexpr DWORD kYV12 = MakeFourCC('Y', 'V', '1', '2');
constexpr DWORD kYUY2 = MakeFourCC('Y', 'U', 'Y', '2');
constexpr DWORD kYUYV = MakeFourCC('Y', 'U', 'Y', 'V');

// The formats by FourCC; RGB goes by bit count.
const struct {
    DWORD fourcc;
    int code;
} kFourCCFormats[] = {
    {kI420, kKorvanCspI420}, {kIYUV, kKorvanCspI420}, {kYV12, kKorvanCspYV12},
    {kYUY2, kKorvanCspYUYV}, {kYUYV, kKorvanCspYUYV},
};

// Bytes per pixel, times two.
int DoubleBytesPerPixel(int base) {
    switch (base) {
    case kKorvanCspI420:
    case kKorvanCspYV12:
        return 3;
    case kKorvanCspYUYV:
        return 4;
    case kKorvanCspBGR:
        return 6;
    case kKorvanCspBGRA:
        return 8;
    default:
        return 0;
    }
}

} // namespace

// A FourCC match wins whatever the bit count, and the sign of the height matters only for RGB:
// 24-bit with biHeight 480 gives 0x1007, with -480 it gives 7.
int ColorSpaceOf(const BITMAPINFOHEADER& header) {
    for (const auto& format : kFourCCFormats)
        if (header.biCompression == format.fourcc)
            return format.code;
    if (header.biCompression != BI_RGB)
        return 0;
    const int flip = header.biHeight >= 0 ? kKorvanCspVFlip : 0;
    if (header.biBitCount == 24)
        return kKorvanCspBGR | flip;
    if (header.biBitCount == 32)
        return kKorvanCspBGRA | flip;
    return 0;
}

// Both outputs are cleared first, so a failure leaves NULL and 0. The returned header points into
// mt's own format block and is valid only as long as that block is.
HRESULT ReadVideoFormat(const AM_MEDIA_TYPE& mt, const BITMAPINFOHEADER** header,
                        REFERENCE_TIME* avgTimePerFrame) {
    *header = nullptr;
    *avgTimePerFrame = 0;
    const bool info = IsEqualGUID(mt.formattype, FORMAT_VideoInfo) ||
                      IsEqualGUID(mt.formattype, FORMAT_MPEGVideo);
    const bool info2 = IsEqualGUID(mt.formattype, FORMAT_VideoInfo2) ||
                       IsEqualGUID(mt.formattype, FORMAT_MPEG2Video);
    if (!info && !info2)
        return VFW_E_TYPE_NOT_ACCEPTED;
    // Both MPEG blocks begin with the plain video header of their kind.
    if (info) {
        if (!mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER))
            return E_POINTER;
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(mt.pbFormat);
        *header = &vih->bmiHeader;
        *avgTimePerFrame = vih->AvgTimePerFrame;
        return S_OK;
    }
    if (!mt.pbFormat || mt.cbFormat < sizeof(VIDEOINFOHEADER2))
        return E_POINTER;
    const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(mt.pbFormat);
    if (vih2->dwInterlaceFlags & AMINTERLACE_IsInterlaced)
        return VFW_E_TYPE_NOT_ACCEPTED;
    *header = &vih2->bmiHeader;
    *avgTimePerFrame = vih2->AvgTimePerFrame;
    return S_OK;
}

uint64_t InputPictureBytes(int code, LONG width, LONG height) {
    // Widened to 64 bits before multiplying, so the pixel count does not wrap at 32 bits. I420 at
    // 640 x 480 gives 307200 * 3 / 2 = 460800 bytes.
    const uint64_t w = static_cast<uint64_t>(std::llabs(width));
    const uint64_t h = static_cast<uint64_t>(std::llabs(height));
    return w * h * DoubleBytesPerPixel(code & kKorvanCspMask) / 2;
}

// A negative height is accepted and stored as its magnitude, because row order travels in the
// code's flip bit. Rejected arguments leave the previous setup untouched.
HRESULT CInputPicture::Prepare(int code, LONG width, LONG height) {
    const int base = code & kKorvanCspMask;
    if (DoubleBytesPerPixel(base) == 0 || width <= 0 || height == 0)
        return E_INVALIDARG;
    m_code = code;
    m_width = width;
    m_height = static_cast<int>(std::labs(height));
    m_converted.clear();
    if (base == kKorvanCspYUYV || base == kKorvanCspBGR || base == kKorvanCspBGRA) {
        try {
            m_converted.assign(InputPictureBytes(kKorvanCspI420, m_width, m_height), 0);
        } catch (const std::bad_alloc&) {
            // A zero code makes Fill fail instead of writing into storage that was never
            // allocated.
            m_code = 0;
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

// The planes refer either to data or to m_converted, so the picture is usable only while the
// sample's bytes live and until the next Fill or Prepare.
HRESULT CInputPicture::Fill(const BYTE* data, x264_picture_t* picture) {
    const int base = m_code & kKorvanCspMask;
    if (!base)
        return E_FAIL;
    const int w = m_width;
    const int h = m_height;
    x264_picture_init(picture);
    // Frame type and quantiser are left for the engine to decide.
    picture->i_type = X264_TYPE_AUTO;
    picture->i_qpplus1 = 0;
    picture->i_pts = 0;
    picture->img.i_plane = 3;
    picture->img.i_stride[0] = w;
    picture->img.i_stride[1] = picture->img.i_stride[2] = w / 2;
    const BYTE* planes = data;
    if (base == kKorvanCspI420 || base == kKorvanCspYV12) {
        // The engine takes both in place and orders YV12's chroma planes itself.
        picture->img.i_csp = base == kKorvanCspI420 ? X264_CSP_I420 : X264_CSP_YV12;
    } else {
        uint8_t* y = m_converted.data();
        uint8_t* u = y + w * h;
        uint8_t* v = u + w * h / 4;
        // Bottom-up RGB is read from its last row up, as a negative height tells libyuv.
        const int rows = (m_code & kKorvanCspVFlip) ? -h : h;
        int result = 0;
        // Source strides are whole pixels without row padding: 2, 3 or 4 bytes times the width.
        // libyuv names RGB formats by word order, so its RGB24 and ARGB are B, G, R(, A) in
        // memory, as in Windows bitmaps.
        if (base == kKorvanCspYUYV)
            result = libyuv::YUY2ToI420(data, 2 * w, y, w, u, w / 2, v, w / 2, w, h);
        else if (base == kKorvanCspBGR)
            result = libyuv::RGB24ToI420(data, 3 * w, y, w, u, w / 2, v, w / 2, w, rows);
        else
            result = libyuv::ARGBToI420(data, 4 * w, y, w, u, w / 2, v, w / 2, w, rows);
        if (result != 0)
            return E_FAIL;
        picture->img.i_csp = X264_CSP_I420;
        planes = y;
    }
    BYTE* base0 = const_cast<BYTE*>(planes);
    picture->img.plane[0] = base0;
    // Planes follow each other in memory order: at 640 x 480 they start at 0, 307200 and 384000.
    // For YV12 the second is V, which i_csp tells the engine.
    picture->img.plane[1] = base0 + w * h;
    picture->img.plane[2] = base0 + w * h + w * h / 4;
    return S_OK;
}
