// The encoder's input: which uncompressed formats it takes, where a media type keeps their
// bitmap header and frame duration, how big a picture of each is, and how a picture reaches the
// engine.
//
// Colour-space codes are the system's own numbering (an older engine's), used wherever the
// codec states a format: they are not libx264 0.164's X264_CSP_* values, which renumbered them.
#pragma once

#include <cstdint>
#include <vector>

#include "encoder/x264_exports.h"
#include "platform/dshow/dshow.h"

inline constexpr int kKorvanCspI420 = 1;
inline constexpr int kKorvanCspYV12 = 4;
inline constexpr int kKorvanCspYUYV = 5;
inline constexpr int kKorvanCspBGR = 7;
inline constexpr int kKorvanCspBGRA = 8;
// Added to the RGB codes for bottom-up pictures (biHeight 0 or positive).
inline constexpr int kKorvanCspVFlip = 0x1000;
inline constexpr int kKorvanCspMask = 0x00FF;

// The colour-space code of a bitmap header: I420/IYUV 1, YV12 4, YUY2/YUYV 5, 24-bit BI_RGB 7
// and 32-bit BI_RGB 8 (each with kKorvanCspVFlip when bottom-up); 0 for anything else.
int ColorSpaceOf(const BITMAPINFOHEADER& header);

// Where a video type keeps its bitmap header and frame duration: the leading VIDEOINFOHEADER of
// FORMAT_VideoInfo and FORMAT_MPEGVideo, the leading VIDEOINFOHEADER2 of FORMAT_VideoInfo2 and
// FORMAT_MPEG2Video. VFW_E_TYPE_NOT_ACCEPTED for a VIDEOINFOHEADER2 marked interlaced and for
// any other format type; E_POINTER when the block is missing or too short for its header.
HRESULT ReadVideoFormat(const AM_MEDIA_TYPE& mt, const BITMAPINFOHEADER** header,
                        REFERENCE_TIME* avgTimePerFrame);

// Bytes of one picture of the format code states at width x |height|: 3/2 per pixel for I420
// and YV12, 2 for YUYV, 3 and 4 for RGB. 0 for an unknown code or a size that does not fit.
uint64_t InputPictureBytes(int code, LONG width, LONG height);

// A picture of the input on its way to the engine. I420 and YV12 go as they stand (the planes
// point into the sample); YUYV and RGB are converted to I420 (BT.601, limited range; bottom-up
// RGB read bottom-up) into storage of the object's own, made by Prepare.
class CInputPicture {
public:
    // Storage for pictures of code at width x |height|. E_OUTOFMEMORY, E_INVALIDARG for an
    // unknown code.
    HRESULT Prepare(int code, LONG width, LONG height);
    // The engine's picture of the sample's bytes at data (InputPictureBytes of them at least).
    // E_FAIL before Prepare.
    HRESULT Fill(const BYTE* data, x264_picture_t* picture);

private:
    int m_code = 0;
    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_converted;
};
