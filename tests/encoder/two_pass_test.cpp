// Two passes through the engine shell on a real clip: the statistics file between them.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/avc_encoder.h"
#include "encoder/x264_bridge.h"
#include "encoder_test_support.h"

namespace {

using korvan::test::DefaultParams;
using korvan::test::FileExists;
using korvan::test::I420Picture;
using korvan::test::IgnoreEngineLeaks;
using korvan::test::ReadFileBytes;
using korvan::test::ScopedTempDir;
using korvan::test::TestClip;

// At 25 pictures a second the clip lasts 4 seconds. 400 kbit/s then gives 16000 bits for one
// picture and 200000 bytes for the whole clip, the numbers the rate checks below rest on.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kPictures = 100;
constexpr int kKbps = 400;

// The parameters of one pass at the test's bit rate, as the settings mapping gives them.
AVCEncoderParams PassParams(int pass, CAVCPassStatsFile* stats) {
    // The two passes differ only in which of the two flags is set, so the engine sees the same
    // settings in both. The statistics file is borrowed: it usually belongs to the very encoder
    // that is opened with these parameters and has to stay alive as long as that encoder uses it.
    AVCEncoderParams params = DefaultParams(kWidth, kHeight);
    params.x264.rc.i_rc_method = X264_RC_ABR;
    params.x264.rc.i_bitrate = kKbps;
    // With macroblock tree on, libx264 keeps a second statistics file beside the first, which the
    // single file under test could not carry.
    params.x264.rc.b_mb_tree = 0;
    params.x264.rc.b_stat_write = pass == 1;
    params.x264.rc.b_stat_read = pass == 2;
    params.pStatsFile = stats;
    return params;
}

// Encodes the clip and every held picture; the coded bytes.
size_t EncodeClip(CAVCEncoder& shell, std::vector<uint8_t>& clip, int* pictures = nullptr) {
    // I420 has one full plane and two quarter planes: 320 * 240 * 3 / 2 = 115200 bytes. The loop
    // below takes whole pictures only and ignores a shorter rest.
    const size_t pictureBytes = kWidth * kHeight * 3 / 2;
    size_t bytes = 0;
    int coded = 0;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    for (size_t at = 0; at + pictureBytes <= clip.size(); at += pictureBytes) {
        x264_picture_t in = I420Picture(clip.data() + at, kWidth, kHeight);
        EXPECT_EQ(shell.Encode(&nals, &n, &in, &out), S_OK);
        for (int i = 0; i < n; ++i)
            bytes += nals[i].i_payload;
        // A call can succeed with n at 0 while the engine holds pictures back, so calls are not
        // the same as coded pictures. A call that returns NAL units counts as one picture.
        coded += n > 0;
    }
    // Draining ends at the first result other than S_OK. Without it the pictures still held for
    // lookahead and reordering would be missing from both totals.
    while (shell.EncodeDelayed(&nals, &n, &out) == S_OK) {
        for (int i = 0; i < n; ++i)
            bytes += nals[i].i_payload;
        coded += n > 0;
    }
    if (pictures)
        *pictures = coded;
    return bytes;
}

// The concatenated records of a statistics file, read back without deleting it.
std::string RecordText(const std::string& path, int* records) {
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    std::string text;
    *records = 0;
    // Starts behind the 16 header bytes. Each step covers 8 bytes of flags and length plus the n
    // stored bytes, so a record of "abc" advances by 8 + 12 = 20.
    for (size_t at = 16; at + 8 <= bytes.size();) {
        // The top byte is widened to unsigned before its shift, because 0xFF shifted by 24 does
        // not fit a signed int.
        const uint32_t flags =
            bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
        const size_t n =
            bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | size_t(bytes[at + 7]) << 24;
        EXPECT_EQ(flags, 0xFF000001u);
        std::vector<char> buffer(bytes.begin() + at + 8, bytes.begin() + at + 8 + n);
        EXPECT_LE(n, 508u) << "every record reads back with a 512-byte buffer";
        // DecodeText64 works in place, so the buffer gets the size the real reader uses, while n
        // still tells how much of it is stored text. 508 stored bytes are 8 for the count and 500
        // symbols, which hold 375 bytes.
        buffer.resize(kPassStatsReadBufferBytes);
        int count = 0;
        EXPECT_EQ(DecodeText64(&count, buffer.data(), static_cast<int>(n)), S_OK);
        text.append(buffer.data(), count);
        ++*records;
        at += 8 + n;
    }
    return text;
}

class TwoPass : public ::testing::Test {
protected:
    void SetUp() override {
        clip = TestClip(kWidth, kHeight, kPictures);
        // A skip in SetUp keeps the test body from running, but TearDown still runs.
        if (clip.empty())
            GTEST_SKIP() << "ffmpeg could not make the test clip";
        // The file lies beside the temporary directory and not in it, because TearDown demands
        // that the directory is empty. Outside it the name needs the process id to keep parallel
        // test runs apart.
        statsPath = tmp.Path() + "/../" + "korvan-two-pass-" + std::to_string(getpid()) + ".stats";
        wideStats.assign(statsPath.begin(), statsPath.end());
    }
    void TearDown() override {
        // The result is ignored: after a second pass the file is already gone.
        std::remove(statsPath.c_str());
        // No private file of the engine's stays behind.
        EXPECT_TRUE(tmp.Entries().empty());
    }

