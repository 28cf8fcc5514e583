// What the extension of a decode's output file says it holds: .y4m YV12 pictures in YUV4MPEG2;
// .yuv raw YV12 or YUY2 pictures; .rgb raw RGB24 or RGB32 pictures; .yv12, .yuy2, .rgb24 and
// .rgb32 raw pictures of that format. Other names (no extension, /dev/null) say nothing.
#pragma once

#include <string>

#include "decode/picture_layout.h"

namespace korvan::host {

// false with *error (one line) when the extension of path names pictures other than format's.
bool OutputNameFitsFormat(const std::string& path, PictureFormat format, std::string* error);

// Whether path names a YUV4MPEG2 file (.y4m).
bool IsY4mName(const std::string& path);

} // namespace korvan::host
