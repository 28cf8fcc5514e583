// The engine shell: opening, encoding, draining, and the identifying SEI in place of the
// engine's own version message.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/avc_encoder.h"
#include "encoder/version_sei.h"
#include "encoder_test_support.h"

namespace {

using korvan::test::DefaultParams;
using korvan::test::JoinNals;
using korvan::test::kNalAud;
using korvan::test::kNalIdr;
using korvan::test::kNalPps;
using korvan::test::kNalSei;
using korvan::test::kNalSps;
using korvan::test::Nal;
using korvan::test::ScopedTempDir;
using korvan::test::SplitAnnexB;
using korvan::test::SyntheticPictures;
using korvan::test::Unescape;
using Bytes = std::vector<uint8_t>;

// Encodes the same synthetic pictures through CAVCEncoder and through libx264 directly, and
// compares the two streams. EncodeThroughShell and EncodeThroughEngine both feed a number of
// pictures and then drain those still held, giving an AccessUnit for each picture that comes out.
// Types, HasUuid and WithoutSei reduce those bytes to what a test compares. The engine reuses its
// NAL buffers at the next call, so the bytes are joined into a vector of their own before encoding
// goes on.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// StreamIsTheEnginesOwnButForTheMessage finds these bytes once in libx264's own first access unit,
// which is what gives meaning to their absence from the shell's stream.
const Bytes kEngineUuid = {0xdc, 0x45, 0xe9, 0xbd, 0xe6, 0xd9, 0x48, 0xb7,
                           0x96, 0x2c, 0xd8, 0x20, 0xd9, 0x23, 0xee, 0xef};

// One coded picture: its bytes and its type.
struct AccessUnit {
    Bytes bytes;
    int type;
};

// Encodes count pictures and everything the engine holds, through the shell.
std::vector<AccessUnit> EncodeThroughShell(CAVCEncoder& shell, int count, int width = kWidth,
                                           int height = kHeight) {
    SyntheticPictures pictures(width, height);
    std::vector<AccessUnit> units;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(shell.Encode(&nals, &n, pictures.Next(), &out), S_OK);
        // S_OK with no NAL units means the engine took the picture and is holding it, for example
        // to reorder B-frames. Such pictures come out of later calls or of the drain below.
        if (n > 0)
            units.push_back({JoinNals(nals, n), out.i_type});
    }
    HRESULT hr;
    while ((hr = shell.EncodeDelayed(&nals, &n, &out)) == S_OK)
        if (n > 0)
            units.push_back({JoinNals(nals, n), out.i_type});
    // The loop ends on any result other than S_OK, so this tells a finished drain, S_FALSE, from a
    // failure.
    EXPECT_EQ(hr, S_FALSE);
    return units;
}

// The same pictures through libx264 alone.
std::vector<AccessUnit> EncodeThroughEngine(x264_param_t params, int count) {
    x264_t* h = x264_encoder_open(&params);
    EXPECT_TRUE(h);
    // A fatal gtest assertion needs a void function, so the failure is recorded above and an empty
    // list returned here. Callers notice it by the number of units.
    if (!h)
        return {};
    SyntheticPictures pictures(params.i_width, params.i_height);
    std::vector<AccessUnit> units;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    // The result is the size of the coded picture in bytes: zero while the engine holds pictures,
    // negative on failure. A failure therefore shows up as a missing unit.
    for (int i = 0; i < count; ++i)
        if (x264_encoder_encode(h, &nals, &n, pictures.Next(), &out) > 0)
            units.push_back({JoinNals(nals, n), out.i_type});
    // A null picture asks the engine for one it still holds, and the loop runs until none is left.
    while (x264_encoder_delayed_frames(h) > 0)
        if (x264_encoder_encode(h, &nals, &n, nullptr, &out) > 0)
            units.push_back({JoinNals(nals, n), out.i_type});
    x264_encoder_close(h);
    return units;
}

std::vector<int> Types(const Bytes& unit) {
    std::vector<int> types;
    for (const Nal& nal : SplitAnnexB(unit))
        types.push_back(nal.type);
    return types;
}