    // The statistics file of a first pass over the clip's first ten pictures.
    void FirstPassOfTenPictures() {
        // The encoder ends with this function, which closes the statistics file, so callers can
        // read or open it at once. The assertions only leave this function; callers wrap the call
        // in ASSERT_NO_FATAL_FAILURE to stop as well.
        CAVCEncoder first;
        // The statistics file has to be open before the encoder is, since Open is handed a pointer
        // to it and writes or reads through it.
        ASSERT_EQ(first.StatsFile().Open(1, wideStats.c_str()), S_OK);
        AVCEncoderParams params = PassParams(1, &first.StatsFile());
        ASSERT_EQ(first.Open(&params), S_OK);
        std::vector<uint8_t> few(clip.begin(), clip.begin() + kWidth * kHeight * 3 / 2 * 10);
        EncodeClip(first, few);
    }

    ScopedTempDir tmp;
    std::vector<uint8_t> clip;
    std::string statsPath;
    std::u16string wideStats;
};

TEST_F(TwoPass, FirstPassRecordsAreTheEnginesOwnStatistics) {
    CAVCEncoder shell;
    ASSERT_EQ(shell.StatsFile().Open(1, wideStats.c_str()), S_OK);
    AVCEncoderParams params = PassParams(1, &shell.StatsFile());
    ASSERT_EQ(shell.Open(&params), S_OK);
    EncodeClip(shell, clip);
    // Closes the file too, so that the last records are on disk before RecordText reads them.
    shell.Close();
    EXPECT_FALSE(shell.StatsFile().IsOpen()) << "closing the engine closes the file";

    // libx264 alone, with its own statistics file, on the same pictures.
    const std::string own = tmp.Path() + "/own.stats";
    // A copy of the same engine parameters, so the two runs differ only in where the statistics
    // go.
    x264_param_t engine = params.x264;
    engine.rc.psz_stat_out = const_cast<char*>(own.c_str());
    x264_t* h = x264_encoder_open(&engine);
    ASSERT_TRUE(h);
    const size_t pictureBytes = kWidth * kHeight * 3 / 2;
    x264_nal_t* nals;
    int n;
    x264_picture_t out;
    for (size_t at = 0; at + pictureBytes <= clip.size(); at += pictureBytes) {
        x264_picture_t in = I420Picture(clip.data() + at, kWidth, kHeight);
        x264_encoder_encode(h, &nals, &n, &in, &out);
    }
    while (x264_encoder_delayed_frames(h) > 0)
        x264_encoder_encode(h, &nals, &n, nullptr, &out);
    // libx264 gives its statistics file the final name only when the encoder closes, so the read
    // has to come after this call.
    x264_encoder_close(h);
    const std::vector<uint8_t> ownBytes = ReadFileBytes(own);
    // TearDown expects an empty directory, so the comparison file has to go.
    std::remove(own.c_str());
    ASSERT_FALSE(ownBytes.empty());

    int records = 0;
    const std::string text = RecordText(statsPath, &records);
    // Byte for byte equality: splitting into records and encoding them may neither lose nor add
    // anything.
    EXPECT_EQ(text, std::string(ownBytes.begin(), ownBytes.end()));
    const size_t header = text.find('\n') + 1;
    EXPECT_GT(header, 376u) << "the engine's options line needs more than one record";
    // One record for each picture, plus the options line in pieces of at most 375 bytes, rounded
    // up: a line of 900 bytes would give (900 + 374) / 375 = 3 records, 103 in all.
    EXPECT_EQ(records, kPictures + int((header + 374) / 375));
}

TEST_F(TwoPass, SecondPassReachesItsBitRate) {
    {
        // The inner scope ends the first encoder, and with it the writing, before the second one
        // opens the file.
        CAVCEncoder first;
        ASSERT_EQ(first.StatsFile().Open(1, wideStats.c_str()), S_OK);
        AVCEncoderParams params = PassParams(1, &first.StatsFile());
        ASSERT_EQ(first.Open(&params), S_OK);
        EncodeClip(first, clip);
    }
    CAVCEncoder second;
    ASSERT_EQ(second.StatsFile().Open(2, wideStats.c_str()), S_OK);
    AVCEncoderParams params = PassParams(2, &second.StatsFile());
    ASSERT_EQ(second.Open(&params), S_OK);
    EXPECT_FALSE(FileExists(statsPath)) << "the file is consumed before the first picture";
    int pictures = 0;
    const size_t bytes = EncodeClip(second, clip, &pictures);
    EXPECT_EQ(pictures, kPictures);
    // 100 pictures at 25 a second are 4 seconds, so the allowed 360 to 440 kbit/s are 180000 to
    // 220000 bytes.
    const double kbps = bytes * 8.0 / (kPictures / 25.0) / 1000.0;
    EXPECT_NEAR(kbps, kKbps, kKbps * 0.10);

    // A second connection of the second pass finds no file.
    EXPECT_EQ(second.StatsFile().Open(2, wideStats.c_str()), E_FAIL);
}

TEST_F(TwoPass, SecondPassEndsWhereTheFirstPassEnded) {
    // libx264 crashes on a second pass that gets more pictures than its statistics describe.
    ASSERT_NO_FATAL_FAILURE(FirstPassOfTenPictures());
    CAVCEncoder second;
    ASSERT_EQ(second.StatsFile().Open(2, wideStats.c_str()), S_OK);
    AVCEncoderParams params = PassParams(2, &second.StatsFile());
    ASSERT_EQ(second.Open(&params), S_OK);
    const size_t pictureBytes = kWidth * kHeight * 3 / 2;
    // Opening the second pass consumes the file, so the round after Reopen can only work from
    // statistics the shell has kept, and its picture count has to start again at 0.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "the first stream" : "a reopened stream");
        x264_nal_t* nals;
        int n;
        x264_picture_t out;
        int coded = 0;
        // Three pictures more than the statistics describe: 0 to 9 are taken, 10 to 12 refused.
        for (int i = 0; i < 13; ++i) {
            x264_picture_t in = I420Picture(clip.data() + i * pictureBytes, kWidth, kHeight);
            EXPECT_EQ(second.Encode(&nals, &n, &in, &out), i < 10 ? S_OK : E_FAIL) << i;
            // Also counts after a refused call, so a refusal has to leave n at 0; otherwise the
            // total would exceed 10.
            coded += n > 0;
        }
        // A refused picture does not end the stream: those accepted earlier and still held back
        // can be drained.
        while (second.EncodeDelayed(&nals, &n, &out) == S_OK)
            coded += n > 0;
        EXPECT_EQ(coded, 10) << "the pictures the statistics describe all come out";
        ASSERT_EQ(second.Reopen(), S_OK);
    }
}

