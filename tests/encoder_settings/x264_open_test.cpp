// The mapped settings as the engine at hand (x264 0.164) receives them, and the engine opening
// with them.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"

namespace {

// Maps a settings block into an x264 parameter set and checks the resulting fields, then opens the
// engine with such sets and encodes synthetic pictures. A test edits the block, maps it, and may
// then open an encoder on the same set, which adds picture size and frame rate last. Block and
// parameters live in the fixture, so edits add up over the rows of one test while each test starts
// anew. A first pass must have closed its encoder before a second pass reads the statistics file
// they share.
constexpr int kWidth = 176;
constexpr int kHeight = 144;

// A parameter set whose statistics names are released however the test ends.
struct Params {
    // Zeroed at construction, because the first release, by Map or by the destructor, may come
    // before any mapping and must find null names.
    x264_param_t p{};
    ~Params() { ReleaseX264StatNames(&p); }
    x264_param_t* operator->() { return &p; }
    x264_param_t* get() { return &p; }
};

// unique_ptr does not call its deleter on null, so a failed open closes nothing.
struct EncoderClose {
    void operator()(x264_t* h) const { x264_encoder_close(h); }
};
using Encoder = std::unique_ptr<x264_t, EncoderClose>;

// What the codec adds after the mapping: picture size and frame rate.
Encoder Open(x264_param_t* p) {
    p->i_width = kWidth;
    p->i_height = kHeight;
    p->i_fps_num = 25;
    p->i_fps_den = 1;
    return Encoder(x264_encoder_open(p));
}

// A moving gradient with noise, so rate control has something to spend bits on.
class Pictures {
public:
    Pictures() {
        x264_picture_init(&pic_);
        pic_.img.i_csp = X264_CSP_I420;
        pic_.img.i_plane = 3;
        // I420 needs a full luma plane and two quarter-size chroma planes: 25344 + 2 * 6336 =
        // 38016 bytes. The plane pointers set below point into this buffer, so it must have its
        // final size first.
        data_.resize(kWidth * kHeight * 3 / 2);
        pic_.img.plane[0] = data_.data();
        pic_.img.plane[1] = data_.data() + kWidth * kHeight;
        pic_.img.plane[2] = pic_.img.plane[1] + kWidth * kHeight / 4;
        pic_.img.i_stride[0] = kWidth;
        pic_.img.i_stride[1] = pic_.img.i_stride[2] = kWidth / 2;
    }
    // The codec hands every picture over with time stamp 0.
    x264_picture_t* Next() {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                // A linear congruential step in wrapping 32-bit arithmetic. The seed starts at 1
                // in every object, so two encodes of the same length see identical pictures, as a
                // second pass needs.
                seed_ = seed_ * 1103515245u + 12345u;
                // Bits 16 to 20 of the seed add noise of 0 to 31, and the cast keeps the sum
                // modulo 256: x = 100, y = 100 in frame 0 gives 300 plus noise, stored as 44 plus
                // noise.
                data_[y * kWidth + x] =
                    static_cast<uint8_t>(x + 2 * y + 3 * frame_ + ((seed_ >> 16) & 31));
            }
        std::fill(data_.begin() + kWidth * kHeight, data_.end(), uint8_t{128});
        ++frame_;
        pic_.i_pts = 0;
        pic_.i_type = X264_TYPE_AUTO;
        return &pic_;
    }

private:
    x264_picture_t pic_;
    std::vector<uint8_t> data_;
    uint32_t seed_ = 1;
    int frame_ = 0;
};

// Encodes count pictures and what the engine still holds; the coded size in bytes.
long Encode(x264_t* h, int count) {
    Pictures pictures;
    x264_picture_t out;
    x264_nal_t* nals;
    int n;
    long bytes = 0;
    for (int i = 0; i < count; ++i) {
        const int size = x264_encoder_encode(h, &nals, &n, pictures.Next(), &out);
        EXPECT_GE(size, 0);
        bytes += size > 0 ? size : 0;
    }
    // A null picture asks for output the engine still holds. The loop also stops on a result of 0
    // or less, so it cannot spin if the delayed count does not fall.
    while (x264_encoder_delayed_frames(h) > 0) {
        const int size = x264_encoder_encode(h, &nals, &n, nullptr, &out);
        EXPECT_GE(size, 0);
        if (size <= 0)
            break;
        bytes += size;
    }
    return bytes;
}