// The search runs on the unescaped payload, because an emulation prevention byte inserted by the
// NAL coding could break up the sequence. The unit's type is not looked at.
bool HasUuid(const Nal& nal, const Bytes& uuid) {
    const Bytes rbsp = Unescape(nal);
    return std::search(rbsp.begin(), rbsp.end(), uuid.begin(), uuid.end()) != rbsp.end();
}

// The stream without any SEI unit.
Bytes WithoutSei(const std::vector<AccessUnit>& units) {
    // Drops every SEI unit, not just the identifying message, and joins the rest. Picture
    // boundaries are lost, so picture types have to be compared separately.
    Bytes stream;
    for (const AccessUnit& unit : units)
        for (const Nal& nal : SplitAnnexB(unit.bytes))
            if (nal.type != kNalSei)
                stream.insert(stream.end(), nal.bytes.begin(), nal.bytes.end());
    return stream;
}

class EngineShell : public ::testing::Test {
protected:
    ScopedTempDir tmp;
};

TEST_F(EngineShell, EncodeNeedsAnOpenEngine) {
    CAVCEncoder shell;
    SyntheticPictures pictures(kWidth, kHeight);
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    EXPECT_EQ(shell.Encode(&nals, &n, pictures.Next(), &out), E_POINTER);
    EXPECT_EQ(shell.EncodeDelayed(&nals, &n, &out), E_POINTER);
    EXPECT_EQ(shell.Open(nullptr), E_POINTER);
    EXPECT_EQ(shell.DelayedFrames(), 0);

    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    ASSERT_EQ(shell.Open(&params), S_OK);
    // From here the engine is open and a single argument is null in each call, so E_POINTER can
    // only come from that argument.
    EXPECT_EQ(shell.Encode(nullptr, &n, pictures.Next(), &out), E_POINTER);
    EXPECT_EQ(shell.Encode(&nals, &n, nullptr, &out), E_POINTER);
    EXPECT_EQ(shell.Encode(&nals, &n, pictures.Next(), nullptr), E_POINTER);
    shell.Close();
    EXPECT_FALSE(shell.IsOpen());
    EXPECT_EQ(shell.Encode(&nals, &n, pictures.Next(), &out), E_POINTER);
}

TEST_F(EngineShell, RefusedParametersLeaveItClosed) {
    CAVCEncoder shell;
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    params.x264.i_width = 0;
    EXPECT_EQ(shell.Open(&params), E_FAIL);
    EXPECT_FALSE(shell.IsOpen());
    // A pass without a statistics file cannot start.
    params = DefaultParams(kWidth, kHeight);
    params.x264.rc.b_stat_write = 1;
    EXPECT_EQ(shell.Open(&params), E_FAIL);
    EXPECT_FALSE(shell.IsOpen());
    EXPECT_TRUE(tmp.Entries().empty());
}

TEST_F(EngineShell, SecondOpenReplacesTheFirstEngine) {
    // LeakSanitizer reports the first engine should the second open not close it.
    CAVCEncoder shell;
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    ASSERT_EQ(shell.Open(&params), S_OK);
    EncodeThroughShell(shell, 3);
    ASSERT_EQ(shell.Open(&params), S_OK);
    // Five pictures in and five out show that nothing from the first engine reaches the second
    // stream.
    const std::vector<AccessUnit> units = EncodeThroughShell(shell, 5);
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(Types(units[0].bytes).front(), kNalSei) << "a new stream starts with the message";
}

