// The conversion engine behind ColorSpaceConversion and the decoder's picture output.
#pragma once

#include <cstddef>
#include <vector>

#include "platform/umc/video_data.h"

namespace UMC {

// A view of 8-bit planar 4:2:0 YUV (Y, U, V), chroma rounded up for odd sizes.
struct YuvImage {
    const Ipp8u* y = nullptr;
    const Ipp8u* u = nullptr;
    const Ipp8u* v = nullptr;
    Ipp32s yPitch = 0;
    Ipp32s uPitch = 0;
    Ipp32s vPitch = 0;
    Ipp32s width = 0;
    Ipp32s height = 0;
    ColorMatrix matrix = COLOR_MATRIX_BT601;
    ColorRange range = COLOR_RANGE_LIMITED;
};

// The planes of a picture to be written.
struct PictureTarget {
    Ipp8u* plane[kMaxPlanes] = {};
    Ipp32s pitch[kMaxPlanes] = {};
};

// Writes a 4:2:0 image into the planes of one target format; 0 for success. scratch is storage
// the writer may use for itself.
typedef int (*PictureWriter)(const YuvImage& src, const PictureTarget& dst,
                             std::vector<Ipp8u>& scratch);

// Writes pictures into VideoData of any format at equal size. YUV targets take the values as
// they are; RGB targets are computed with the source's matrix and range and written top-down.
// Scratch storage grows to the largest picture seen and is kept.
class PictureConverter {
public:
    // src into dst's picture; dst must be writable and of src's size (UMC_ERR_INVALID_PARAMS
    // otherwise). dst then holds a picture: its byte count is its layout and it carries src's
    // colour description.
    Status Convert(const YuvImage& src, VideoData* dst);
    // A picture into another: the same format is copied exactly; otherwise the source must be
    // planar YUV (YV12, YUV420, YUV422, YUV411), else UMC_ERR_UNSUPPORTED.
    Status Convert(const VideoData& src, VideoData* dst);

private:
    Status ConvertImage(const YuvImage& src, VideoData* dst);
    Status ConvertPicture(const VideoData& src, VideoData* dst);
    // An RGB target by the matrix's own equations (see yuv_to_rgb.h).
    int WriteOwnEquations(const YuvImage& src, const PictureTarget& dst, ColorFormat format);
    static Ipp8u* Scratch(std::vector<Ipp8u>& buffer, size_t bytes);

    std::vector<Ipp8u> m_chroma; // 4:2:0 chroma of a 4:2:2 or 4:1:1 source
    std::vector<Ipp8u> m_strip;  // 32-bit rows on the way to another RGB format
};
// One chroma plane of 4:2:2 down to 4:2:0: rows averaged in pairs, rounding half up.
void ChromaI422ToI420(const Ipp8u* plane, Ipp32s pitch, Ipp32s height, Ipp8u* out, Ipp32s outPitch,
                      Ipp32s width);
// The plain 4:2:0 <-> 4:1:1 and 4:2:0 -> 9-bit-chroma (YVU9) resamplers. Chroma is averaged
// over the source samples a target sample covers, rounding half up; edges repeat the last
// sample.
void ChromaI420ToI411(const YuvImage& src, Ipp8u* u, Ipp8u* v, Ipp32s pitch);
void ChromaI411ToI420(const Ipp8u* u, const Ipp8u* v, Ipp32s pitch, Ipp32s width, Ipp32s height,
                      Ipp8u* outU, Ipp8u* outV, Ipp32s outPitch);
void ChromaI420ToYvu9(const YuvImage& src, Ipp8u* u, Ipp8u* v, Ipp32s pitch);

} // namespace UMC