class X264Mapping : public ::testing::Test {
protected:
    KorvanAVCSettingsData& Block() { return *settings.GetData(); }
    HRESULT Map() {
        // A test may map several times into one set. The names of the previous mapping are freed
        // here, before the new mapping overwrites the pointers to them.
        ReleaseX264StatNames(params.get());
        return settings.ToCoreParams(params.get());
    }

    CKorvanAVCSettings settings;
    Params params;
};

TEST_F(X264Mapping, DefaultBlock) {
    ASSERT_EQ(Map(), S_OK);
    x264_param_t& p = params.p;
    EXPECT_EQ(p.i_level_idc, 13);
    EXPECT_EQ(p.rc.i_rc_method, X264_RC_ABR);
    EXPECT_EQ(p.rc.i_bitrate, 768);
    EXPECT_FLOAT_EQ(p.rc.f_rf_constant, 0.0f);
    EXPECT_FLOAT_EQ(p.rc.f_rate_tolerance, 1.0f);
    EXPECT_EQ(p.analyse.i_subpel_refine, 5);
    EXPECT_EQ(p.analyse.inter, 0u);
    EXPECT_EQ(p.i_frame_reference, 1);
    EXPECT_EQ(p.i_bframe, 0);
    EXPECT_EQ(p.i_bframe_adaptive, X264_B_ADAPT_NONE);
    EXPECT_EQ(p.i_bframe_pyramid, X264_B_PYRAMID_NONE);
    EXPECT_EQ(p.analyse.b_weighted_bipred, 0);
    EXPECT_EQ(p.analyse.i_direct_mv_pred, 0);
    EXPECT_EQ(p.b_repeat_headers, 1);
    EXPECT_EQ(p.vui.i_sar_width, 1);
    EXPECT_EQ(p.vui.i_sar_height, 1);
    // What the system fixes whatever the settings.
    EXPECT_EQ(p.i_threads, 1);
    EXPECT_EQ(p.i_lookahead_threads, 1);
    EXPECT_EQ(p.b_vfr_input, 0);
    EXPECT_EQ(p.i_log_level, X264_LOG_NONE);
    EXPECT_NE(p.pf_log, nullptr) << "the engine refuses to open without a log callback";
    // x264's own defaults name a statistics file, so null here shows that the mapping took that
    // name away.
    EXPECT_EQ(p.rc.psz_stat_out, nullptr);
    EXPECT_EQ(p.rc.psz_stat_in, nullptr);
    // Engine defaults the settings do not carry stay as the engine has them.
    x264_param_t engine;
    x264_param_default(&engine);
    EXPECT_EQ(p.analyse.intra, engine.analyse.intra);
    EXPECT_EQ(p.analyse.i_mv_range, engine.analyse.i_mv_range);
    EXPECT_EQ(p.rc.b_mb_tree, engine.rc.b_mb_tree);
    EXPECT_EQ(p.rc.i_aq_mode, engine.rc.i_aq_mode);
    EXPECT_EQ(p.b_annexb, engine.b_annexb);
}

TEST_F(X264Mapping, AutomaticLevelAndRenamedBFrameOptions) {
    Block().eLevel = kAVCLevelAutomatic;
    Block().bUseBFrames = 1;
    Block().iNumberOfBFrames = 2;
    Block().bAdaptiveBFrames = 1;
    // Switches and engine values need not agree in number: 1 here becomes X264_B_PYRAMID_NORMAL,
    // which is 2 in x264, where 1 means strict.
    Block().bBFramePyramid = 1;
    Block().bWeightedBPrediction = 1;
    Block().eBFramePredictionMode = 2;
    // The mode is still the default average bitrate, yet the factor is carried over all the same.
    Block().iRFConstant = 23;
    ASSERT_EQ(Map(), S_OK);
    EXPECT_EQ(params->i_level_idc, -1);
    EXPECT_EQ(params->i_bframe, 2);
    EXPECT_EQ(params->i_bframe_adaptive, X264_B_ADAPT_FAST);
    EXPECT_EQ(params->i_bframe_pyramid, X264_B_PYRAMID_NORMAL);
    EXPECT_EQ(params->analyse.b_weighted_bipred, 1);
    EXPECT_EQ(params->analyse.i_direct_mv_pred, X264_DIRECT_PRED_TEMPORAL);
    EXPECT_FLOAT_EQ(params->rc.f_rf_constant, 23.0f);
}

