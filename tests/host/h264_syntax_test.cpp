// The H.264 syntax the stream writers read: NAL units and their payload bits, the parameter
// sets of the committed fixtures (against what ffprobe says of them), the display order of their
// pictures (against libavcodec's own decoder), and the avcC record (against ffmpeg's).
#include <algorithm>

#include "decoder/h264_test_streams.h"
#include "host_test_support.h"
#include "media/avc_configuration.h"
#include "media/display_order.h"
#include "media/h264_media_types.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

using host_test::Bytes;
using korvan::host::CBitReader;
using korvan::host::NalUnit;

// Copies each unit's bytes out of its pointer and size, so that the cases below compare contents;
// two NalUnits hold only addresses and lengths.
std::vector<Bytes> UnitsOf(const Bytes& stream) {
    std::vector<Bytes> units;
    for (const NalUnit& u : korvan::host::SplitAnnexB(stream.data(), stream.size()))
        units.emplace_back(u.data, u.data + u.size);
    return units;
}

// An H.264 unit never ends in a zero byte, so zeros ahead of a start code or at the end of the
// stream belong to no unit: after 0xAA come 0, 0, 0, 1, and the unit stays {0x67, 0xAA}. Two start
// codes in a row give no entry at all, not an empty one. Splitting leaves 0, 0, 3, 1 as it stands;
// taking the 3 out is UnitPayload's work.
TEST(AnnexBSplitTest, FindsEachUnitBetweenStartCodes) {
    struct Case {
        const char* what;
        Bytes stream;
        std::vector<Bytes> units;
    } cases[] = {
        {"3- and 4-byte start codes, trailing zeros dropped",
         {0, 0, 0, 1, 0x67, 0xAA, 0, 0, 0, 1, 0x68, 0xBB, 0, 0, 1, 0x65, 0xCC, 0, 0},
         {{0x67, 0xAA}, {0x68, 0xBB}, {0x65, 0xCC}}},
        {"bytes before the first start code", {0x12, 0x34, 0, 0, 1, 0x09, 0xF0}, {{0x09, 0xF0}}},
        {"an empty unit", {0, 0, 1, 0, 0, 1, 0x06, 0x05}, {{0x06, 0x05}}},
        {"no start code", {0x65, 0x88, 0x84}, {}},
        {"emulation prevention kept",
         {0, 0, 1, 0x65, 0, 0, 3, 1, 0x80},
         {{0x65, 0, 0, 3, 1, 0x80}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UnitsOf(c.stream), c.units) << c.what;
}

TEST(AnnexBSplitTest, PayloadLosesItsEmulationPreventionBytes) {
    // Twelve bytes become eight: the header byte 0x65 goes, and so does the 3 of each 0, 0, 3. The
    // last two runs share no zeros: 0, 0, 3, 0, 0, 3 leaves four zeros, so counting has to start
    // afresh after a removed byte.
    const Bytes unit = {0x65, 0, 0, 3, 1, 0, 0, 3, 0, 0, 3, 0x80};
    EXPECT_EQ(korvan::host::UnitPayload({unit.data(), unit.size()}),
              (Bytes{0, 0, 1, 0, 0, 0, 0, 0x80}));
}

TEST(BitReaderTest, ReadsExpGolombCodesAndFailsPastTheEnd) {
    // 1 | 010 | 011 | 00100 | 00101 | 0001000: ue 0 1 2 3 4 7, se of 1 2 3 4 is 1 -1 2 -2.
    const Bytes bits = {0b10100110, 0b01000010, 0b10001000};
    CBitReader r(bits);
    EXPECT_EQ(r.Unsigned(), 0u);
    EXPECT_EQ(r.Unsigned(), 1u);
    EXPECT_EQ(r.Unsigned(), 2u);
    EXPECT_EQ(r.Unsigned(), 3u);
    EXPECT_EQ(r.Unsigned(), 4u);
    EXPECT_EQ(r.Unsigned(), 7u);
    EXPECT_TRUE(r.Ok());
    // The six codes take 1 + 3 + 3 + 5 + 5 + 7 = 24 bits, all of the three bytes. The next bit is
    // the first one past the end: it reads as 0, and only Ok() tells it from a real zero.
    EXPECT_EQ(r.Bits(1), 0u);
    EXPECT_FALSE(r.Ok());

    const Bytes signedBits = {0b01001100, 0b10000101}; // ue 1, 2, 3, 4
    CBitReader s(signedBits);
    // An unsigned code k stands for (k + 1) / 2 when odd and -k / 2 when even, so 3 gives 2 and 4
    // gives -2.
    EXPECT_EQ(s.Signed(), 1);
    EXPECT_EQ(s.Signed(), -1);
    EXPECT_EQ(s.Signed(), 2);
    EXPECT_EQ(s.Signed(), -2);
    EXPECT_TRUE(s.Ok());

    const Bytes zeros = {0, 0, 0, 0, 0}; // a code longer than 32 bits
    CBitReader z(zeros);
    // The value is left unchecked, because after a failed read only Ok() counts.
    z.Unsigned();
    EXPECT_FALSE(z.Ok());
}

// Failures are recorded with EXPECT and ADD_FAILURE because GoogleTest's ASSERT macros need a
// function returning void. The caller therefore gets a set even after a failure, and its own
// checks then run on whatever that set holds.
korvan::host::SequenceParameterSet FirstSps(const std::string& fixture) {
    const Bytes stream = decoder_test::ReadFixture(fixture);
    korvan::host::SequenceParameterSet sps;
    for (const NalUnit& u : korvan::host::SplitAnnexB(stream.data(), stream.size()))
        if (u.Type() == korvan::host::kNalSps) {
            EXPECT_TRUE(korvan::host::ParseSequenceParameterSet(u, &sps)) << fixture;
            return sps;
        }
    ADD_FAILURE() << fixture << " has no SPS";
    return sps;
}

// Profile, level, size and reorder depth (its has_b_frames) as ffprobe reports them.
TEST(ParameterSetTest, FixturesReadAsFfprobeReadsThem) {
    struct Case {
        const char* fixture;
        int profile;
        int level;
        int width;
        int height;
        int reorderDepth;
        bool frameMbsOnly;
        int chromaFormat;
        int bitDepth;
    } cases[] = {
        {"high_qcif.264", 100, 11, 176, 144, 0, true, 1, 8},
        {"bframes_qcif.264", 100, 11, 176, 144, 2, true, 1, 8},
        {"bframes_idr_qcif.264", 100, 11, 176, 144, 2, true, 1, 8},
        {"main_cif.264", 77, 13, 352, 288, 0, true, 1, 8},
        {"interlaced_qcif.264", 100, 21, 176, 160, 2, false, 1, 8}, // field pairs of 5 MB rows
        {"small_100x60.264", 100, 10, 112, 64, 2, true, 1, 8},      // coded size, before cropping
        {"high10_qcif.264", 110, 11, 176, 144, 2, true, 1, 10},
        {"yuv444_qcif.264", 244, 11, 176, 144, 2, true, 3, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const korvan::host::SequenceParameterSet sps = FirstSps(c.fixture);
        EXPECT_EQ(sps.profileIdc, c.profile);
        EXPECT_EQ(sps.levelIdc, c.level);
        EXPECT_EQ(sps.widthInMbs * 16, c.width);
        // When a stream may hold fields, a map unit covers two macroblock rows, so the height
        // doubles: the interlaced fixture has 5 units, 5 * 16 * 2 = 160 rows.
        EXPECT_EQ(sps.heightInMapUnits * 16 * (sps.frameMbsOnly ? 1 : 2), c.height);
        EXPECT_EQ(sps.frameMbsOnly, c.frameMbsOnly);
        EXPECT_EQ(sps.chromaFormatIdc, c.chromaFormat);
        EXPECT_EQ(sps.bitDepthLuma, c.bitDepth);
        // Makes sure that the depth checked next comes from the bound stated in the stream and not
        // from the level, which the next test covers.
        EXPECT_TRUE(sps.hasReorderBound);
        EXPECT_EQ(sps.ReorderDepth(), c.reorderDepth);
    }
}

// The changes build on one another: the bound stays off throughout, and the unknown level is still
// set when pocType becomes 2, so the final 0 shows that pocType wins over the buffer size. The
// first result is 900 / (11 * 9) = 9.09, rounded down.
TEST(ParameterSetTest, ReorderDepthWithoutAStatedBound) {
    korvan::host::SequenceParameterSet sps = FirstSps("bframes_qcif.264");
    sps.hasReorderBound = false;
    // Level 1.1 holds 900 macroblocks of pictures: nine QCIF pictures.
    EXPECT_EQ(sps.ReorderDepth(), 9);
    sps.levelIdc = 99; // no such level: the largest buffer
    EXPECT_EQ(sps.ReorderDepth(), 16);
    sps.pocType = 2; // display order is decoding order
    EXPECT_EQ(sps.ReorderDepth(), 0);
}

TEST(ParameterSetTest, RefusesCutShortAndOutOfRangeSets) {
    const Bytes stream = decoder_test::ReadFixture("high_qcif.264");
    const std::vector<NalUnit> units = korvan::host::SplitAnnexB(stream.data(), stream.size());
    const auto sps = std::find_if(units.begin(), units.end(), [](const NalUnit& u) {
        return u.Type() == korvan::host::kNalSps;
    });
    ASSERT_NE(sps, units.end());
    korvan::host::SequenceParameterSet parsed;
    // Four bytes are the NAL header, the profile, the constraint flags and the level; the set
    // stops before its id.
    EXPECT_FALSE(korvan::host::ParseSequenceParameterSet({sps->data, 4}, &parsed));
    const Bytes badId = {0x67, 0x64, 0x00, 0x0B, 0x00, 0x01}; // ue of 63 for the id
    EXPECT_FALSE(korvan::host::ParseSequenceParameterSet({badId.data(), badId.size()}, &parsed));
    korvan::host::PictureParameterSet pps;
    // A header byte with no payload behind it, so even the first code cannot be read.
    const Bytes cutPps = {0x68};
    EXPECT_FALSE(korvan::host::ParsePictureParameterSet({cutPps.data(), cutPps.size()}, &pps));
}

// The decode indexes of a fixture's pictures in the order libavcodec's decoder shows them.
std::vector<int64_t> DecoderDisplayOrder(const std::vector<decoder_test::AccessUnit>& units) {
    const AVCodec* codec = avcodec_find_decoder(AV_CODEC_ID_H264);
    AVCodecContext* context = avcodec_alloc_context3(codec);
    // Has to be set before avcodec_open2. With frame threads the decoder would hold back further
    // pictures for each thread.
    context->thread_count = 1;
    EXPECT_EQ(avcodec_open2(context, codec, nullptr), 0);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<int64_t> shown;
    // Takes pictures until the decoder wants more input or, after the flush, has no more. It runs
    // after every packet, since a decoder with output waiting may refuse the next one, and the
    // send below expects 0.
    auto receive = [&] {
        while (avcodec_receive_frame(context, frame) == 0) {
            shown.push_back(frame->pts);
            av_frame_unref(frame);
        }
    };
    for (size_t i = 0; i < units.size(); ++i) {
        // av_new_packet adds the zeroed padding that libavcodec's decoders may read beyond the
        // data; the vector's own memory has none.
        av_new_packet(packet, static_cast<int>(units[i].bytes.size()));
        std::copy(units[i].bytes.begin(), units[i].bytes.end(), packet->data);
        // The timestamp is the decode index, not a time. The decoder hands it on with the picture,
        // so shown lists decode indexes in display order.
        packet->pts = packet->dts = static_cast<int64_t>(i);
        EXPECT_EQ(avcodec_send_packet(context, packet), 0);
        av_packet_unref(packet);
        receive();
    }
    // A null packet starts the flush; without it the pictures still held for reordering would
    // never come out.
    avcodec_send_packet(context, nullptr);
    receive();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&context);
    return shown;
}

TEST(DisplayOrderTest, PositionsFollowLibavcodecsOutputOrder) {
    for (const char* fixture :
         {"bframes_qcif.264", "bframes_idr_qcif.264", "high_qcif.264", "main_cif.264",
          "interlaced_qcif.264", "second_idr_qcif.264", "slices_qcif.264", "small_100x60.264",
          "high10_qcif.264", "yuv444_qcif.264"}) {
        SCOPED_TRACE(fixture);
        const std::vector<decoder_test::AccessUnit> units =
            decoder_test::SplitAccessUnits(decoder_test::ReadFixture(fixture));
        const std::vector<int64_t> shown = DecoderDisplayOrder(units);
        // One picture for each access unit, or the indexing below would not hold.
        ASSERT_EQ(shown.size(), units.size());
        // Turns the list round, from decode index by position to position by decode index: shown
        // {0, 2, 3, 1} gives expected {0, 3, 1, 2}.
        std::vector<int64_t> expected(units.size());
        for (size_t position = 0; position < shown.size(); ++position)
            expected[static_cast<size_t>(shown[position])] = static_cast<int64_t>(position);

        korvan::host::CDisplayOrder order;
        std::vector<int64_t> positions;
        // Positions leave the queue in decoding order, the order of expected. The front one blocks
        // those behind it until its position is known.
        auto popReady = [&] {
            int64_t position = 0;
            while (order.FrontReady(&position)) {
                positions.push_back(position);
                order.PopFront();
            }
        };
        std::string error;
        for (const decoder_test::AccessUnit& unit : units) {
            ASSERT_TRUE(order.Add(unit.bytes.data(), unit.bytes.size(), &error)) << error;
            popReady();
        }
        // No more pictures will come, so the positions still waiting can be settled; without this
        // the list would end short.
        order.Finish();
        popReady();
        EXPECT_EQ(positions, expected);
        // Output delayed by the reorder depth must not run ahead of decoding. In {0, 3, 1, 2} the
        // picture decoded at 3 is shown at 2, which needs a depth of at least 1.
        for (size_t d = 0; d < positions.size(); ++d) // never shown before it is decoded
            EXPECT_GE(positions[d] + order.ReorderDepth(), static_cast<int64_t>(d)) << d;
    }
}

TEST(DisplayOrderTest, RefusesUnitsItCannotPlace) {
    korvan::host::CDisplayOrder order;
    std::string error;
    const Bytes sei = {0, 0, 1, 0x06, 0x05, 0x00, 0x80};
    EXPECT_FALSE(order.Add(sei.data(), sei.size(), &error));
    EXPECT_NE(error.find("holds no slice"), std::string::npos) << error;
    // A slice before any parameter set.
    const std::vector<decoder_test::AccessUnit> units =
        decoder_test::SplitAccessUnits(decoder_test::ReadFixture("high_qcif.264"));
    // The parameter sets come with the first access unit, which is never added here; the refused
    // SEI before it supplied none either.
    const Bytes second = units.at(1).bytes;
    EXPECT_FALSE(order.Add(second.data(), second.size(), &error));
    EXPECT_NE(error.find("slice header"), std::string::npos) << error;
}

// ffmpeg made high_qcif.mp4 from high_qcif.264: its avcC and samples are what the writers make
// of the same stream.
TEST(AvcConfigurationTest, MatchesFfmpegsMp4OfTheSameStream) {
    AVFormatContext* format = nullptr;
    ASSERT_EQ(avformat_open_input(&format, host_test::FixturePath("high_qcif.mp4").c_str(), nullptr,
                                  nullptr),
              0);
    ASSERT_GE(avformat_find_stream_info(format, nullptr), 0);
    const AVCodecParameters* par = format->streams[0]->codecpar;
    // For an MP4 file libavformat gives the contents of the avcC box as extradata.
    const Bytes theirs(par->extradata, par->extradata + par->extradata_size);

    const std::vector<decoder_test::AccessUnit> units =
        decoder_test::SplitAccessUnits(decoder_test::ReadFixture("high_qcif.264"));
    const Bytes& first = units.at(0).bytes;
    const std::vector<NalUnit> nals = korvan::host::SplitAnnexB(first.data(), first.size());
    // These point into nals, which has to outlive them and stay unchanged.
    const NalUnit* sps = nullptr;
    const NalUnit* pps = nullptr;
    for (const NalUnit& u : nals) {
        if (u.Type() == korvan::host::kNalSps)
            sps = &u;
        if (u.Type() == korvan::host::kNalPps)
            pps = &u;
    }
    ASSERT_TRUE(sps && pps);
    korvan::host::SequenceParameterSet parsed;
    ASSERT_TRUE(korvan::host::ParseSequenceParameterSet(*sps, &parsed));
    // For the High profile the record also carries the chroma format and bit depths, values that
    // have to be parsed out of the set.
    const Bytes ours = korvan::host::BuildAvcDecoderConfiguration(*sps, *pps, parsed);
    EXPECT_EQ(ours, theirs);
    korvan::host::H264StreamInfo info;
    ASSERT_EQ(korvan::host::ParseAvcDecoderConfiguration(ours.data(), ours.size(), &info), S_OK);
    // Four bytes of length precede each unit, the layout that the samples below are compared in.
    EXPECT_EQ(info.nalLengthSize, 4);
    EXPECT_EQ(info.sps, std::vector<Bytes>{Bytes(sps->data, sps->data + sps->size)});
    EXPECT_EQ(info.pps, std::vector<Bytes>{Bytes(pps->data, pps->data + pps->size)});

    AVPacket* packet = av_packet_alloc();
    size_t k = 0;
    // Samples are read in file order, which is decoding order, so sample k belongs to access unit
    // k.
    while (av_read_frame(format, packet) == 0) {
        ASSERT_LT(k, units.size());
        const Bytes sample(packet->data, packet->data + packet->size);
        EXPECT_EQ(korvan::host::ToLengthPrefixed(units[k].bytes.data(), units[k].bytes.size()),
                  sample)
            << k;
        ++k;
        av_packet_unref(packet);
    }
    // Catches a file with fewer samples than access units, which the check inside the loop cannot
    // see.
    EXPECT_EQ(k, units.size());
    av_packet_free(&packet);
    avformat_close_input(&format);
}

} // namespace
