// H.264 fixtures taken apart for the decoder tests: NAL units and access units of an Annex-B
// stream, their length-prefixed form, and the kit decoder's pictures of a list of samples.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/umc/h264_video_decoder.h"
#include "platform/umc/video_data.h"
#include "platform/win32/windows.h"

namespace decoder_test {

using Bytes = std::vector<BYTE>;

inline Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(KORVAN_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(in.good()) << name;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct NalUnit {
    size_t startCode = 0; // where its start code (3 or 4 bytes) begins
    size_t payload = 0;   // where its header byte is
    size_t length = 0;    // header and payload, trailing zero bytes excluded
    int Type(const Bytes& s) const { return s[payload] & 0x1F; }
};

// The units of an Annex-B stream, in order.
inline std::vector<NalUnit> SplitNalUnits(const Bytes& s) {
    std::vector<size_t> codes; // positions of 00 00 01
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            codes.push_back(i);
            i += 2;
        }
    std::vector<NalUnit> units;
    for (size_t k = 0; k < codes.size(); ++k) {
        NalUnit u;
        u.startCode = codes[k] > 0 && s[codes[k] - 1] == 0 ? codes[k] - 1 : codes[k];
        u.payload = codes[k] + 3;
        size_t end = k + 1 < codes.size() ? codes[k + 1] : s.size();
        while (end > u.payload + 1 && s[end - 1] == 0)
            --end;
        u.length = end - u.payload;
        units.push_back(u);
    }
    return units;
}

struct AccessUnit {
    Bytes bytes;              // as in the stream, from the first unit's start code
    std::vector<Bytes> units; // each unit's header and payload
    bool idr = false;
};

// Access units: a new one begins at a delimiter, SEI or parameter set behind a slice, and at a
// slice with first_mb_in_slice 0 behind a slice.
inline std::vector<AccessUnit> SplitAccessUnits(const Bytes& s) {
    std::vector<AccessUnit> aus;
    bool sliceSeen = false;
    const std::vector<NalUnit> units = SplitNalUnits(s);
    for (size_t k = 0; k < units.size(); ++k) {
        const NalUnit& u = units[k];
        const int t = u.Type(s);
        const bool slice = t == 1 || t == 5;
        const bool firstMb = slice && (s[u.payload + 1] & 0x80);
        if (aus.empty() || (sliceSeen && ((t >= 6 && t <= 9) || firstMb))) {
            aus.emplace_back();
            sliceSeen = false;
        }
        const size_t end = k + 1 < units.size() ? units[k + 1].startCode : s.size();
        aus.back().bytes.insert(aus.back().bytes.end(), s.begin() + u.startCode, s.begin() + end);
        aus.back().units.emplace_back(s.begin() + u.payload, s.begin() + u.payload + u.length);
        aus.back().idr |= t == 5;
        sliceSeen |= slice;
    }
    return aus;
}

// The units behind big-endian length fields of width bytes.
inline Bytes LengthPrefixed(const std::vector<Bytes>& units, int width) {
    Bytes out;
    for (const Bytes& u : units) {
        for (int b = width - 1; b >= 0; --b)
            out.push_back(static_cast<BYTE>(u.size() >> (8 * b)));
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

inline Bytes AnnexB(const std::vector<Bytes>& units) {
    Bytes out;
    for (const Bytes& u : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

// Decodes the samples in order with the kit decoder into YV12 pictures of width x height, and
// drains it; every picture's bytes in display order.
inline std::vector<Bytes> DecodeSamples(const std::vector<Bytes>& samples, Ipp32s width,
                                        Ipp32s height) {
    std::vector<Bytes> pictures;
    UMC::H264VideoDecoder decoder;
    UMC::H264VideoDecoderParams params;
    params.numThreads = 1;
    params.info.streamType = UMC::H264_VIDEO;
    params.info.width = width;
    params.info.height = height;
    EXPECT_EQ(decoder.Init(&params), UMC::UMC_OK);
    UMC::VideoData picture;
    EXPECT_EQ(picture.Init(width, height, UMC::YV12), UMC::UMC_OK);
    EXPECT_EQ(picture.Alloc(), UMC::UMC_OK);
    auto take = [&] {
        pictures.emplace_back(picture.GetBufferPointer(),
                              picture.GetBufferPointer() + picture.GetDataSize());
    };
    for (const Bytes& sample : samples) {
        Bytes copy = sample;
        UMC::MediaData input;
        input.SetBufferPointer(copy.data(), copy.size());
        input.SetDataSize(copy.size());
        while (input.GetDataSize() > 0) {
            const UMC::Status s = decoder.GetFrame(&input, &picture);
            if (s == UMC::UMC_OK)
                take();
            else if (s != UMC::UMC_ERR_NOT_ENOUGH_DATA) {
                ADD_FAILURE() << "decoder failed: " << s;
                return pictures;
            }
        }
    }
    while (decoder.GetFrame(nullptr, &picture) == UMC::UMC_OK)
        take();
    return pictures;
}

} // namespace decoder_test
