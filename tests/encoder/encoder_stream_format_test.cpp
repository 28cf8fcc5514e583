// The stream the encoder's graph delivers as a decoder sees it: parameter sets when headers are
// not repeated, and the profile the settings ask for.
#include <algorithm>

#include "encoder_graph_fixture.h"

namespace {

using namespace korvan::test;
using Bytes = std::vector<uint8_t>;

// profile_idc and the constraint flags of the stream's first SPS.
std::pair<int, int> SpsProfile(const Bytes& stream) {
    for (const Nal& nal : SplitAnnexB(stream))
        if (nal.type == kNalSps) {
            const Bytes rbsp = Unescape(nal);
            return rbsp.size() >= 2 ? std::make_pair(int{rbsp[0]}, int{rbsp[1]})
                                    : std::make_pair(-1, -1);
        }
    return {-1, -1};
}

using EncoderStreamFormat = EncoderGraphTest;

TEST_F(EncoderStreamFormat, HeadersNotRepeatedLeadTheStreamOnce) {
    for (const BYTE aud : {BYTE{0}, BYTE{1}}) {
        SCOPED_TRACE(aud ? "with delimiters" : "without delimiters");
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().bRepeatHeaders = 0;
        Block().bGenerateAUD = aud;
        Block().iMinGOPInterval = 1;
        Block().iMaxGOPInterval = 8; // IDR pictures that repeat no parameter set
        ASSERT_EQ(Play(Pictures(30)), EC_COMPLETE);
        const std::vector<ReceivedSample> samples = m_sink->Samples();
        ASSERT_EQ(samples.size(), 30u);
        std::vector<int> first;
        for (const Nal& nal : SplitAnnexB(samples[0].data))
            first.push_back(nal.type);
        const std::vector<int> lead = aud ? std::vector<int>{kNalAud, kNalSei, kNalSps, kNalPps}
                                          : std::vector<int>{kNalSei, kNalSps, kNalPps};
        ASSERT_GE(first.size(), lead.size());
        EXPECT_TRUE(std::equal(lead.begin(), lead.end(), first.begin()));
        const Bytes stream = Stream();
        EXPECT_EQ(CountUnits(stream, kNalSps), 1);
        EXPECT_EQ(CountUnits(stream, kNalPps), 1);
        EXPECT_EQ(CountUnits(stream, kNalSei), 1);
        EXPECT_GE(std::count_if(samples.begin(), samples.end(),
                                [](const ReceivedSample& s) { return HoldsIdr(s.data); }),
                  3);
        const FfmpegView view = FfmpegLook(stream);
        EXPECT_EQ(view.pictures, 30) << view.errors;
        EXPECT_EQ(view.errors, "");
        EXPECT_EQ(view.width, kWidth);
        m_control->Stop();
    }
}

TEST_F(EncoderStreamFormat, BaselineAskedGivesBaseline) {
    const struct {
        const char* what;
        LONG profile;
        BYTE cabac;
        const char* expected;
        int profileIdc;
    } cases[] = {
        // The start settings: Baseline, no CABAC, no B-frames, no 8x8 transform.
        {"Baseline asked", kAVCProfileBaseline, 0, "Constrained Baseline", 66},
        // The engine still chooses: CABAC is Main's.
        {"Baseline asked with CABAC", kAVCProfileBaseline, 1, "Main", 77},
        // Every other stream stays as it is, weighted P prediction included.
        {"Main asked", 30, 0, "Main", 77},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().eProfileType = c.profile;
        Block().bUseCabac = c.cabac;
        ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
        const Bytes stream = Stream();
        const auto [idc, constraints] = SpsProfile(stream);
        EXPECT_EQ(idc, c.profileIdc);
        if (idc == 66) {
            EXPECT_TRUE(constraints & 0x40) << "constraint_set1: constrained";
        }
        const FfmpegView view = FfmpegLook(stream);
        EXPECT_EQ(view.profile, c.expected);
        EXPECT_EQ(view.pictures, 10);
        // Explicit weighted prediction is off for Baseline only (the engine may still fake it
        // with duplicated references, which Baseline allows).
        x264_param_t engine;
        ASSERT_EQ(Codec().GetEngineParams(&engine), S_OK);
        if (c.profile == kAVCProfileBaseline) {
            EXPECT_LE(engine.analyse.i_weighted_pred, X264_WEIGHTP_NONE);
        } else {
            EXPECT_EQ(engine.analyse.i_weighted_pred, X264_WEIGHTP_SMART);
        }
        m_control->Stop();
    }
}

} // namespace