TEST_F(X264Mapping, BaselineAskedRulesOutWeightedPPrediction) {
    x264_param_t engine;
    x264_param_default(&engine);
    const struct {
        LONG profile;
        int weightedPrediction;
    } rows[] = {
        {kAVCProfileBaseline, X264_WEIGHTP_NONE},
        {20, engine.analyse.i_weighted_pred},
        {30, engine.analyse.i_weighted_pred},
        {40, engine.analyse.i_weighted_pred},
    };
    // Baseline comes first, so the later rows also show that a new mapping brings back the
    // engine's default after it was switched off.
    for (const auto& row : rows) {
        Block().eProfileType = row.profile;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params->analyse.i_weighted_pred, row.weightedPrediction)
            << "profile " << row.profile;
    }
}

TEST_F(X264Mapping, BRdoFoldsIntoTheSubpelScale) {
    const struct {
        LONG subme;
        BYTE bframes;
        BYTE rdo;
        int engine;
    } rows[] = {
        {1, 1, 1, 1}, {5, 1, 1, 5}, {6, 0, 1, 6}, {6, 1, 0, 6},
        {6, 1, 1, 7}, {7, 0, 0, 8}, {7, 1, 1, 8},
    };
    for (const auto& row : rows) {
        Block().eSubPelRefinement = row.subme;
        Block().bUseBFrames = row.bframes;
        Block().iNumberOfBFrames = 2;
        Block().bRDOforBFrames = row.rdo;
        Block().bBidirectionalME = 1;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params->analyse.i_subpel_refine, row.engine)
            << "subme " << row.subme << " B-frames " << int{row.bframes} << " B-RDO "
            << int{row.rdo};
    }
}

TEST_F(X264Mapping, PassesOwnTheirStatisticsNames) {
    // The accented letter is U+00E9 and must arrive as the single byte E9; UTF-8 would give two
    // bytes, C3 A9.
    Block().wsIntermeiateFile.Assign(u"C:\\caf\u00e9.stats");
    for (LONG mode : {kRCModeABRFirstPass, kRCModeABRFirstPassFast}) {
        Block().eMode = mode;
        ASSERT_EQ(Map(), S_OK);
        EXPECT_EQ(params->rc.b_stat_write, 1);
        EXPECT_EQ(params->rc.b_stat_read, 0);
        ASSERT_NE(params->rc.psz_stat_out, nullptr);
        EXPECT_STREQ(params->rc.psz_stat_out, "C:\\caf\xe9.stats");
        EXPECT_EQ(params->rc.psz_stat_in, nullptr);
        // With macroblock tree on, x264 would keep a second statistics file beside the named one.
        EXPECT_EQ(params->rc.b_mb_tree, 0);
    }
    Block().eMode = kRCModeABRSecondPass;
    ASSERT_EQ(Map(), S_OK);
    EXPECT_EQ(params->rc.b_stat_read, 1);
    EXPECT_EQ(params->rc.psz_stat_out, nullptr);
    ASSERT_NE(params->rc.psz_stat_in, nullptr);
    EXPECT_STREQ(params->rc.psz_stat_in, "C:\\caf\xe9.stats");
    EXPECT_EQ(params->rc.b_mb_tree, 0);

    // An empty name is still an allocated, empty text.
    Block().wsIntermeiateFile.Assign(u"");
    ASSERT_EQ(Map(), S_OK);
    ASSERT_NE(params->rc.psz_stat_in, nullptr);
    EXPECT_STREQ(params->rc.psz_stat_in, "");
}

