// The stream corrector: its three modes byte for byte, the parameter sets it caches, real x264
// streams through it into the kit decoder, and samples whose bytes lie about their lengths.
#include "decoder/stream_corrector.h"

#include <cstring>
#include <random>

#include <gtest/gtest.h>

#include "avc_input_type.h"
#include "exact_sample.h"
#include "h264_test_streams.h"

namespace {

using decoder_test::AnnexB;
using decoder_test::Bytes;
using decoder_test::ExactSample;
using decoder_test::LengthPrefixed;

constexpr LONG kWidth = 176;
constexpr LONG kHeight = 144;

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

BITMAPINFOHEADER Avc1Header() {
    BITMAPINFOHEADER bih{};
    bih.biSize = sizeof(bih);
    bih.biWidth = kWidth;
    bih.biHeight = kHeight;
    bih.biPlanes = 1;
    bih.biCompression = 0x31637661; // 'avc1'
    return bih;
}

CEMMediaType Mpeg2Type(const Bytes& sequenceHeader, DWORD flags) {
    return decoder_test::Mpeg2InputType(sequenceHeader, flags, kWidth, kHeight);
}

// An H264 type with a VIDEOINFOHEADER or VIDEOINFOHEADER2 block followed by extra bytes.
template <typename Header> CEMMediaType VideoInfoType(const GUID& format, const Bytes& extra) {
    Bytes block(sizeof(Header) + extra.size(), 0);
    Header header{};
    header.bmiHeader = Avc1Header();
    std::memcpy(block.data(), &header, sizeof(header));
    if (!extra.empty())
        std::memcpy(block.data() + sizeof(Header), extra.data(), extra.size());
    CEMMediaType type;
    type.SetType(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_H264);
    type.SetFormatType(&format);
    type.SetFormat(block.data(), static_cast<ULONG>(block.size()));
    return type;
}

CEMMediaType AnnexBType() {
    return VideoInfoType<VIDEOINFOHEADER>(FORMAT_VideoInfo, {});
}

// Ten SPS bytes and four PPS bytes, and their forms in the format block and in the stream.
const Bytes kSps = {0x67, 0x42, 0x00, 0x1E, 0x95, 0xA8, 0x2C, 0x04, 0x9A, 0x10};
const Bytes kPps = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kSequenceHeader = Concat({{0x00, 0x0A}, kSps, {0x00, 0x04}, kPps});
const Bytes kBoth = Concat({{0, 0, 0, 1}, kSps, {0, 0, 0, 1}, kPps});

// Units of a made-up stream, each at least 4 bytes so no length form leaves a short tail.
const Bytes kIdr = {0x65, 0x88, 0x84, 0x21, 0x7F};
const Bytes kP = {0x41, 0x9A, 0x02, 0x1F};
const Bytes kSei = {0x06, 0x05, 0x01, 0x80};
const Bytes kAud = {0x09, 0xF0};
// Sets of id 1 (the id's Exp-Golomb code 010 behind the SPS's first three bytes, first in the
// PPS, which names SPS 1 as well), and other sets of id 0.
const Bytes kSps1 = {0x67, 0x42, 0x00, 0x1E, 0x5A, 0xA8, 0x2C, 0x04};
const Bytes kPps1 = {0x68, 0x4B, 0x8F, 0x20};
const Bytes kOtherSps = {0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40, 0x78};
const Bytes kOtherPps = {0x68, 0xEB, 0xE3, 0xCB, 0x22, 0xC0};

struct Corrected {
    HRESULT hr = E_FAIL;
    Bytes bytes;
    bool inPlace = false; // the output describes the sample's own bytes
    StreamCorrectorOutput out;
};

Corrected Correct(CVeltoH264StreamCorrector& corrector, const Bytes& data, bool sync) {
    ExactSample sample(data, sync);
    Corrected c;
    c.hr = corrector.Correct(&c.out, sample.get());
    if (c.out.data) {
        c.bytes.assign(c.out.data, c.out.data + c.out.length);
        c.inPlace = c.out.data == sample.data();
    }
    return c;
}

TEST(StreamCorrectorInitTest, SequenceHeaderBecomesStartCodeParameterSets) {
    CVeltoH264StreamCorrector corrector;
    const CEMMediaType type = Mpeg2Type(kSequenceHeader, 4);
    ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    EXPECT_EQ(corrector.GetMode(), 3);
    EXPECT_EQ(corrector.GetNalLengthSize(), 4);
    LONG state = -1;
    EXPECT_EQ(corrector.GetHeaderState(&state), S_OK);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(corrector.GetHeaderState(nullptr), E_POINTER);

    CEMMediaType rewritten;
    ASSERT_EQ(corrector.GetMediaType(&rewritten), S_OK);
    ASSERT_EQ(rewritten.GetExtraDataSize(), 22);
    const BYTE* extra = rewritten.GetExtraData();
    EXPECT_EQ(Bytes(extra, extra + 22), kBoth);
    EXPECT_EQ(rewritten.GetMpeg2VideoInfo()->cbSequenceHeader, 22u);
    EXPECT_EQ(rewritten.GetMpeg2VideoInfo()->hdr.AvgTimePerFrame, 400000);
    EXPECT_EQ(rewritten.GetBitmapInfoHeader()->biWidth, kWidth);
    const StreamHeaderCache& cache = corrector.GetHeaderCache();
    EXPECT_EQ(Bytes(cache.sps.GetData(), cache.sps.GetData() + cache.sps.GetSize()),
              Concat({{0, 0, 0, 1}, kSps}));
    EXPECT_EQ(Bytes(cache.pps.GetData(), cache.pps.GetData() + cache.pps.GetSize()),
              Concat({{0, 0, 0, 1}, kPps}));
    EXPECT_EQ(corrector.GetMediaType(nullptr), E_POINTER);
}

TEST(StreamCorrectorInitTest, NalLengthSizeIsTheClampedFlags) {
    const struct {
        DWORD flags;
        LONG size;
    } cases[] = {{0, 1}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 4}, {0xFFFFFFFF, 4}};
    for (const auto& c : cases) {
        CVeltoH264StreamCorrector corrector;
        const CEMMediaType type = Mpeg2Type(kSequenceHeader, c.flags);
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
        EXPECT_EQ(corrector.GetNalLengthSize(), c.size) << "dwFlags " << c.flags;
    }
}

