// The media types an H.264 source offers the decoder, and the parsing of an MP4/Matroska
// decoder configuration (avcC) into the stream description.
#pragma once

#include <vector>

#include "media/compressed_stream.h"

namespace korvan::host {

// The avc1 FourCC subtype MP4 and Matroska splitters name length-prefixed H.264 by.
inline constexpr GUID kSubtypeAvc1 = FourCCSubtype(MakeFourCC('a', 'v', 'c', '1'));

// Takes the NAL length size, every SPS and PPS, profile and level of an avcC record into *info
// (framing length-prefixed). E_INVALIDARG for a record that is cut short or states no SPS or no
// PPS.
HRESULT ParseAvcDecoderConfiguration(const BYTE* data, size_t size, H264StreamInfo* info);

// The types a source pin offers for the stream, preferred first:
//   start codes:     H264 with a VIDEOINFOHEADER;
//   length-prefixed: avc1 with an MPEG2VIDEOINFO whose sequence header holds every SPS, then
//                    every PPS, as 2-byte-length-prefixed units and whose dwFlags is the NAL
//                    length size,
//                    then the same block as H264, the subtype decoders are registered for, so
//                    that the filter mapper finds one.
std::vector<CMediaType> H264SourceTypes(const H264StreamInfo& info);

} // namespace korvan::host
