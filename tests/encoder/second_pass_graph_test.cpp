// A second pass through the real filter on statistics the engine would refuse: the connection is
// refused before the engine reads them, so the engine never gives up its state (LeakSanitizer
// watches), and the file is consumed all the same.
#include <string>

#include "encoder/x264_bridge.h"
#include "encoder_graph_fixture.h"
#include "encoder_settings/x264_params_adapter.h"

namespace {

using namespace korvan::test;

class SecondPassGraph : public EncoderGraphTest {
protected:
    void SetUp() override {
        EncoderGraphTest::SetUp();
        m_stats = m_tmp.Path() + "/pass.stats";
        m_wide.assign(m_stats.begin(), m_stats.end());
    }
    // A new graph whose encoder runs the given pass on the fixture's statistics file.
    void BuildPass(LONG mode) {
        Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
        Block().eMode = mode;
        Block().wsIntermeiateFile.Assign(m_wide);
    }

    ScopedTempDir m_tmp;
    std::string m_stats;
    std::u16string m_wide;
};

TEST_F(SecondPassGraph, StatisticsNamingAPictureTwiceNearTheRateRefuseTheConnection) {
    BuildPass(kRCModeABRFirstPass);
    ASSERT_EQ(Play(Pictures(10)), EC_COMPLETE);
    ASSERT_EQ(m_control->Stop(), S_OK);
    const std::string first = ReadStatisticsText(m_stats);
    const std::string options = first.substr(0, first.find('\n') + 1);
    ASSERT_NE(options.find("timebase=1/25 "), std::string::npos);

    // Two entries of 2 half time-base units name picture 0, each just within what the second
    // pass's bit rate gives one picture; the engine adds a guessed picture 1 of one bit per
    // macroblock and ten more, and then the rate no longer covers the pictures.
    BuildPass(kRCModeABRSecondPass);
    x264_param_t mapped;
    ASSERT_EQ(Codec().Settings().ToCoreParams(&mapped), S_OK);
    ReleaseX264StatNames(&mapped);
    const int bitsPerPicture = mapped.rc.i_bitrate * 1000 / 25;
    std::string text = options;
    for (int out = 0; out < 2; ++out)
        text += "in:0 out:" + std::to_string(out) +
                " type:I dur:2 cpbdur:2 q:20.00 aq:20.00 tex:100 mv:10 misc:" +
                std::to_string(bitsPerPicture - 30) + " imb:60 pmb:0 smb:0 d:- ref:;\n";
    {
        CAVCPassStatsFile file;
        ASSERT_EQ(file.Open(1, m_wide.c_str()), S_OK);
        ASSERT_EQ(korvan::encoder::WriteStatsText(file, text.data(), text.size()), S_OK);
        ASSERT_EQ(file.Close(), S_OK);
    }

    EXPECT_TRUE(FAILED(Connect()));
    EXPECT_FALSE(m_encoder->GetPin(1)->IsConnected());
    EXPECT_FALSE(Codec().IsOpen());
    EXPECT_FALSE(FileExists(m_stats)) << "the second pass consumes its file either way";
    EXPECT_TRUE(m_tmp.Entries().empty()) << "no private folder of the engine stays behind";
}

} // namespace