TEST(StreamCorrectorInitTest, ParameterSetsInAVideoInfoBlockRefuseTheType) {
    for (const CEMMediaType& type :
         {VideoInfoType<VIDEOINFOHEADER2>(FORMAT_VideoInfo2, kSequenceHeader),
          VideoInfoType<VIDEOINFOHEADER>(FORMAT_VideoInfo, kSequenceHeader)}) {
        CVeltoH264StreamCorrector corrector;
        EXPECT_EQ(corrector.Init(&type, 0), E_NOTIMPL);
        LONG state = -1;
        corrector.GetHeaderState(&state);
        EXPECT_EQ(state, 0);
        EXPECT_EQ(corrector.GetMode(), 0);
    }
}

TEST(StreamCorrectorInitTest, WithoutCodecDataParameterSetsComeFromTheStream) {
    for (const Bytes& extra : {Bytes{}, Bytes{0x00, 0x0A, 0x67}}) {
        CVeltoH264StreamCorrector corrector;
        const CEMMediaType type = VideoInfoType<VIDEOINFOHEADER>(FORMAT_VideoInfo, extra);
        EXPECT_EQ(corrector.Init(&type, 0), S_OK);
        EXPECT_EQ(corrector.GetMode(), 1);
        LONG state = -1;
        corrector.GetHeaderState(&state);
        EXPECT_EQ(state, 0);
    }
    CVeltoH264StreamCorrector corrector;
    EXPECT_EQ(corrector.Init(nullptr, 0), E_POINTER);
}

// Codec data that is not a length-prefixed SPS and PPS leaves the samples untouched.
TEST(StreamCorrectorInitTest, CodecDataThatDoesNotParseMeansPassThrough) {
    Bytes doubled = kSequenceHeader;
    doubled[3] = 0x67; // a second SPS header byte must follow, and does not
    Bytes spsTooLong = kSequenceHeader;
    spsTooLong[1] = 13; // must be below n - 5
    Bytes notPps = kSequenceHeader;
    notPps[14] = 0x65;
    Bytes ppsPastTheEnd = kSequenceHeader;
    ppsPastTheEnd[13] = 5;
    const Bytes cases[] = {
        Concat({{0x00, 0x00, 0x00, 0x01}, kSps}), // start-code codec data
        Concat({{0x00, 0x04}, kPps, {0x00, 0x0A}, kSps}),
        doubled,
        spsTooLong,
        notPps,
        ppsPastTheEnd,
        {0x00, 0x00, 0x67, 0x67}, // four bytes: the doubled-header test must not read a fifth
        {0x00, 0x00, 0x67, 0x42},
    };
    for (const Bytes& codecData : cases) {
        CVeltoH264StreamCorrector corrector;
        const CEMMediaType type = Mpeg2Type(codecData, 4);
        EXPECT_EQ(corrector.Init(&type, 0), S_FALSE) << ::testing::PrintToString(codecData);
        EXPECT_EQ(corrector.GetMode(), 0);
        LONG state = -1;
        corrector.GetHeaderState(&state);
        EXPECT_EQ(state, 0);

        const Bytes sample = LengthPrefixed({kIdr}, 4);
        const Corrected c = Correct(corrector, sample, true);
        EXPECT_EQ(c.hr, S_OK);
        EXPECT_TRUE(c.inPlace);
        EXPECT_EQ(c.bytes, sample);
    }
}

TEST(StreamCorrectorInitTest, ExactlyFittingParameterSetsAndADoubledHeaderParse) {
    Bytes doubled = kSequenceHeader;
    doubled[3] = 0x67;
    doubled[4] = 0x67;
    for (const Bytes& codecData : {kSequenceHeader, doubled}) {
        CVeltoH264StreamCorrector corrector;
        const CEMMediaType type = Mpeg2Type(codecData, 4);
        EXPECT_EQ(corrector.Init(&type, 0), S_OK);
        EXPECT_EQ(corrector.GetHeaderCache().both.GetSize(), 22u);
    }
}