TEST_F(TwoPass, UnreadableStatisticsFailTheSecondPass) {
    const struct {
        const char* what;
        std::vector<std::string> records;
    } cases[] = {
        {"no record", {}},
        {"an options line only", {"#options: 320x240 timebase=1/25 bframes=3\n"}},
        {"no options line",
         {"in:0 out:0 type:I dur:2 cpbdur:2 q:20.00 aq:20.00 tex:1 mv:1 misc:1 "
          "imb:1 pmb:0 smb:0 d:- ref:;\n"}},
        {"damaged entries", {"#options: 320x240 timebase=1/25\n", "in:0 out:0 type:I garbage;\n"}},
        {"a picture number out of range",
         {"#options: 320x240 timebase=1/25\n",
          "in:7 out:0 type:I dur:2 cpbdur:2 q:20.00 aq:20.00 tex:1 mv:1 misc:1 imb:1 pmb:0 "
          "smb:0 d:- ref:;\n"}},
        {"an unknown picture type",
         {"#options: 320x240 timebase=1/25\n",
          "in:0 out:0 type:X dur:2 cpbdur:2 q:20.00 aq:20.00 tex:1 mv:1 misc:1 imb:1 pmb:0 "
          "smb:0 d:- ref:;\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The writer's scope closes the file before the shell opens it. With no records the
            // file is just a header, which opens well, so the failure has to come from the
            // encoder's Open.
            CAVCPassStatsFile writer;
            ASSERT_EQ(writer.Open(1, wideStats.c_str()), S_OK);
            for (const std::string& record : c.records)
                ASSERT_EQ(korvan::encoder::WriteStatsText(writer, record.data(), record.size()),
                          S_OK);
        }
        CAVCEncoder shell;
        ASSERT_EQ(shell.StatsFile().Open(2, wideStats.c_str()), S_OK);
        AVCEncoderParams params = PassParams(2, &shell.StatsFile());
        EXPECT_EQ(shell.Open(&params), E_FAIL);
        EXPECT_FALSE(shell.IsOpen());
        EXPECT_FALSE(FileExists(statsPath)) << "the file is deleted either way";
    }
}

// Whether libx264 itself opens a second pass of params on the text.
bool EngineReads(const std::string& text, AVCEncoderParams params, const std::string& path) {
    // Takes the parameters by value, since it points them at its own plain text file. That file
    // holds the bare text as libx264 reads it, without the header and records of the shell's
    // format.
    FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
    params.x264.rc.psz_stat_in = const_cast<char*>(path.c_str());
    // A refused open loses the engine's state.
    IgnoreEngineLeaks lost;
    x264_t* h = x264_encoder_open(&params.x264);
    std::remove(path.c_str());
    if (h)
        x264_encoder_close(h);
    // The pointer is only compared here, after the encoder behind it has been closed.
    return h != nullptr;
}

TEST_F(TwoPass, PreCheckPassesOnlyTextsTheEngineReads) {
    ASSERT_NO_FATAL_FAILURE(FirstPassOfTenPictures());
    int records = 0;
    const std::string real = RecordText(statsPath, &records);
    // Keeps the line break, so entries can be appended directly. Using the real options line makes
    // the entries the only thing that varies between the cases.
    const std::string options = real.substr(0, real.find('\n') + 1);
    // At the test's bit rate one picture of 2 half time-base units may spend 16000 bits.
    const auto entry = [](int picture, int misc) {
        return "in:" + std::to_string(picture) + " out:" + std::to_string(picture) +
               " type:I dur:2 cpbdur:2 q:20.00 aq:20.00 tex:1000 mv:10 misc:" +
               std::to_string(misc) + " imb:300 pmb:0 smb:0 d:- ref:;\n";
    };
    // The engine keeps one entry for picture 0 and guesses picture 1 at one bit for each of the
    // 300 macroblocks plus 10. With 15900 that makes 16210 bits against 16000, and it refuses.
    // With 1000 it is 1310, and it reads the text. The pre-check refuses both, so it may be
    // stricter than the engine but not more lenient.
    const struct {
        const char* what;
        std::string text;
        bool engineReads;
        bool passes;
    } cases[] = {
        {"a real first pass", real, true, true},
        {"one picture near the bit rate", options + entry(0, 15900), true, true},
        {"two pictures near the bit rate", options + entry(0, 15900) + entry(1, 15900), true, true},
        // The engine puts a guessed picture of its own bits in place of picture 1.
        {"picture 0 named twice, near the bit rate", options + entry(0, 15900) + entry(0, 15900),
         false, false},
        {"picture 0 named twice, well below the bit rate",
         options + entry(0, 1000) + entry(0, 1000), true, false},
    };
    const AVCEncoderParams params = PassParams(2, nullptr);
    x264_param_t opened;
    // The check compares the text with the parameters as an opened engine holds them, which can
    // differ from those requested.
    ASSERT_EQ(korvan::encoder::ProbeEngineParams(params.x264, &opened), S_OK);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const bool passes = korvan::encoder::IsReadableStatsText(c.text.c_str(), opened);
        EXPECT_EQ(EngineReads(c.text, params, tmp.Path() + "/engine.stats"), c.engineReads);
        EXPECT_EQ(passes, c.passes);
        EXPECT_TRUE(!passes || c.engineReads) << "a text that passes is one the engine reads";
    }
}

TEST_F(TwoPass, SecondPassRefusesAFirstPassOfOtherSettings) {
    // The engine's reader would refuse these too, but only after it has built its whole state,
    // which it then never releases (LeakSanitizer watches).
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*change)(x264_param_t*);
    } cases[] = {
        {"fewer B-frames", [](x264_param_t* p) { p->i_bframe = 1; }},
        {"another frame rate", [](x264_param_t* p) { p->i_fps_num = 30; }},
        {"interlaced coding", [](x264_param_t* p) { p->b_interlaced = 1; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Inside the loop because each refused Open deletes the file. The first pass runs with the
        // unchanged settings.
        ASSERT_NO_FATAL_FAILURE(FirstPassOfTenPictures());
        CAVCEncoder second;
        ASSERT_EQ(second.StatsFile().Open(2, wideStats.c_str()), S_OK);
        AVCEncoderParams params = PassParams(2, &second.StatsFile());
        // The change comes after the first pass and before Open, so the options line in the file
        // no longer matches what the second pass asks for.
        c.change(&params.x264);
        EXPECT_EQ(second.Open(&params), E_FAIL);
        EXPECT_FALSE(FileExists(statsPath));
    }
}

} // namespace
