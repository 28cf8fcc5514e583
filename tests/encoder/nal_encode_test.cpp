// The shell's NAL writer: start code or length, header byte, emulation prevention.
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/avc_encoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& payload, int refIdc = 0, int type = 6, int annexB = 1) {
    x264_nal_t nal{};
    nal.i_ref_idc = refIdc;
    nal.i_type = type;
    nal.p_payload = const_cast<uint8_t*>(payload.data());
    nal.i_payload = static_cast<int>(payload.size());
    Bytes out(5 + payload.size() + payload.size() / 2);
    int size = -1;
    EXPECT_EQ(CAVCEncoder::NalEncode(out.data(), &size, annexB, &nal), S_OK);
    EXPECT_GE(size, 0);
    out.resize(size);
    return out;
}

// The plain rule: a 03 before a byte of 0 to 3 that follows two written zeros of the payload.
Bytes ReferenceEscape(const Bytes& payload) {
    Bytes out;
    for (uint8_t b : payload) {
        const size_t n = out.size();
        if (n >= 2 && out[n - 1] == 0 && out[n - 2] == 0 && b <= 3)
            out.push_back(3);
        out.push_back(b);
    }
    return out;
}

TEST(NalEncode, EscapesThePayload) {
    const struct {
        Bytes payload;
        Bytes written;
    } cases[] = {
        {{0x00, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x00, 0x01}},
        {{0x00, 0x00, 0x04}, {0x00, 0x00, 0x04}},
        {{0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x03, 0x00, 0x00}},
        {{0x00, 0x00, 0x03}, {0x00, 0x00, 0x03, 0x03}},
        {{0x00, 0x00, 0x02, 0x00, 0x00, 0x01}, {0x00, 0x00, 0x03, 0x02, 0x00, 0x00, 0x03, 0x01}},
        // A payload that ends in two zeros is written as it stands.
        {{0x65, 0x00, 0x00}, {0x65, 0x00, 0x00}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        Bytes expected = {0x00, 0x00, 0x00, 0x01, 0x06};
        expected.insert(expected.end(), c.written.begin(), c.written.end());
        EXPECT_EQ(Encode(c.payload), expected);
    }
}

TEST(NalEncode, HeaderByteAndPrefix) {
    EXPECT_EQ(Encode({0xAA}, 3, 7)[4], 0x67);
    EXPECT_EQ(Encode({0xAA}, 0, 6)[4], 0x06);
    EXPECT_EQ(Encode({0xAA}, 2, 5)[4], 0x45);
    // Without start codes the unit is preceded by its big-endian length.
    EXPECT_EQ(Encode({0x00, 0x00, 0x01}, 3, 8, 0), (Bytes{0, 0, 0, 5, 0x68, 0, 0, 3, 1}));
}

TEST(NalEncode, NullArguments) {
    x264_nal_t nal{};
    uint8_t out[8];
    int size;
    EXPECT_EQ(CAVCEncoder::NalEncode(nullptr, &size, 1, &nal), E_POINTER);
    EXPECT_EQ(CAVCEncoder::NalEncode(out, nullptr, 1, &nal), E_POINTER);
    EXPECT_EQ(CAVCEncoder::NalEncode(out, &size, 1, nullptr), E_POINTER);
}

TEST(NalEncode, RandomPayloadsMatchThePlainRule) {
    std::mt19937 random(164);
    for (int round = 0; round < 2000; ++round) {
        // Mostly small values, so zero runs and escapable bytes are frequent.
        Bytes payload(random() % 300);
        for (uint8_t& b : payload)
            b = random() % 4 == 0 ? static_cast<uint8_t>(random())
                                  : static_cast<uint8_t>(random() % 4);
        const Bytes written = Encode(payload, round % 4, round % 32);
        ASSERT_LE(written.size(), 5 + payload.size() + payload.size() / 2);
        Bytes expected = {0x00, 0x00, 0x00, 0x01,
                          static_cast<uint8_t>((round % 4) * 32 + round % 32)};
        const Bytes escaped = ReferenceEscape(payload);
        expected.insert(expected.end(), escaped.begin(), escaped.end());
        ASSERT_EQ(written, expected) << "round " << round;
        // No start code can appear inside the payload.
        for (size_t i = 5; i + 2 < written.size(); ++i)
            ASSERT_FALSE(written[i] == 0 && written[i + 1] == 0 && written[i + 2] <= 2)
                << "round " << round << " at " << i;
    }
}

} // namespace
