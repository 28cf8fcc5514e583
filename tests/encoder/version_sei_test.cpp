// The identifying SEI message: its layout, its size coding and the option text it carries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/pass_stats_file.h"
#include "encoder/version_sei.h"
#include "encoder_test_support.h"
#include "props/text_codec.h"

namespace {

using korvan::test::DefaultParams;
using Bytes = std::vector<uint8_t>;

// The 64-symbol text that follows the message's wording, decoded.
std::string DecodeOptions(const std::string& text) {
    // Takes what follows the first colon and space, asks for the decoded size, then decodes into a
    // string of that size. The wording before the options must therefore not contain that pair
    // itself.
    const size_t lead = text.find(": ");
    EXPECT_NE(lead, std::string::npos);
    const std::string encoded = text.substr(lead + 2);
    const LONG count = PSDecodeCount64(encoded);
    EXPECT_GT(count, 0);
    // An EXPECT does not stop the function, so a count of zero or less is turned into an empty
    // string here; a negative one would otherwise convert to a huge size.
    std::string decoded(count > 0 ? count : 0, '\0');
    PSDecodeSymbols64(encoded, reinterpret_cast<BYTE*>(decoded.data()), decoded.size());
    return decoded;
}

// The size covers the 16-byte UUID, the text and its NUL, so it is the length plus 17, written as
// FF for each full 255 and then the rest. 300 gives 317 = 255 + 62, hence FF 3E; 1199 gives 1216 =
// 4 * 255 + 196, hence four FF and C4. 238 gives exactly 255, which still needs the closing 00.
TEST(VersionSei, SizeFieldCoding) {
    const struct {
        size_t length;
        Bytes size;
    } cases[] = {{200, {217}},
                 {238, {0xFF, 0x00}},
                 {300, {0xFF, 0x3E}},
                 {1199, {0xFF, 0xFF, 0xFF, 0xFF, 0xC4}}};
    for (const auto& c : cases) {
        Bytes rbsp;
        AppendUserDataSei(std::string(c.length, 'a'), &rbsp);
        ASSERT_EQ(rbsp[0], kSeiUserDataUnregistered);
        EXPECT_EQ(Bytes(rbsp.begin() + 1, rbsp.begin() + 1 + c.size.size()), c.size) << c.length;
        // Offset of the UUID: one payload type byte plus however many bytes the size took.
        const size_t uuid = 1 + c.size.size();
        EXPECT_EQ(Bytes(rbsp.begin() + uuid, rbsp.begin() + uuid + 16),
                  Bytes(VersionSeiUuid, VersionSeiUuid + 16));
        // The text, its NUL, the stop bit.
        ASSERT_EQ(rbsp.size(), uuid + 16 + c.length + 2);
        EXPECT_EQ(rbsp[rbsp.size() - 2], 0x00);
        EXPECT_EQ(rbsp.back(), 0x80);
    }
}

TEST(VersionSei, UuidSurvivesEmulationPrevention) {
    // A size field ending in 00 is the worst case before the UUID.
    Bytes rbsp;
    // 238 + 17 is 255, so the size field is FF 00. One more zero at the start of the UUID could
    // form a pair after which an escape byte 03 might be inserted.
    AppendUserDataSei(std::string(238, 'x'), &rbsp);
    x264_nal_t nal{};
    // Type 6 is the SEI unit in H.264.
    nal.i_type = 6;
    nal.p_payload = rbsp.data();
    nal.i_payload = static_cast<int>(rbsp.size());
    // Room for the start code and header plus twice the payload, more than escaping can add, since
    // it inserts at most one byte after two.
    Bytes written(5 + rbsp.size() * 2);
    int size = 0;
    ASSERT_EQ(CAVCEncoder::NalEncode(written.data(), &size, 1, &nal), S_OK);
    // Start code, header, payload type, FF 00, then the UUID as it stands.
    EXPECT_EQ(Bytes(written.begin() + 8, written.begin() + 24),
              Bytes(VersionSeiUuid, VersionSeiUuid + 16));
}

TEST(VersionSei, TextCarriesTheEngineOptionsInFull) {
    AVCEncoderParams params = DefaultParams(320, 240);
    std::string options;
    ASSERT_EQ(EngineOptionText(params.x264, &options), S_OK);
    EXPECT_NE(options.find("bframes="), std::string::npos);
    EXPECT_EQ(options.find("320x240"), std::string::npos) << "no picture size";

    Bytes rbsp;
    ASSERT_EQ(WriteVersionSei(params.x264, &rbsp), S_OK);
    // Reads the size back: position 0 is the payload type, each FF adds 255 and the first other
    // byte ends the field. For FF 3E the loop stops at 2 and gives 255 + 62 = 317.
    size_t at = 1;
    while (rbsp[at] == 0xFF)
        ++at;
    const size_t size = (at - 1) * 255 + rbsp[at];
    ++at;
    // The payload is followed by a single byte, the one with the stop bit.
    ASSERT_EQ(rbsp.size(), at + size + 1);
    // Built from a C string, so it ends at the first NUL. The length check that follows then also
    // proves that no NUL stands inside the text.
    const std::string text(reinterpret_cast<const char*>(&rbsp[at + 16]));
    ASSERT_EQ(text.size() + 17, size);
    EXPECT_LE(text.size(), kVersionSeiMaxText);

    std::string encoded;
    ASSERT_EQ(EncodeText64(encoded, reinterpret_cast<const BYTE*>(options.data()),
                           static_cast<int>(options.size())),
              S_OK);
    EXPECT_NE(text.find(encoded), std::string::npos);
    EXPECT_EQ(DecodeOptions(text), options);
}

// S_FALSE is a success code to the SUCCEEDED macro, so a caller has to compare with S_OK to learn
// whether there is a message. In both parts of the test the output must be left without a partial
// text.
TEST(VersionSei, TextThatDoesNotFitIsLeftOut) {
    std::string text;
    EXPECT_EQ(FormatVersionSeiText(std::string(1150, 'A'), &text), S_FALSE);
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(FormatVersionSeiText(std::string(1000, 'A'), &text), S_OK);
    EXPECT_LE(text.size(), kVersionSeiMaxText);

    // Many zones make the engine's option text long.
    AVCEncoderParams params = DefaultParams(320, 240);
    // Builds 0,9,b=1.0/10,19,b=1.0/ and so on up to 399. The parameters keep a pointer into this
    // string, so it must stay alive and unchanged until the message has been written.
    std::string zones;
    for (int i = 0; i < 40; ++i)
        zones +=
            (i ? "/" : "") + std::to_string(i * 10) + "," + std::to_string(i * 10 + 9) + ",b=1.0";
    params.x264.rc.psz_zones = zones.data();
    // The byte already in the buffer shows that a message left out neither appends to the output
    // nor clears it.
    Bytes rbsp = {0x42};
    EXPECT_EQ(WriteVersionSei(params.x264, &rbsp), S_FALSE);
    EXPECT_EQ(rbsp, Bytes{0x42});
}

} // namespace