class LengthPrefixedTest : public ::testing::Test {
protected:
    void Start(DWORD flags) {
        const CEMMediaType type = Mpeg2Type(kSequenceHeader, flags);
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    }
    CVeltoH264StreamCorrector corrector;
};

TEST_F(LengthPrefixedTest, SevenByteSyncSampleGetsTheParameterSetsAndLosesItsTail) {
    Start(4);
    const Bytes sample = {0x00, 0x00, 0x00, 0x02, 0x65, 0x88, 0x00};
    Corrected c = Correct(corrector, sample, true);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.bytes, Concat({kBoth, {0, 0, 0, 1, 0x65, 0x88}}));
    EXPECT_EQ(c.out.kind, StreamCorrectorOutput::kSync);
    c = Correct(corrector, sample, false);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.bytes, Bytes({0, 0, 0, 1, 0x65, 0x88}));
    EXPECT_EQ(c.out.kind, StreamCorrectorOutput::kNotSync);
}

TEST_F(LengthPrefixedTest, EveryLengthFieldWidthBecomesStartCodes) {
    const std::vector<Bytes> units = {kIdr, kP, kSei};
    for (int width = 1; width <= 4; ++width) {
        Start(static_cast<DWORD>(width));
        const Bytes sample = LengthPrefixed(units, width);
        Corrected c = Correct(corrector, sample, true);
        EXPECT_EQ(c.hr, S_OK) << width;
        EXPECT_EQ(c.bytes, Concat({kBoth, AnnexB(units)})) << width;
        c = Correct(corrector, sample, false);
        EXPECT_EQ(c.bytes, AnnexB(units)) << width;
    }
}

// How odd units come out of a non-sync sample, for the field width the format block states.
TEST_F(LengthPrefixedTest, OddUnits) {
    const struct {
        const char* what;
        int width;
        Bytes sample;
        Bytes expected;
    } cases[] = {
        {"a unit of type 17 is dropped", 4,
         Concat({LengthPrefixed({kIdr, {0x11, 0xAA, 0xBB, 0xCC}, kP}, 4)}), AnnexB({kIdr, kP})},
        {"a zero-length field ends the units", 4,
         Concat({LengthPrefixed({kIdr}, 4), {0, 0, 0, 0}, LengthPrefixed({kP}, 4)}),
         AnnexB({kIdr})},
        {"a zero-length two-byte field ends the units", 2,
         Concat({LengthPrefixed({kIdr}, 2), {0, 0}, LengthPrefixed({kP}, 2)}), AnnexB({kIdr})},
        {"three-byte fields are read under a stated four", 4, LengthPrefixed({kIdr, kP}, 3),
         AnnexB({kIdr, kP})},
        {"a forbidden bit ends the units", 4,
         LengthPrefixed({kIdr, {0xE5, 0x88, 0x84, 0x21}, kP}, 4), AnnexB({kIdr})},
        {"a reserved type ends the units", 4, LengthPrefixed({kIdr, {0x17, 1, 2, 3}, kP}, 4),
         AnnexB({kIdr})},
        {"types 19 and 20 are kept", 4, LengthPrefixed({{0x13, 1, 2, 3}, {0x14, 4, 5, 6}}, 4),
         AnnexB({{0x13, 1, 2, 3}, {0x14, 4, 5, 6}})},
    };
    for (const auto& c : cases) {
        Start(static_cast<DWORD>(c.width));
        const Corrected out = Correct(corrector, c.sample, false);
        EXPECT_EQ(out.hr, S_OK) << c.what;
        EXPECT_EQ(out.bytes, c.expected) << c.what;
    }
}

// H.264 orders an access unit AUD, SPS, PPS, slices: a sync sample that opens with a delimiter
// gets the parameter sets behind it, at every length field width; other samples get none.
TEST_F(LengthPrefixedTest, SyncSampleOpeningWithADelimiterGetsTheParameterSetsBehindIt) {
    for (int width = 1; width <= 4; ++width) {
        Start(static_cast<DWORD>(width));
        const Bytes sample = LengthPrefixed({kAud, kSei, kIdr}, width);
        Corrected c = Correct(corrector, sample, true);
        EXPECT_EQ(c.hr, S_OK) << width;
        EXPECT_EQ(c.bytes, Concat({AnnexB({kAud}), kBoth, AnnexB({kSei, kIdr})})) << width;
        c = Correct(corrector, sample, false);
        EXPECT_EQ(c.bytes, AnnexB({kAud, kSei, kIdr})) << width;
    }
}

