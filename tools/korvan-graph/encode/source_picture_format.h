// The uncompressed picture formats the encode path offers the encoder, as the Windows formats
// of those names lay them out: I420 (Y, then U, then V at half width and height, rounded up),
// YV12 (Y, V, U), YUY2 (rows of pixel pairs), RGB24 and RGB32 (B, G, R[, X] bytes, rows padded
// to a DWORD, bottom-up unless the type's height is negative), and their conversion from 4:2:0
// with libyuv (BT.601, limited range, for RGB).
#pragma once

#include <string>

#include "platform/dshow/dshow.h"

namespace korvan::host {

enum class SourceFormat { I420, YV12, YUY2, RGB24, RGB32 };

// The format's name as --input-format spells it, and back.
const char* SourceFormatName(SourceFormat format);
bool ParseSourceFormat(const std::string& name, SourceFormat* format);
bool IsRgbFormat(SourceFormat format);

// The bytes of one picture of the format.
size_t SourcePictureBytes(SourceFormat format, LONG width, LONG height);

// MEDIATYPE_Video with a VIDEOINFOHEADER: the format's subtype, biCompression its FourCC
// (BI_RGB for RGB), biHeight negative for top-down RGB, fixed-size samples of one picture.
CMediaType SourcePictureType(SourceFormat format, LONG width, LONG height,
                             REFERENCE_TIME avgTimePerFrame, bool topDown);
// The same pictures with a VIDEOINFOHEADER2 that states their picture aspect, from pixels of
// sarNum:sarDen (width * sarNum : height * sarDen, reduced); progressive (no interlace flags).
CMediaType SourcePictureTypeWithAspect(SourceFormat format, LONG width, LONG height,
                                       REFERENCE_TIME avgTimePerFrame, bool topDown, int sarNum,
                                       int sarDen);

// One I420 picture of width x height into out (SourcePictureBytes of the format). topDown
// only matters for RGB: false writes the bottom row first.
void ConvertFromI420(SourceFormat format, bool topDown, LONG width, LONG height, const BYTE* i420,
                     BYTE* out);

} // namespace korvan::host