TEST_F(EngineShell, FirstAccessUnitLayout) {
    const struct {
        int repeatHeaders;
        int aud;
        std::vector<int> types;
    } cases[] = {
        {1, 0, {kNalSei, kNalSps, kNalPps, kNalIdr}},
        {1, 1, {kNalAud, kNalSei, kNalSps, kNalPps, kNalIdr}},
        // Without repeated headers the stream's only parameter sets lead it.
        {0, 0, {kNalSei, kNalSps, kNalPps, kNalIdr}},
        {0, 1, {kNalAud, kNalSei, kNalSps, kNalPps, kNalIdr}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "repeat headers " << c.repeatHeaders << ", aud " << c.aud);
        AVCEncoderParams params = DefaultParams(kWidth, kHeight);
        params.x264.b_repeat_headers = c.repeatHeaders;
        params.x264.b_aud = c.aud;
        CAVCEncoder shell;
        ASSERT_EQ(shell.Open(&params), S_OK);
        const std::vector<AccessUnit> units = EncodeThroughShell(shell, 10);
        ASSERT_EQ(units.size(), 10u);
        EXPECT_EQ(units[0].type, X264_TYPE_IDR);
        EXPECT_EQ(Types(units[0].bytes), c.types);
        // The message appears once, and the engine's own never; without repeated headers the
        // parameter sets appear once too.
        int seis = 0, sets = 0;
        for (const AccessUnit& unit : units)
            for (const Nal& nal : SplitAnnexB(unit.bytes)) {
                // Checked on every unit of every picture, since the engine's message must not slip
                // through later in the stream either.
                EXPECT_FALSE(HasUuid(nal, kEngineUuid));
                seis += nal.type == kNalSei;
                sets += nal.type == kNalSps || nal.type == kNalPps;
            }
        EXPECT_EQ(seis, 1);
        if (!c.repeatHeaders) {
            // One SPS and one PPS over all ten pictures.
            EXPECT_EQ(sets, 2);
        }
        // With an access unit delimiter in front, the message is the second unit, index 1;
        // otherwise it is the first.
        const Nal sei = SplitAnnexB(units[0].bytes)[c.aud ? 1 : 0];
        // Index 4 is the NAL header, right after a four-byte start code. 0x06 is type 6, SEI, with
        // both nal_ref_idc bits clear; with nal_ref_idc 3 the byte would be 0x66.
        EXPECT_EQ(sei.bytes[4], 0x06) << "nal_ref_idc 0";
        EXPECT_TRUE(HasUuid(sei, Bytes(VersionSeiUuid, VersionSeiUuid + 16)));
    }
}

TEST_F(EngineShell, LaterIdrPicturesRepeatTheSetsWithoutTheMessage) {
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    // IDR pictures come at most 8 pictures apart, so 30 pictures hold further ones no later than
    // at 8, 16 and 24. The floor of two at the end is looser than that.
    params.x264.i_keyint_max = 8;
    params.x264.i_keyint_min = 1;
    CAVCEncoder shell;
    ASSERT_EQ(shell.Open(&params), S_OK);
    const std::vector<AccessUnit> units = EncodeThroughShell(shell, 30);
    ASSERT_EQ(units.size(), 30u);
    int idr = 0;
    // Starts at 1 because the first access unit is the one that carries the message.
    for (size_t i = 1; i < units.size(); ++i) {
        const std::vector<int> types = Types(units[i].bytes);
        EXPECT_EQ(std::count(types.begin(), types.end(), kNalSei), 0) << "picture " << i;
        if (units[i].type == X264_TYPE_IDR) {
            ++idr;
            EXPECT_EQ(types, (std::vector<int>{kNalSps, kNalPps, kNalIdr})) << "picture " << i;
        }
    }
    EXPECT_GE(idr, 2);
}

TEST_F(EngineShell, StreamIsTheEnginesOwnButForTheMessage) {
    // Without B-frames pictures leave in input order; with up to 3 the engine may reorder and hold
    // them, so the drain has to deliver the rest.
    for (const int bframes : {0, 3}) {
        SCOPED_TRACE(testing::Message() << bframes << " B-frames");
        AVCEncoderParams params = DefaultParams(kWidth, kHeight);
        params.x264.i_bframe = bframes;
        params.x264.b_aud = 1;
        CAVCEncoder shell;
        ASSERT_EQ(shell.Open(&params), S_OK);
        const std::vector<AccessUnit> ours = EncodeThroughShell(shell, 40);
        const std::vector<AccessUnit> engine = EncodeThroughEngine(params.x264, 40);
        ASSERT_EQ(ours.size(), 40u) << "every picture comes out, the held ones included";
        ASSERT_EQ(ours.size(), engine.size());
        for (size_t i = 0; i < ours.size(); ++i)
            EXPECT_EQ(ours[i].type, engine[i].type) << i;
        EXPECT_EQ(WithoutSei(ours), WithoutSei(engine));
        // The engine's stream carries its own message once, in its first access unit.
        const std::vector<Nal> first = SplitAnnexB(engine[0].bytes);
        EXPECT_EQ(std::count_if(first.begin(), first.end(),
                                [](const Nal& nal) { return HasUuid(nal, kEngineUuid); }),
                  1);
    }
}