// A stream may use several ids: every SPS and PPS of the sequence header is kept, in id order,
// and goes into the rewritten type and in front of every sync sample.
TEST_F(LengthPrefixedTest, EveryParameterSetOfTheSequenceHeaderIsKept) {
    for (const Bytes& header :
         {LengthPrefixed({kSps, kPps, kSps1, kPps1}, 2),
          LengthPrefixed({kSps1, kSps, kPps1, kPps}, 2),
          Concat({LengthPrefixed({kSps, kSei, kSps1, kPps, kPps1}, 2), {0, 0, 0}})}) {
        SCOPED_TRACE(::testing::PrintToString(header));
        const CEMMediaType type = Mpeg2Type(header, 4);
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
        EXPECT_EQ(corrector.GetMode(), 3);
        const Bytes all = AnnexB({kSps, kSps1, kPps, kPps1});
        CEMMediaType rewritten;
        ASSERT_EQ(corrector.GetMediaType(&rewritten), S_OK);
        const BYTE* extra = rewritten.GetExtraData();
        EXPECT_EQ(Bytes(extra, extra + rewritten.GetExtraDataSize()), all);
        const Corrected c = Correct(corrector, LengthPrefixed({kIdr}, 4), true);
        EXPECT_EQ(c.bytes, Concat({all, AnnexB({kIdr})}));
    }
}

// Sets a sample brings replace those of the format block, id by id, for the later sync samples.
TEST_F(LengthPrefixedTest, SetsTheStreamBringsReplaceTheCachedOnes) {
    const CEMMediaType type = Mpeg2Type(LengthPrefixed({kSps, kSps1, kPps, kPps1}, 2), 4);
    ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    Corrected c = Correct(corrector, LengthPrefixed({kOtherSps, kOtherPps, kIdr}, 4), true);
    ASSERT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.bytes,
              Concat({AnnexB({kSps, kSps1, kPps, kPps1}), AnnexB({kOtherSps, kOtherPps, kIdr})}));
    c = Correct(corrector, LengthPrefixed({kIdr}, 4), true);
    EXPECT_EQ(c.bytes, AnnexB({kOtherSps, kSps1, kOtherPps, kPps1, kIdr}));
    // A sample that is no sync point is walked all the same.
    ASSERT_EQ(Correct(corrector, LengthPrefixed({kSps, kP}, 4), false).hr, S_OK);
    c = Correct(corrector, LengthPrefixed({kAud, kIdr}, 4), true);
    EXPECT_EQ(c.bytes, AnnexB({kAud, kSps, kSps1, kOtherPps, kPps1, kIdr}));
}

// Steady streaming allocates nothing: the output block of the first sample serves every later
// one that is no larger.
TEST_F(LengthPrefixedTest, OutputBlockIsReusedFromSampleToSample) {
    Start(4);
    const Corrected first = Correct(corrector, LengthPrefixed({kIdr, kP, kSei}, 4), true);
    ASSERT_EQ(first.hr, S_OK);
    for (const Bytes& sample : {LengthPrefixed({kP}, 4), LengthPrefixed({kIdr, kSei}, 4)})
        for (bool sync : {false, true}) {
            const Corrected c = Correct(corrector, sample, sync);
            ASSERT_EQ(c.hr, S_OK);
            EXPECT_EQ(c.out.data, first.out.data);
        }
}

TEST_F(LengthPrefixedTest, SamplesWithNothingToDecode) {
    Start(4);
    // Under 4 bytes, or no unit at all.
    for (const Bytes& sample : {Bytes{0x00, 0x00, 0x01}, Bytes{0x00, 0x00, 0x00, 0x01},
                                Bytes{0x00, 0x00, 0x00, 0x09, 0x65, 0x88}}) {
        const Corrected c = Correct(corrector, sample, false);
        EXPECT_EQ(c.hr, S_FALSE) << ::testing::PrintToString(sample);
    }
    EXPECT_EQ(Correct(corrector, {}, true).hr, S_FALSE);
}

// Length fields that claim more than the sample holds, at every width, in exact-size buffers:
// the address sanitizer fails the test on any read past the data.
TEST_F(LengthPrefixedTest, LengthFieldsNeverLeadPastTheSample) {
    const Bytes cases[] = {
        {0x00, 0x00, 0x00, 0x10, 0x65, 0x88},
        {0xFF, 0xFF, 0xFF, 0xFF, 0x65},
        {0x00, 0x00, 0x00, 0x05, 0x65, 0x88, 0x84, 0x21, 0x7F, 0x00, 0x00, 0x00, 0x08, 0x41},
        {0x00, 0x06, 0x65, 0x88, 0x84, 0x21, 0x7F},
        {0x04, 0x65, 0x88, 0x84, 0x21},
        {0x05, 0x65, 0x88, 0x84, 0x21},
    };
    for (int width = 1; width <= 4; ++width) {
        Start(static_cast<DWORD>(width));
        for (const Bytes& sample : cases)
            for (bool sync : {true, false}) {
                const Corrected c = Correct(corrector, sample, sync);
                EXPECT_TRUE(c.hr == S_OK || c.hr == S_FALSE);
                if (c.hr == S_OK) {
                    EXPECT_LE(c.bytes.size(), kBoth.size() + 4 * sample.size());
                }
            }
    }
}

