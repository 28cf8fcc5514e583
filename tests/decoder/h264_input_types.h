// H.264 input types with a VIDEOINFOHEADER or VIDEOINFOHEADER2 block, as an Annex-B source
// proposes them, optionally followed by codec data.
#pragma once

#include <cstring>
#include <vector>

#include "filterbase/em_media_type.h"

namespace decoder_test {

// Fills a BITMAPINFOHEADER, wraps it in a zeroed VIDEOINFOHEADER or VIDEOINFOHEADER2 and hands the
// bytes to the media type as its format block, with a format type that matches the header chosen.
// H264InputType forwards here without the last argument, so its types carry the older header.
// Fields that are not set, such as the rectangles and biSizeImage, stay zero.
inline CEMMediaType VideoInfoInputType(const GUID& subtype, DWORD compression, LONG width = 176,
                                       LONG height = 144, REFERENCE_TIME avgTimePerFrame = 400000,
                                       const std::vector<BYTE>& codecData = {},
                                       bool videoInfo2 = false) {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(BITMAPINFOHEADER);
    bih.biWidth = width;
    bih.biHeight = height;
    bih.biPlanes = 1;
    bih.biBitCount = 24;
    bih.biCompression = compression;
    std::vector<BYTE> block;
    if (videoInfo2) {
        VIDEOINFOHEADER2 vih{};
        vih.AvgTimePerFrame = avgTimePerFrame;
        vih.bmiHeader = bih;
        block.assign(reinterpret_cast<BYTE*>(&vih), reinterpret_cast<BYTE*>(&vih) + sizeof(vih));
    } else {
        VIDEOINFOHEADER vih{};
        vih.AvgTimePerFrame = avgTimePerFrame;
        vih.bmiHeader = bih;
        block.assign(reinterpret_cast<BYTE*>(&vih), reinterpret_cast<BYTE*>(&vih) + sizeof(vih));
    }
    // Codec data sits directly behind the header with no length field of its own: biSize stays 40,
    // so a reader finds the data only from the block being longer than the header structure.
    block.insert(block.end(), codecData.begin(), codecData.end());
    CEMMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(videoInfo2 ? &FORMAT_VideoInfo2 : &FORMAT_VideoInfo);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return type;
}

// The Annex-B input of most tests: subtype and biCompression H264.
inline CEMMediaType H264InputType(LONG width = 176, LONG height = 144,
                                  REFERENCE_TIME avgTimePerFrame = 400000,
                                  const std::vector<BYTE>& codecData = {}) {
    return VideoInfoInputType(MEDIASUBTYPE_H264, MEDIASUBTYPE_H264.Data1, width, height,
                              avgTimePerFrame, codecData);
}

} // namespace decoder_test
