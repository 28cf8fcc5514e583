// The 64-symbol text codec and byte-buffer fields.
#include <cstring>
#include <set>

#include "props_test_support.h"

namespace {

std::string Symbols(std::initializer_list<int> values) {
    std::string text;
    for (int v : values)
        text += kPSCodecAlphabet[v];
    return text;
}

CPSByteBuffer Decoded(const std::string& text, HRESULT* hr = nullptr) {
    CPSByteBuffer buffer;
    const HRESULT result = buffer.DecodeText(text);
    if (hr)
        *hr = result;
    return buffer;
}

TEST(PropsTextCodec, AlphabetIsSixtyFourPrintableSymbols) {
    std::set<char> seen;
    for (int k = 0; k < 64; ++k) {
        const char c = kPSCodecAlphabet[k];
        EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("-_", c)) << c;
        seen.insert(c);
    }
    EXPECT_EQ(64u, seen.size());
    EXPECT_EQ('\0', kPSCodecAlphabet[64]);
}

TEST(PropsTextCodec, EncodesLeastSignificantSixBitsFirst) {
    const BYTE abc[] = {0x61, 0x62, 0x63};
    std::string text;
    ASSERT_EQ(S_OK, PSEncodeText64(text, abc, 3));
    // 0x616263 = 24 * 2^18 + 22 * 2^12 + 9 * 2^6 + 35
    EXPECT_EQ("00000003" + Symbols({35, 9, 22, 24}), text);
    ASSERT_EQ(S_OK, PSEncodeText64(text, abc, 2));
    EXPECT_EQ("00000002" + Symbols({0, 8, 22, 24}), text);
}

TEST(PropsTextCodec, TextLengthFollowsTheCount) {
    const BYTE bytes[8] = {};
    const std::pair<size_t, size_t> lengths[] = {{0, 8},  {1, 12}, {2, 12}, {3, 12},
                                                 {4, 16}, {6, 16}, {7, 20}};
    for (const auto& [n, length] : lengths) {
        std::string text;
        ASSERT_EQ(S_OK, PSEncodeText64(text, bytes, n));
        EXPECT_EQ(length, text.size()) << n;
    }
    CPSByteBuffer empty;
    std::string text;
    EXPECT_EQ(S_OK, empty.EncodeText(text));
    EXPECT_EQ("00000000", text);
}

TEST(PropsTextCodec, EveryByteValueRoundTrips) {
    // All 256 values, at every position of a symbol group.
    for (size_t shift = 0; shift < 3; ++shift) {
        std::vector<BYTE> bytes(shift, 0x5A);
        for (int v = 0; v < 256; ++v)
            bytes.push_back(static_cast<BYTE>(v));
        CPSByteBuffer source;
        ASSERT_EQ(S_OK, source.Assign(bytes.data(), bytes.size()));
        std::string text;
        ASSERT_EQ(S_OK, source.EncodeText(text));
        HRESULT hr = E_FAIL;
        CPSByteBuffer back = Decoded(text, &hr);
        EXPECT_EQ(S_OK, hr);
        ASSERT_EQ(bytes.size(), back.count);
        EXPECT_EQ(0, std::memcmp(bytes.data(), back.data, bytes.size()));
    }
}

TEST(PropsTextCodec, CountFieldRules) {
    const std::string group = Symbols({35, 9, 22, 24});
    struct Case {
        std::string text;
        HRESULT hr;
        DWORD count;
    } cases[] = {
        {"", E_FAIL, 0},
        {"0000000", E_FAIL, 0},   // shorter than the count field
        {"00000000", S_FALSE, 0}, // count 0
        {"00000000" + group, S_FALSE, 0},
        {"x0000003" + group, S_OK, 3}, // the first character is not read
        {"00000003" + group, S_OK, 3},
        {"1000000"
         "3" +
             group,
         S_OK, 3},                       // only characters 2 to 8 count
        {"0-000001" + group, E_FAIL, 0}, // a negative count names no bytes
        {"0 12abcd" + group, S_OK, 12},  // read as atol reads
        {"0abcdefg" + group, S_FALSE, 0},
    };
    for (const Case& c : cases) {
        HRESULT hr = S_OK;
        CPSByteBuffer buffer = Decoded(c.text, &hr);
        EXPECT_EQ(c.hr, hr) << c.text;
        EXPECT_EQ(c.count, buffer.count) << c.text;
        EXPECT_EQ(c.count == 0, buffer.data == nullptr) << c.text;
    }
}

TEST(PropsTextCodec, BytesBeyondTheSymbolsAreZero) {
    // A count of 9 with one group of symbols: 3 bytes from the text, 6 zero bytes.
    CPSByteBuffer buffer = Decoded("00000009" + Symbols({35, 9, 22, 24}));
    ASSERT_EQ(9u, buffer.count);
    const BYTE expected[9] = {0x61, 0x62, 0x63, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, buffer.data, 9));
    // A count of 2 ignores the third byte of the group and any symbols after it.
    buffer = Decoded("00000002" + Symbols({35, 9, 22, 24, 1, 2, 3, 4}));
    ASSERT_EQ(2u, buffer.count);
    EXPECT_EQ(0x61, buffer.data[0]);
    EXPECT_EQ(0x62, buffer.data[1]);
}

TEST(PropsTextCodec, LenientSymbols) {
    // A character outside the alphabet counts as 64: its seventh bit lands in the next field.
    // "!" in the first position gives v = 64 (bit 6 set): bytes 0x00, 0x00, 0x40.
    CPSByteBuffer buffer = Decoded("00000003!" + Symbols({0, 0, 0}));
    ASSERT_EQ(3u, buffer.count);
    EXPECT_EQ(0x00, buffer.data[0]);
    EXPECT_EQ(0x00, buffer.data[1]);
    EXPECT_EQ(0x40, buffer.data[2]);
    // A short last group reads its missing symbols as 0.
    buffer = Decoded("00000003" + Symbols({35, 9}));
    ASSERT_EQ(3u, buffer.count);
    EXPECT_EQ(0x00, buffer.data[0]);
    EXPECT_EQ(0x02, buffer.data[1]);
    EXPECT_EQ(0x63, buffer.data[2]);
}

TEST(PropsTextCodec, DecodeReplacesOldBytes) {
    CPSByteBuffer buffer;
    const BYTE old[] = {9, 9};
    buffer.Assign(old, 2);
    EXPECT_EQ(E_FAIL, buffer.DecodeText("short"));
    EXPECT_EQ(nullptr, buffer.data);
    EXPECT_EQ(0u, buffer.count);
}

TEST(PropsTextCodec, ByteBufferCopiesOwnTheirBytes) {
    const BYTE bytes[] = {1, 2, 3};
    CPSByteBuffer a;
    a.Assign(bytes, 3);
    CPSByteBuffer b = a;
    ASSERT_NE(a.data, b.data);
    b.data[0] = 7;
    EXPECT_EQ(1, a.data[0]);
    CPSByteBuffer c = std::move(a);
    EXPECT_EQ(nullptr, a.data);
    EXPECT_EQ(3u, c.count);
    c = b;
    EXPECT_EQ(7, c.data[0]);
}

} // namespace