TEST(StreamCorrectorFuzzTest, RandomSamplesInEveryModeStayInsideTheirBytes) {
    std::mt19937 rng(20240611);
    const BYTE likely[] = {0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x09,
                           0x11, 0x41, 0x65, 0x67, 0x68, 0x80, 0xFF, 0x13, 0x14};
    std::vector<CEMMediaType> types = {AnnexBType(), Mpeg2Type({0x00, 0x00, 0x00, 0x01}, 4)};
    for (DWORD flags = 1; flags <= 4; ++flags)
        types.push_back(Mpeg2Type(kSequenceHeader, flags));
    for (const CEMMediaType& type : types) {
        CVeltoH264StreamCorrector corrector;
        ASSERT_GE(corrector.Init(&type, 0), S_OK);
        for (int i = 0; i < 3000; ++i) {
            Bytes sample(rng() % 48);
            for (BYTE& b : sample)
                b = rng() % 4 ? likely[rng() % sizeof(likely)] : static_cast<BYTE>(rng());
            const Corrected c = Correct(corrector, sample, rng() % 2);
            ASSERT_TRUE(c.hr == S_OK || c.hr == S_FALSE) << c.hr;
            if (c.hr == S_OK && corrector.GetMode() == 3) {
                ASSERT_EQ(Bytes(c.bytes.begin(), c.bytes.begin() + 4), Bytes({0, 0, 0, 1}));
            }
        }
    }
}

class HeaderInsertionTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CEMMediaType type = AnnexBType();
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    }
    Bytes Cached() const {
        const CDSFSimpleBuffer& both = corrector.GetHeaderCache().both;
        return Bytes(both.GetData(), both.GetData() + both.GetSize());
    }
    CVeltoH264StreamCorrector corrector;
};

const Bytes kFirst =
    Concat({{0, 0, 0, 1}, kSps, {0, 0, 0, 1}, kPps, {0, 0, 1}, kSei, {0, 0, 1}, kIdr});
const Bytes kLaterIdr = Concat({{0, 0, 0, 1}, kAud, {0, 0, 1}, kSei, {0, 0, 1}, kIdr});

TEST_F(HeaderInsertionTest, ParameterSetsGoInFrontOfTheFirstSliceOfLaterSyncSamples) {
    Corrected c = Correct(corrector, kFirst, true);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_TRUE(c.inPlace); // it carries its own
    // The PPS is whole although a three-byte start code follows it.
    EXPECT_EQ(Cached(), kBoth);
    LONG state = -1;
    corrector.GetHeaderState(&state);
    EXPECT_EQ(state, 1);

    c = Correct(corrector, kLaterIdr, true);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_EQ(c.bytes, Concat({{0, 0, 0, 1}, kAud, {0, 0, 1}, kSei, kBoth, {0, 0, 1}, kIdr}));

    const Bytes p = Concat({{0, 0, 0, 1}, kP});
    c = Correct(corrector, p, false);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_TRUE(c.inPlace);
    EXPECT_EQ(c.bytes, p);
}

TEST_F(HeaderInsertionTest, OutputBlockIsReusedFromSampleToSample) {
    ASSERT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
    const Corrected first = Correct(corrector, kLaterIdr, true);
    ASSERT_FALSE(first.inPlace);
    const Corrected again = Correct(corrector, Concat({{0, 0, 1}, kIdr}), true);
    ASSERT_FALSE(again.inPlace);
    EXPECT_EQ(again.out.data, first.out.data);
}

TEST_F(HeaderInsertionTest, NothingIsDecodedBeforeTheFirstSps) {
    EXPECT_EQ(Correct(corrector, kLaterIdr, true).hr, S_FALSE);
    EXPECT_EQ(Correct(corrector, Concat({{0, 0, 1}, kP}), false).hr, S_FALSE);
    EXPECT_EQ(Correct(corrector, {0, 0, 1}, true).hr, S_FALSE);
    // An SPS with nothing behind its header byte is no SPS.
    EXPECT_EQ(Correct(corrector, {0, 0, 0, 1, 0x67}, true).hr, S_FALSE);
    LONG state = -1;
    corrector.GetHeaderState(&state);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
}

TEST_F(HeaderInsertionTest, SyncSamplesWithoutASlicePassThrough) {
    ASSERT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
    for (const Bytes& sample :
         {Concat({{0, 0, 0, 1}, kSei}), Concat({{0, 0, 0, 1}, kAud}),
          Concat({{0, 0, 0, 1}, kAud, {0, 0, 1}, kSei}), Bytes{0x12, 0x34, 0x56, 0x78, 0x9A}}) {
        const Corrected c = Correct(corrector, sample, true);
        EXPECT_EQ(c.hr, S_OK) << ::testing::PrintToString(sample);
        EXPECT_TRUE(c.inPlace);
        EXPECT_EQ(c.bytes, sample);
    }
}

