/*
 * Turns H.264 units from Annex-B form into what MP4 and Matroska store: the configuration record
 * and length-prefixed samples. Both functions write their length fields through AppendLength, and
 * the record announces the 4-byte lengths that ToLengthPrefixed writes, so the two must change
 * together.
 */
#include "media/avc_configuration.h"

namespace korvan::host {
namespace {

// Highest byte first: 300 in 2 bytes gives 01 2C. The length must fit in the given number of
// bytes.
void AppendLength(std::vector<BYTE>& out, size_t length, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<BYTE>(length >> (8 * i)));
}

bool HasChromaFields(int profileIdc) {
    return profileIdc == 100 || profileIdc == 110 || profileIdc == 122 || profileIdc == 144;
}

} // namespace

std::vector<BYTE> BuildAvcDecoderConfiguration(const NalUnit& spsUnit, const NalUnit& ppsUnit,
                                               const SequenceParameterSet& sps) {
    // The fifth byte holds the length size minus one in its low two bits, the sixth the SPS count
    // in its low five; the bits above are reserved and set to ones, giving FF and E1.
    std::vector<BYTE> record = {1,
                                static_cast<BYTE>(sps.profileIdc),
                                static_cast<BYTE>(sps.constraintFlags),
                                static_cast<BYTE>(sps.levelIdc),
                                0xFC | 3, // NAL lengths of 4 bytes
                                0xE0 | 1};
    AppendLength(record, spsUnit.size, 2);
    record.insert(record.end(), spsUnit.data, spsUnit.data + spsUnit.size);
    // The PPS count takes a whole byte, with no reserved bits.
    record.push_back(1);
    AppendLength(record, ppsUnit.size, 2);
    record.insert(record.end(), ppsUnit.data, ppsUnit.data + ppsUnit.size);
    if (HasChromaFields(sps.profileIdc)) {
        // Reserved bits are ones here too: 4:2:0 gives FD, and a depth of 10 bits, stored as 2,
        // gives FA. The closing zero is the count of SPS extensions.
        record.push_back(static_cast<BYTE>(0xFC | sps.chromaFormatIdc));
        record.push_back(static_cast<BYTE>(0xF8 | (sps.bitDepthLuma - 8)));
        record.push_back(static_cast<BYTE>(0xF8 | (sps.bitDepthChroma - 8)));
        record.push_back(0);
    }
    return record;
}

std::vector<BYTE> ToLengthPrefixed(const BYTE* data, size_t size) {
    std::vector<BYTE> out;
    // A 3-byte start code becomes a 4-byte length, one byte more per unit; the 16 spare bytes
    // usually avoid a reallocation.
    out.reserve(size + 16);
    for (const NalUnit& unit : SplitAnnexB(data, size)) {
        AppendLength(out, unit.size, 4);
        out.insert(out.end(), unit.data, unit.data + unit.size);
    }
    return out;
}

} // namespace korvan::host
