// Where the picture of an uncompressed video sample lies in its buffer, for the four formats the
// decoder delivers, as the Windows formats of those names lay them out: YV12 (Y, then V, then U
// at half width and height, rounded up), YUY2 (rows of whole pixel pairs), RGB32 and RGB24
// (rows padded to a DWORD, bottom-up unless the height is negative).
#pragma once

#include <cstddef>

#include "platform/dshow/dshow.h"

namespace korvan::host {

enum class PictureFormat { YV12, YUY2, RGB32, RGB24 };

struct PicturePlane {
    size_t offset = 0;   // of the plane's top row in the buffer
    ptrdiff_t pitch = 0; // from one shown row to the next (negative for bottom-up pictures)
    size_t rowBytes = 0; // bytes of a shown row
    LONG rows = 0;       // shown rows
};

struct PictureLayout {
    PictureFormat format = PictureFormat::YV12;
    LONG width = 0; // the shown picture (rcSource, else the bitmap)
    LONG height = 0;
    REFERENCE_TIME avgTimePerFrame = 0;
    int planeCount = 0;
    PicturePlane planes[3]; // in buffer order: Y, V, U for YV12
    size_t bufferBytes = 0; // the buffer a picture needs
};

// The format's name as --format spells it, and back.
const char* PictureFormatName(PictureFormat format);
bool ParsePictureFormat(const char* name, PictureFormat* format);
const GUID& PictureFormatSubtype(PictureFormat format);

// The layout of pictures of type: false for another subtype or format block, or a picture size
// that is 0 or does not fit in memory.
bool DescribePicture(const AM_MEDIA_TYPE& type, PictureLayout* layout);

} // namespace korvan::host