// Each parameter set is cached whole, behind a four-byte start code, whatever start codes and
// units surround it in the stream.
TEST_F(HeaderInsertionTest, EachCachedSetIsTheWholeUnit) {
    const Bytes sps3 = Concat({{0, 0, 1}, kSps});
    const Bytes pps3 = Concat({{0, 0, 1}, kPps});
    const Bytes pps4 = Concat({{0, 0, 0, 1}, kPps});
    const Bytes idr3 = Concat({{0, 0, 1}, kIdr});
    const struct {
        const char* what;
        Bytes sample;
        Bytes cached;
    } cases[] = {
        {"four-byte start code after the PPS", Concat({sps3, pps3, {0}, idr3}), kBoth},
        {"a byte before the SPS's three-byte start code", Concat({{0xAB}, sps3, pps3, idr3}),
         kBoth},
        {"the zero before the SPS's start code", Concat({{0x12, 0x00}, sps3, pps4, idr3}), kBoth},
        {"SEI between SPS and PPS", Concat({sps3, {0, 0, 1}, kSei, pps3, idr3}), kBoth},
        {"no PPS: the SPS alone", Concat({sps3, idr3}), AnnexB({kSps})},
        {"nothing after the PPS but zero bytes", Concat({sps3, pps3, {0, 0, 0}}), kBoth},
        {"the PPS before the SPS", Concat({pps3, sps3, idr3}), kBoth},
    };
    for (const auto& c : cases) {
        const CEMMediaType type = AnnexBType();
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
        EXPECT_EQ(Correct(corrector, c.sample, false).hr, S_OK) << c.what;
        EXPECT_EQ(Cached(), c.cached) << c.what;
    }
}

// A stream that changes its parameter sets and sends them once: every later sync sample without
// sets of its own gets the new ones, until the next input type empties the cache.
TEST_F(HeaderInsertionTest, TheCacheTakesTheSetsEverySampleBrings) {
    ASSERT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
    const Bytes other = AnnexB({kOtherSps, kOtherPps, kIdr});
    Corrected c = Correct(corrector, other, true);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_TRUE(c.inPlace);
    EXPECT_EQ(Cached(), AnnexB({kOtherSps, kOtherPps}));
    // In front of the slice's 00 00 01: the zero before it stays where it was.
    c = Correct(corrector, AnnexB({kIdr}), true);
    EXPECT_EQ(c.bytes, Concat({{0}, AnnexB({kOtherSps, kOtherPps}), {0, 0, 1}, kIdr}));

    // A PPS alone, in a sample that is no sync point, replaces the PPS only.
    ASSERT_EQ(Correct(corrector, AnnexB({kPps, kP}), false).hr, S_OK);
    EXPECT_EQ(Cached(), AnnexB({kOtherSps, kPps}));

    const CEMMediaType type = AnnexBType();
    ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    EXPECT_TRUE(Cached().empty());
    EXPECT_EQ(Correct(corrector, other, true).hr, S_OK);
    EXPECT_EQ(Cached(), AnnexB({kOtherSps, kOtherPps}));
}

// Sets of several ids coexist, and all of them go in front of a sync sample that lacks them.
TEST_F(HeaderInsertionTest, SetsOfSeveralIdsAreAllPutIn) {
    ASSERT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
    ASSERT_EQ(Correct(corrector, AnnexB({kSps1, kPps1, kP}), false).hr, S_OK);
    const Corrected c = Correct(corrector, AnnexB({kAud, kIdr}), true);
    EXPECT_EQ(c.bytes,
              Concat({AnnexB({kAud}), {0}, AnnexB({kSps, kSps1, kPps, kPps1}), {0, 0, 1}, kIdr}));
}

// The whole sample is looked at for an SPS of its own, not only what precedes its first slice.
TEST_F(HeaderInsertionTest, AnSpsBehindTheFirstSliceIsTheSamplesOwn) {
    ASSERT_EQ(Correct(corrector, kFirst, true).hr, S_OK);
    const Bytes sample = AnnexB({kP, kOtherSps, kOtherPps, kIdr});
    const Corrected c = Correct(corrector, sample, true);
    EXPECT_EQ(c.hr, S_OK);
    EXPECT_TRUE(c.inPlace);
    EXPECT_EQ(c.bytes, sample);
    EXPECT_EQ(Cached(), AnnexB({kOtherSps, kOtherPps}));
}

class CorrectTest : public ::testing::Test {
protected:
    void SetUp() override {
        const CEMMediaType type = Mpeg2Type(kSequenceHeader, 4);
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    }
    CVeltoH264StreamCorrector corrector;
    const Bytes sample = LengthPrefixed({kP}, 4);
};

// A sample without times is decoded whether or not it is preroll; its times are absent.
TEST_F(CorrectTest, TimesAreTheSamplesOwnOrAbsent) {
    for (bool preroll : {false, true}) {
        ExactSample untimed(sample, false);
        untimed.sample().SetPreroll(preroll ? TRUE : FALSE);
        StreamCorrectorOutput out;
        EXPECT_EQ(corrector.Correct(&out, untimed.get()), S_OK);
        EXPECT_EQ(out.start, kNoTime);
        EXPECT_EQ(out.stop, kNoTime);
        EXPECT_EQ(Bytes(out.data, out.data + out.length), AnnexB({kP}));
    }
    ExactSample timed(sample, false);
    REFERENCE_TIME start = 400000, stop = 800000;
    timed.sample().SetTime(&start, &stop);
    StreamCorrectorOutput out;
    EXPECT_EQ(corrector.Correct(&out, timed.get()), S_OK);
    EXPECT_EQ(out.start, 400000);
    EXPECT_EQ(out.stop, 800000);
}