TEST_F(X264Mapping, FailuresLeaveASafeSet) {
    // Each row breaks one thing: the level, then the mode, then the name. The bad numbers give
    // E_INVALIDARG, the bad name E_FAIL.
    const struct {
        LONG level;
        LONG mode;
        bool unterminated_name;
        HRESULT result;
    } rows[] = {
        {105, kRCModeABRFirstPass, false, E_INVALIDARG},
        {130, 250, false, E_INVALIDARG},
        {130, kRCModeABRSecondPass, true, E_FAIL},
    };
    for (const auto& row : rows) {
        Block().eLevel = row.level;
        Block().eMode = row.mode;
        Block().wsIntermeiateFile.Assign(u"a.stats");
        // Sets the low byte of each of the 260 UTF-16 units, which leaves no zero unit to end the
        // name.
        if (row.unterminated_name)
            for (std::size_t i = 0; i < 260; ++i)
                Block().wsIntermeiateFile.bytes[2 * i] = 'n';
        EXPECT_EQ(Map(), row.result) << row.level << " " << row.mode;
        EXPECT_EQ(params->rc.psz_stat_out, nullptr) << "never the engine's default name";
        EXPECT_EQ(params->rc.psz_stat_in, nullptr);
        EXPECT_EQ(params->i_log_level, X264_LOG_NONE);
        EXPECT_EQ(params->i_threads, 1);
    }
}

// The engine opens with the mapped settings; the passes get a statistics file of their own.
class X264Open : public X264Mapping {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/korvan_block_XXXXXX";
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        stats_ = dir_ + "/pass.stats";
    }
    void TearDown() override {
        // Files go first because rmdir removes only an empty directory. x264 writes under the
        // .temp name until it closes, so that file can stay behind if an encode is cut short.
        std::remove(stats_.c_str());
        std::remove((stats_ + ".temp").c_str());
        rmdir(dir_.c_str());
    }
    void NameStats() {
        ASSERT_TRUE(Block().wsIntermeiateFile.Assign(std::u16string(stats_.begin(), stats_.end())));
    }
    // Maps the block for mode, opens the engine, encodes count pictures and closes it.
    void RunPass(LONG mode, int count) {
        Block().eMode = mode;
        ASSERT_EQ(Map(), S_OK);
        // The handle dies at the end of this function, and closing is when x264 gives the
        // statistics their final name, so the file is there once the caller looks for it.
        Encoder h = Open(params.get());
        ASSERT_NE(h, nullptr) << "mode " << mode;
        Encode(h.get(), count);
    }
    bool StatsWritten() const {
        std::ifstream in(stats_);
        std::string first;
        // rfind from position 0 matches only at the start of the line. A missing or empty file
        // fails in getline and counts as not written.
        return std::getline(in, first) && first.rfind("#options:", 0) == 0;
    }

    std::string dir_;
    std::string stats_;
};

TEST_F(X264Open, DefaultBlockAt176x144) {
    ASSERT_EQ(Map(), S_OK);
    Encoder h = Open(params.get());
    ASSERT_NE(h, nullptr);
    EXPECT_GT(Encode(h.get(), 5), 0);
}

TEST_F(X264Open, SinglePassModes) {
    Block().iRFConstant = 26;
    Block().iQPConstant = 28;
    for (LONG mode : {kRCModeAverageBitrate, kRCModeConstantQuantizer, kRCModeConstantQuality}) {
        Block().eMode = mode;
        ASSERT_EQ(Map(), S_OK);
        Encoder h = Open(params.get());
        EXPECT_NE(h, nullptr) << "mode " << mode;
    }
}

TEST_F(X264Open, FirstPassesWriteStatisticsThatTheSecondPassReads) {
    NameStats();
    for (LONG first : {kRCModeABRFirstPass, kRCModeABRFirstPassFast}) {
        SCOPED_TRACE(first);
        // Without this the second round could pass on the file left by the first.
        std::remove(stats_.c_str());
        RunPass(first, 30);
        ASSERT_TRUE(StatsWritten());
        RunPass(kRCModeABRSecondPass, 30);
    }
}

TEST_F(X264Open, AverageBitrateHoldsWithUnstampedPictures) {
    // The codec stamps no picture times, so the rate must follow the frame rate alone.
    Block().iBitrate = 300;
    ASSERT_EQ(Map(), S_OK);
    Encoder h = Open(params.get());
    ASSERT_NE(h, nullptr);
    const int frames = 100;
    // 100 pictures at 25 per second last 4 s, so 300 kbit/s means 150000 bytes. The bounds accept
    // 180 to 420 kbit/s, that is 90000 to 210000 bytes.
    const double kbps = Encode(h.get(), frames) * 8.0 / (frames / 25.0) / 1000.0;
    EXPECT_GT(kbps, 300 * 0.6);
    EXPECT_LT(kbps, 300 * 1.4);
}

} // namespace
