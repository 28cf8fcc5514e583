// Uncompressed video output types as a renderer proposes them.
#pragma once

#include <cstring>

#include "filterbase/em_media_type.h"

namespace decoder_test {

// A VIDEOINFOHEADER type of subtype at width x height (a negative height for top-down RGB),
// rcSource {0, 0, shownWidth, shownHeight} when those are given.
inline CEMMediaType VideoOutputType(const GUID& subtype, LONG width, LONG height, WORD bitCount,
                                    LONG shownWidth = 0, LONG shownHeight = 0) {
    VIDEOINFOHEADER vih{};
    vih.rcSource = {0, 0, shownWidth, shownHeight};
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = 400000;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = bitCount;
    vih.bmiHeader.biCompression = subtype.Data1;
    CEMMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    type.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    return type;
}

} // namespace decoder_test