TEST_F(EngineShell, MessageOptionsAreTheEnginesVersionMessageOptions) {
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    const std::vector<AccessUnit> engine = EncodeThroughEngine(params.x264, 2);
    ASSERT_FALSE(engine.empty());
    std::string engineOptions;
    for (const Nal& nal : SplitAnnexB(engine[0].bytes))
        if (HasUuid(nal, kEngineUuid)) {
            const Bytes rbsp = Unescape(nal);
            const std::string text(rbsp.begin(), rbsp.end());
            const size_t at = text.find(" - options: ");
            ASSERT_NE(at, std::string::npos);
            // The marker is 12 characters long and the options run up to the terminating zero.
            // With the marker at 100 and the zero at 160, the text starts at 112 and has 160 - 100
            // - 12 = 48 characters.
            engineOptions = text.substr(at + 12, text.find('\0', at) - at - 12);
        }
    ASSERT_FALSE(engineOptions.empty());

    CAVCEncoder shell;
    ASSERT_EQ(shell.Open(&params), S_OK);
    x264_param_t open;
    // The text is built from the parameters read back from the open engine, not from those asked
    // for, since libx264 adjusts some while opening and its own message states the adjusted ones.
    ASSERT_EQ(shell.GetEngineParams(&open), S_OK);
    std::string options;
    ASSERT_EQ(EngineOptionText(open, &options), S_OK);
    EXPECT_EQ(options, engineOptions);
}

TEST_F(EngineShell, MessageTooLongIsLeftOut) {
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    std::string zones;
    // Builds neighbouring zones of ten pictures, "0,9,b=1.0/10,19,b=1.0" and so on up to 399. The
    // 40 zones make 537 characters of option text, while a factor of 1.0 leaves the bitrate as it
    // is.
    for (int i = 0; i < 40; ++i)
        zones +=
            (i ? "/" : "") + std::to_string(i * 10) + "," + std::to_string(i * 10 + 9) + ",b=1.0";
    // The parameters only point into the string, so zones must stay alive and unchanged while they
    // are in use.
    params.x264.rc.psz_zones = zones.data();
    CAVCEncoder shell;
    {
        korvan::test::IgnoreEngineLeaks zoneList;
        ASSERT_EQ(shell.Open(&params), S_OK);
    }
    const std::vector<AccessUnit> units = EncodeThroughShell(shell, 5);
    ASSERT_EQ(units.size(), 5u);
    // The message is dropped whole, not cut short, and neither the open nor the encoding fails for
    // it.
    EXPECT_EQ(Types(units[0].bytes), (std::vector<int>{kNalSps, kNalPps, kNalIdr}));
}

TEST_F(EngineShell, EngineFailureIsReported) {
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    CAVCEncoder shell;
    ASSERT_EQ(shell.Open(&params), S_OK);
    SyntheticPictures pictures(kWidth, kHeight);
    x264_picture_t* picture = pictures.Next();
    picture->img.i_csp = X264_CSP_MAX + 3; // a colour space the engine does not know
    x264_nal_t* nals = nullptr;
    // Starts at -1 so that the check for 0 proves that the failed call itself reset the count.
    int n = -1;
    x264_picture_t out;
    korvan::test::IgnoreEngineLeaks refusedPicture;
    EXPECT_EQ(shell.Encode(&nals, &n, picture, &out), E_FAIL);
    EXPECT_EQ(n, 0);
}

} // namespace
