// H.264 input types as a splitter of MP4 or Matroska files proposes them: subtype avc1 with an
// MPEG2VIDEOINFO block whose sequence header holds the parameter sets as 2-byte-length-prefixed
// units. Shared by the decoder's tests, fuzzer and benchmark.
#pragma once

#include <algorithm>
#include <cstring>
#include <vector>

#include "filterbase/em_media_type.h"

namespace decoder_test {

// The block ends exactly where the sequence header does (or at the structure's end), so a read
// past the codec data is a read past the block. dwFlags is the NAL length size; an empty
// sequence header gives a type without codec data.
inline CEMMediaType Mpeg2InputType(const std::vector<BYTE>& sequenceHeader, DWORD flags,
                                   LONG width = 176, LONG height = 144) {
    const size_t header = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    std::vector<BYTE> block(std::max(sizeof(MPEG2VIDEOINFO), header + sequenceHeader.size()), 0);
    MPEG2VIDEOINFO info{};
    info.hdr.AvgTimePerFrame = 400000;
    info.hdr.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.hdr.bmiHeader.biWidth = width;
    info.hdr.bmiHeader.biHeight = height;
    info.hdr.bmiHeader.biPlanes = 1;
    info.hdr.bmiHeader.biCompression = 0x31637661; // 'avc1'
    info.cbSequenceHeader = static_cast<DWORD>(sequenceHeader.size());
    info.dwFlags = flags;
    std::memcpy(block.data(), &info, header);
    std::copy(sequenceHeader.begin(), sequenceHeader.end(), block.begin() + header);
    CEMMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_AVC1);
    type.SetFormatType(&FORMAT_MPEG2Video);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return type;
}

} // namespace decoder_test
