// The host program's reading of an MP4/Matroska decoder configuration (avcC) and the media type
// it offers for it: every parameter set of the record reaches the decoder's format block.
#include <gtest/gtest.h>

#include "media/h264_media_types.h"

namespace {

using Bytes = std::vector<BYTE>;
using korvan::host::H264StreamInfo;

// The low five bits of the first byte give the NAL unit type: 7 for the sequence sets, 8 for the
// picture sets. All four differ in length and content, so a dropped, repeated or swapped set shows
// up in a comparison.
const Bytes kSps0 = {0x67, 0x64, 0x00, 0x0C, 0xAC, 0xD9};
const Bytes kSps1 = {0x67, 0x64, 0x00, 0x0C, 0x5A, 0xB2, 0x40};
const Bytes kPps0 = {0x68, 0xEB, 0xE3, 0xCB};
const Bytes kPps1 = {0x68, 0x4B, 0x8F, 0x2C, 0x8B};

// An avcC record: version 1, High profile, level 1.2, 4-byte lengths, then the sets.
Bytes Record(const std::vector<Bytes>& sps, const std::vector<Bytes>& pps) {
    // The count shares its byte with three set bits, so two sets give 0xE2; more than 31 would
    // spill into those bits.
    Bytes r = {0x01, 0x64, 0x00, 0x0C, 0xFF, static_cast<BYTE>(0xE0 | sps.size())};
    auto add = [&r](const Bytes& unit) {
        // Big-endian 16-bit length: a 6-byte set is preceded by 00 06.
        r.push_back(static_cast<BYTE>(unit.size() >> 8));
        r.push_back(static_cast<BYTE>(unit.size()));
        r.insert(r.end(), unit.begin(), unit.end());
    };
    for (const Bytes& unit : sps)
        add(unit);
    r.push_back(static_cast<BYTE>(pps.size()));
    for (const Bytes& unit : pps)
        add(unit);
    return r;
}

// Copies the bytes out, so the result doesn't depend on type's lifetime. The format block must be
// an MPEG2VIDEOINFO, whose sequence header runs on past the struct's declared array.
Bytes SequenceHeader(const CMediaType& type) {
    const auto* mpeg2 = reinterpret_cast<const MPEG2VIDEOINFO*>(type.pbFormat);
    const BYTE* header = reinterpret_cast<const BYTE*>(mpeg2->dwSequenceHeader);
    return Bytes(header, header + mpeg2->cbSequenceHeader);
}

TEST(AvcConfiguration, EverySetOfTheRecordReachesTheFormatBlock) {
    const Bytes record = Record({kSps0, kSps1}, {kPps0, kPps1});
    H264StreamInfo info;
    info.width = 176;
    info.height = 144;
    ASSERT_EQ(korvan::host::ParseAvcDecoderConfiguration(record.data(), record.size(), &info),
              S_OK);
    EXPECT_EQ(info.sps, (std::vector<Bytes>{kSps0, kSps1}));
    EXPECT_EQ(info.pps, (std::vector<Bytes>{kPps0, kPps1}));
    EXPECT_EQ(info.nalLengthSize, 4);

    const std::vector<CMediaType> types = korvan::host::H264SourceTypes(info);
    ASSERT_EQ(types.size(), 2u);
    Bytes expected;
    // Sequence sets first, then picture sets, each behind a two-byte length whatever nalLengthSize
    // is, and without the record's count bytes: 8 + 9 + 6 + 7 = 30 bytes.
    for (const Bytes* unit : {&kSps0, &kSps1, &kPps0, &kPps1}) {
        expected.push_back(static_cast<BYTE>(unit->size() >> 8));
        expected.push_back(static_cast<BYTE>(unit->size()));
        expected.insert(expected.end(), unit->begin(), unit->end());
    }
    for (const CMediaType& type : types)
        EXPECT_EQ(SequenceHeader(type), expected);
}

TEST(AvcConfiguration, ARecordCutShortOrWithoutASetIsRefused) {
    const Bytes whole = Record({kSps0, kSps1}, {kPps0});
    H264StreamInfo info;
    // Of the 30 bytes, 6 leaves only the header, 10 ends two bytes into the first set, and 29
    // lacks just the last picture set's final byte.
    for (size_t cut : {size_t{6}, size_t{10}, whole.size() - 1}) {
        EXPECT_EQ(korvan::host::ParseAvcDecoderConfiguration(whole.data(), cut, &info),
                  E_INVALIDARG)
            << cut;
    }
    // Complete in its lengths, with a picture set count of 0, so the refusal here comes from the
    // absent set and not from truncation.
    const Bytes noPps = Record({kSps0}, {});
    EXPECT_EQ(korvan::host::ParseAvcDecoderConfiguration(noPps.data(), noPps.size(), &info),
              E_INVALIDARG);
}

} // namespace