class BrokenClockSample : public CMediaSample {
public:
    BrokenClockSample(BYTE* data, LONG n) : CMediaSample(u"broken clock", nullptr, &m_hr) {
        SetPointer(data, n);
    }
    STDMETHODIMP GetTime(REFERENCE_TIME*, REFERENCE_TIME*) override { return E_UNEXPECTED; }

private:
    HRESULT m_hr = S_OK;
};

TEST_F(CorrectTest, ArgumentsAndBuffers) {
    ExactSample good(sample);
    StreamCorrectorOutput out;
    out.kind = 0;
    EXPECT_EQ(corrector.Correct(&out, nullptr), E_POINTER);
    EXPECT_EQ(out.kind, StreamCorrectorOutput::kCleared);
    EXPECT_EQ(corrector.Correct(nullptr, good.get()), E_POINTER);

    HRESULT hr = S_OK;
    CMediaSample bufferless(u"no buffer", nullptr, &hr);
    EXPECT_EQ(corrector.Correct(&out, &bufferless), E_INVALIDARG);

    ExactSample empty(sample);
    empty.sample().SetActualDataLength(0);
    EXPECT_EQ(corrector.Correct(&out, empty.get()), S_FALSE);

    Bytes bytes = sample;
    BrokenClockSample broken(bytes.data(), static_cast<LONG>(bytes.size()));
    EXPECT_EQ(corrector.Correct(&out, &broken), E_UNEXPECTED);
}

TEST(PassThroughModeTest, SamplesOfAnySizeComeOutAsTheyAre) {
    CVeltoH264StreamCorrector corrector;
    const CEMMediaType type = Mpeg2Type(Concat({{0, 0, 0, 1}, kSps}), 4);
    ASSERT_EQ(corrector.Init(&type, 0), S_FALSE);
    CEMMediaType same;
    ASSERT_EQ(corrector.GetMediaType(&same), S_OK);
    EXPECT_TRUE(same.IsEqual(&type));
    for (const Bytes& data : {Bytes{0x42}, Bytes{0, 0, 1}, kFirst}) {
        const Corrected c = Correct(corrector, data, true);
        EXPECT_EQ(c.hr, S_OK);
        EXPECT_TRUE(c.inPlace);
        EXPECT_EQ(c.bytes, data);
    }
}

// x264's streams follow the PPS with a three-byte start code. The cached parameter sets must
// keep the PPS's last byte, or every later IDR carries a broken PPS.
class RealStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        stream = decoder_test::ReadFixture("high_qcif.264");
        aus = decoder_test::SplitAccessUnits(stream);
        ASSERT_EQ(aus.size(), 10u);
        ASSERT_TRUE(aus[0].idr);
    }
    // The units of the first access unit other than parameter sets.
    std::vector<Bytes> IdrWithoutParameterSets() const {
        std::vector<Bytes> units;
        for (const Bytes& u : aus[0].units)
            if ((u[0] & 0x1F) != 7 && (u[0] & 0x1F) != 8)
                units.push_back(u);
        return units;
    }
    // The stream with its first five pictures twice, the second IDR without parameter sets, as
    // Annex-B samples with parameter sets on both IDRs: what the corrector must make of it.
    std::vector<Bytes> ReferenceSamples() const {
        std::vector<Bytes> samples;
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < 5; ++i)
                samples.push_back(aus[i].bytes);
        return samples;
    }
    Bytes stream;
    std::vector<decoder_test::AccessUnit> aus;
};

