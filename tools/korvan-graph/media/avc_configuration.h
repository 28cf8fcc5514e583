// H.264 in MP4 and Matroska: the decoder configuration record (avcC) made from a stream's SPS
// and PPS, and access units rewritten from start codes to length-prefixed NAL units.
#pragma once

#include <vector>

#include "media/h264_parameter_sets.h"

namespace korvan::host {

// An avcC record with 4-byte NAL lengths holding one SPS and one PPS (the units as they stand,
// header byte included), profile, compatibility and level from the SPS; for the High profiles
// the chroma format and bit depths follow, with no SPS extension.
std::vector<BYTE> BuildAvcDecoderConfiguration(const NalUnit& spsUnit, const NalUnit& ppsUnit,
                                               const SequenceParameterSet& sps);

// Every NAL unit of an Annex-B access unit behind its length as a 4-byte big-endian number.
std::vector<BYTE> ToLengthPrefixed(const BYTE* data, size_t size);

} // namespace korvan::host
