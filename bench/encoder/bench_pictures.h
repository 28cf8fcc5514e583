// The pictures every encoder benchmark encodes: ffmpeg's testsrc2 at a size, in one of the
// encoder's input formats, made once per process with ffmpeg's own conversion and kept in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dshow/dshow.h"

namespace encoder_bench {

// The input formats benchmarked. RGB32 is bottom-up, as a BI_RGB picture with a positive height
// is stored.
enum class InputFormat { I420, RGB32, YUY2 };

const char* FormatName(InputFormat format);

struct PictureSize {
    int width;
    int height;
};

std::string SizeName(PictureSize size);

// Bytes of one picture of format at size.
size_t PictureBytes(InputFormat format, PictureSize size);

// The source's media type for the pictures: FORMAT_VideoInfo, 25 pictures a second.
CMediaType PictureType(InputFormat format, PictureSize size);

// The frame duration of PictureType, in 100-ns units.
inline constexpr REFERENCE_TIME kFrameDuration = 400000;

// Distinct pictures in a set; a run cycles through them. One second of the clip: enough motion
// for the look-ahead to work on, small enough to keep 1080p RGB32 in memory (about 200 MB).
inline constexpr int kDistinctPictures = 25;

using PictureSet = std::vector<std::vector<uint8_t>>;

// The set of format at size, made by ffmpeg on the first call for that pair. The sets of the size
// asked for last are kept (a call for another size releases them all). Empty when ffmpeg fails.
const PictureSet& Pictures(InputFormat format, PictureSize size);

// The set as 4:2:0 pictures the way the encoder brings the format to the engine: I420 as it
// stands, RGB32 and YUY2 through libyuv's ARGBToI420 (bottom-up) and YUY2ToI420. Kept like
// Pictures.
const PictureSet& EnginePictures(InputFormat format, PictureSize size);

// The libyuv conversion the encoder does for format (nothing for I420) of one picture at src
// into the I420 planes at dst (PictureBytes(I420) bytes). false when libyuv refuses.
bool ConvertToI420(InputFormat format, PictureSize size, const uint8_t* src, uint8_t* dst);

} // namespace encoder_bench