// Which samples open with an I picture, read as each mode reads them: the made-up units here,
// and a real stream cut without IDR pictures, whose access units 3 and 11 are its I pictures.
TEST(OpensWithIntraSliceTest, TheFirstSliceOfTheSampleDecides) {
    const Bytes kISlice = {0x01, 0xB0, 0x12, 0x34};
    const struct {
        const char* what;
        std::vector<Bytes> units;
        bool intra;
    } cases[] = {
        {"an IDR picture behind its parameter sets", {kSps, kPps, kSei, kIdr}, true},
        {"an I picture behind a delimiter", {kAud, kISlice}, true},
        {"a P picture", {kAud, kP}, false},
        {"a P picture first, an I slice behind it", {kP, kISlice}, false},
        {"parameter sets alone", {kSps, kPps}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CVeltoH264StreamCorrector annexB;
        const CEMMediaType annexBType = AnnexBType();
        ASSERT_EQ(annexB.Init(&annexBType, 0), S_OK);
        const Bytes startCodes = AnnexB(c.units);
        EXPECT_EQ(annexB.OpensWithIntraSlice(startCodes.data(), startCodes.size()), c.intra);
        for (int width : {4, 2}) {
            CVeltoH264StreamCorrector prefixed;
            const CEMMediaType type = Mpeg2Type(kSequenceHeader, static_cast<DWORD>(width));
            ASSERT_EQ(prefixed.Init(&type, 0), S_OK);
            const Bytes sample = LengthPrefixed(c.units, width);
            EXPECT_EQ(prefixed.OpensWithIntraSlice(sample.data(), sample.size()), c.intra) << width;
        }
    }

    const std::vector<decoder_test::AccessUnit> aus =
        decoder_test::SplitAccessUnits(decoder_test::ReadFixture("i_picture_cut_qcif.264"));
    ASSERT_EQ(aus.size(), 20u);
    CVeltoH264StreamCorrector annexB;
    const CEMMediaType annexBType = AnnexBType();
    ASSERT_EQ(annexB.Init(&annexBType, 0), S_OK);
    CVeltoH264StreamCorrector prefixed;
    const CEMMediaType prefixedType = Mpeg2Type(kSequenceHeader, 4);
    ASSERT_EQ(prefixed.Init(&prefixedType, 0), S_OK);
    for (size_t k = 0; k < aus.size(); ++k) {
        const bool intra = k == 3 || k == 11;
        EXPECT_EQ(annexB.OpensWithIntraSlice(aus[k].bytes.data(), aus[k].bytes.size()), intra) << k;
        const Bytes sample = LengthPrefixed(aus[k].units, 4);
        EXPECT_EQ(prefixed.OpensWithIntraSlice(sample.data(), sample.size()), intra) << k;
    }
    EXPECT_FALSE(annexB.OpensWithIntraSlice(nullptr, 0));
}

TEST_F(RealStreamTest, HeaderInsertionCachesTheWholePps) {
    const std::vector<decoder_test::NalUnit> units = decoder_test::SplitNalUnits(stream);
    ASSERT_EQ(units[0].Type(stream), 7);
    ASSERT_EQ(units[1].Type(stream), 8);
    const size_t ppsEnd = units[1].payload + units[1].length;
    // The case at issue: a three-byte start code right behind the PPS.
    ASSERT_EQ(Bytes(stream.begin() + ppsEnd, stream.begin() + ppsEnd + 3), Bytes({0, 0, 1}));

    CVeltoH264StreamCorrector corrector;
    const CEMMediaType type = AnnexBType();
    ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    const Corrected first = Correct(corrector, aus[0].bytes, true);
    ASSERT_EQ(first.hr, S_OK);
    EXPECT_TRUE(first.inPlace);
    const CDSFSimpleBuffer& both = corrector.GetHeaderCache().both;
    EXPECT_EQ(Bytes(both.GetData(), both.GetData() + both.GetSize()),
              Bytes(stream.begin(), stream.begin() + ppsEnd));
}

TEST_F(RealStreamTest, HeaderInsertionDecodesALaterIdrWithoutParameterSets) {
    CVeltoH264StreamCorrector corrector;
    const CEMMediaType type = AnnexBType();
    ASSERT_EQ(corrector.Init(&type, 0), S_OK);
    std::vector<Bytes> corrected;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < 5; ++i) {
            const Bytes in =
                round == 1 && i == 0 ? AnnexB(IdrWithoutParameterSets()) : aus[i].bytes;
            const Corrected c = Correct(corrector, in, aus[i].idr);
            ASSERT_EQ(c.hr, S_OK);
            EXPECT_EQ(c.inPlace, !(round == 1 && i == 0));
            corrected.push_back(c.bytes);
        }
    const std::vector<Bytes> expected = decoder_test::DecodeSamples(ReferenceSamples(), 176, 144);
    ASSERT_EQ(expected.size(), 10u);
    EXPECT_TRUE(decoder_test::DecodeSamples(corrected, 176, 144) == expected);
}

TEST_F(RealStreamTest, LengthPrefixedSamplesDecodeAsTheAnnexBStream) {
    const std::vector<Bytes>& first = aus[0].units;
    ASSERT_EQ(first[0][0] & 0x1F, 7);
    ASSERT_EQ(first[1][0] & 0x1F, 8);
    const Bytes sequenceHeader = LengthPrefixed({first[0], first[1]}, 2);
    const std::vector<Bytes> expected = decoder_test::DecodeSamples(ReferenceSamples(), 176, 144);
    ASSERT_EQ(expected.size(), 10u);
    for (int width : {4, 3, 2}) {
        CVeltoH264StreamCorrector corrector;
        const CEMMediaType type = Mpeg2Type(sequenceHeader, static_cast<DWORD>(width));
        ASSERT_EQ(corrector.Init(&type, 0), S_OK);
        std::vector<Bytes> corrected;
        for (int round = 0; round < 2; ++round)
            for (size_t i = 0; i < 5; ++i) {
                const Bytes in =
                    LengthPrefixed(i == 0 ? IdrWithoutParameterSets() : aus[i].units, width);
                const Corrected c = Correct(corrector, in, aus[i].idr);
                ASSERT_EQ(c.hr, S_OK);
                if (i == 0) {
                    EXPECT_EQ(c.bytes, Concat({AnnexB({first[0], first[1]}),
                                               AnnexB(IdrWithoutParameterSets())}));
                }
                corrected.push_back(c.bytes);
            }
        EXPECT_TRUE(decoder_test::DecodeSamples(corrected, 176, 144) == expected) << width;
    }
}

} // namespace
