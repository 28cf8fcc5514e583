// What the host program's picture files hold and say, run as a user runs it: a decode's
// YUV4MPEG2 header states the stream's pixel aspect and range as ffmpeg's does, a converting
// decode says so, an output name that promises other pictures is refused; an encode passes a
// YUV4MPEG2 file's pixel aspect on where the settings take it and says what it does not keep.
#include "encode/yuv_picture_reader.h"
#include "program_test.h"
#include "settings_test_support.h"

namespace {

using host_test::ProcessRun;

// ClipWith looks for this clip's tags by their text, so its header has to carry Ip and A1:1, each
// between spaces. The last test also counts on its 64x48 size, its ten pictures and its rate of 25
// a second.
const char kClip[] = "testsrc_64x48.y4m";

// The tags of a YUV4MPEG2 header line that describe the pictures, the range among the X tags;
// not the C tag, which ffmpeg spells after its pixel format (C420jpeg for a full range).
std::vector<std::string> Tags(const std::string& header) {
    // The tags keep the order of the header, so comparing two of these lists compares the order as
    // well.
    std::vector<std::string> tags;
    std::istringstream in(header);
    std::string tag;
    // Extraction never yields an empty word, so tag[0] can be read without a check. Size, rate,
    // interlacing and aspect pass through: "YUV4MPEG2 W176 H144 F25:1 Ip A1:1 C420jpeg
    // XYSCSS=420JPEG" gives W176, H144, F25:1, Ip and A1:1.
    while (in >> tag)
        if (tag != "YUV4MPEG2" && tag[0] != 'C' &&
            (tag[0] != 'X' || tag.rfind("XCOLORRANGE=", 0) == 0))
            tags.push_back(tag);
    return tags;
}

std::string FirstLine(const std::string& file) {
    const std::string text = host_test::ReadAll(file);
    // Without a newline, find returns npos and substr hands back the whole text, so a file cut off
    // inside its header still shows what it holds.
    return text.substr(0, text.find('\n'));
}

// The clip with its interlacing and aspect tags replaced.
std::string ClipWith(const std::string& interlacing, const std::string& aspect) {
    std::string clip = host_test::ReadAll(host_test::FixturePath(kClip));
    // Both positions are taken before either edit. The surrounding spaces make each match a whole
    // tag; when the two tags are neighbours, the matches share the space between them.
    const size_t i = clip.find(" Ip "), a = clip.find(" A1:1 ");
    EXPECT_TRUE(i != std::string::npos && a != std::string::npos) << clip.substr(0, 60);
    // The aspect goes first because it stands later in the header: A16:11 is two characters longer
    // than A1:1, and replacing it leaves the position i valid. Each replacement writes both its
    // spaces back, so a shared one survives.
    clip.replace(a, 6, " " + aspect + " ");
    clip.replace(i, 4, " " + interlacing + " ");
    return clip;
}

std::string StartDefaultsKeepingTheSourceAspect() {
    // Only this one cell differs from the start defaults, so a changed result can be put down to
    // it. The text is written to a file and handed over with --settings.
    return host_test::StartDefaultsWithCells({{"bIMSUseSourceAspectRatio", "true"}});
}

class PictureFilesTest : public host_test::ProgramTest {
protected:
    // Asks ffprobe, a reader independent of the program under test, what the first video stream
    // states. With csv=p=0 the line holds the bare value, such as 16:11.
    std::string ProbedAspect(const std::string& file) {
        const ProcessRun run = host_test::RunProcess(
            {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
             "stream=sample_aspect_ratio", "-of", "csv=p=0", file},
            m_dir);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        // No output gives an empty string, so the caller's comparison fails with a readable
        // message instead of indexing an empty list.
        return host_test::Lines(run.out).empty() ? "" : host_test::Lines(run.out)[0];
    }
};

TEST_F(PictureFilesTest, Yuv4mpegHeadersStateAspectAndRangeAsFfmpegWritesThem) {
    const struct {
        const char* fixture;
        const char* tags; // what the header must carry, beside ffmpeg's agreement
    } cases[] = {
        {"sar_qcif.264", "A16:11"},
        {"high_qcif.264", "A1:1"},
        {"high_qcif.mp4", "A1:1"},
        {"bt709_full_qcif.264", "XCOLORRANGE=FULL"},
        {"smpte240m_qcif.264", "XCOLORRANGE=LIMITED"},
        {"interlaced_qcif.264", "It"},
    };
    // Each pass writes over the same two output files. The ASSERT after each run leaves the test
    // on a failure, so the files of an earlier case are never compared in place of missing ones.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string fixture = host_test::FixturePath(c.fixture);
        const ProcessRun run = Program({"decode", fixture, Path("out.y4m")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const std::string ours = FirstLine(Path("out.y4m"));
        // The spaces added on both sides make the search match whole tags, the last of the line
        // included: A1:1 is not found inside A1:11.
        EXPECT_NE((" " + ours + " ").find(std::string(" ") + c.tags + " "), std::string::npos)
            << ours;
        // ffmpeg's own YUV4MPEG2 writer over the same 8-bit 4:2:0 pictures.
        const ProcessRun ffmpeg =
            host_test::RunProcess({"ffmpeg", "-nostdin", "-v", "error", "-i", fixture, "-f",
                                   "yuv4mpegpipe", "-strict", "-1", "-y", Path("ffmpeg.y4m")},
                                  m_dir);
        ASSERT_EQ(ffmpeg.exitCode, 0) << ffmpeg.err;
        // Besides aspect and range this holds the size, rate and interlacing to ffmpeg's, in the
        // same order.
        EXPECT_EQ(Tags(ours), Tags(FirstLine(Path("ffmpeg.y4m")))) << ours;
    }
}

TEST_F(PictureFilesTest, ADecodeThatConvertsSaysFromWhat) {
    const struct {
        const char* fixture;
        const char* says; // empty: no conversion
    } cases[] = {
        {"high10_qcif.264", "converted to 8-bit 4:2:0 from the stream's 10-bit 4:2:0"},
        {"yuv422_qcif.264", "converted to 8-bit 4:2:0 from the stream's 8-bit 4:2:2"},
        {"yuv444_qcif.264", "converted to 8-bit 4:2:0 from the stream's 8-bit 4:4:4"},
        {"high_qcif.264", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        // The RGB output shows that the message describes the step from the stream's own format to
        // 8-bit 4:2:0, whatever layout is written afterwards.
        for (const char* output : {"out.y4m", "out.rgb"}) {
            std::vector<std::string> args = {"decode", host_test::FixturePath(c.fixture),
                                             Path(output)};
            // A .rgb name is refused with the default yv12, so this output needs its format named.
            if (std::string(output) == "out.rgb")
                args.insert(args.end(), {"--format", "rgb32"});
            const ProcessRun run = Program(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            // An empty string is recognised by its first character being the terminator. In that
            // case the word itself must be absent from the output, not just one particular
            // wording.
            if (*c.says)
                EXPECT_NE(run.out.find(c.says), std::string::npos) << run.out;
            else
                EXPECT_EQ(run.out.find("converted"), std::string::npos) << run.out;
        }
    }
}

TEST_F(PictureFilesTest, AnOutputNameThatPromisesOtherPicturesIsRefused) {
    const std::string stream = host_test::FixturePath("small_100x60.264");
    // The .RGB24 row shows that the case of the extension does not matter and that the message
    // spells it in lower case. The .bin row is an extension that promises nothing and takes any of
    // the formats tried with it.
    const struct {
        const char* output;
        const char* format;  // nullptr: the default, yv12
        const char* refusal; // nullptr: taken
    } cases[] = {
        {"out.rgb", nullptr, "a .rgb file holds rgb24 or rgb32 pictures, not yv12"},
        {"out.rgb", "yuy2", "a .rgb file holds rgb24 or rgb32 pictures, not yuy2"},
        {"out.yuv", "rgb24", "a .yuv file holds yv12 or yuy2 pictures, not rgb24"},
        {"out.RGB24", "rgb32", "a .rgb24 file holds rgb24 pictures, not rgb32"},
        {"out.y4m", "rgb32", "a .y4m file holds YV12 pictures"},
        {"out.rgb", "rgb24", nullptr},
        {"out.rgb", "rgb32", nullptr},
        {"out.yuv", "yuy2", nullptr},
        {"out.yuy2", "yuy2", nullptr},
        {"out.bin", "rgb24", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.output) + " " + (c.format ? c.format : "(yv12)"));
        std::vector<std::string> args = {"decode", stream, Path(c.output)};
        if (c.format)
            args.insert(args.end(), {"--format", c.format});
        const ProcessRun run = Program(args);
        if (c.refusal) {
            EXPECT_EQ(run.exitCode, 2);
            // rfind with position 0 can match only at the very start, so the refusal has to be the
            // first thing said, while more text may follow it.
            EXPECT_EQ(run.err.rfind(std::string("korvan-graph: ") + c.refusal, 0), 0u) << run.err;
            // access returns 0 for a file that exists. A refusal has to come before the output is
            // created, not after an empty file has been left behind.
            EXPECT_NE(access(Path(c.output).c_str(), F_OK), 0) << "written all the same";
        } else {
            EXPECT_EQ(run.exitCode, 0) << run.err;
        }
        // Several cases share a name, and a file left by one that was taken would make a later
        // refusal look as if it had written. After a refusal there is nothing to remove and the
        // call just fails.
        unlink(Path(c.output).c_str());
    }
}

TEST_F(PictureFilesTest, AnEncodeKeepsTheFilesAspectWhereTheSettingsTakeItAndSaysWhatItDoesNot) {
    host_test::WriteAll(Path("tff.y4m"), ClipWith("It", "A16:11"));
    host_test::WriteAll(Path("keep.xml"), StartDefaultsKeepingTheSourceAspect());

    // The encoder's defaults write square pixels: both the interlacing and the aspect are named.
    ProcessRun run = Program({"encode", Path("tff.y4m"), Path("square.264")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The whole list is compared, so the order of the two warnings counts and any further line on
    // the error stream fails the test.
    EXPECT_EQ(host_test::Lines(run.err),
              std::vector<std::string>(
                  {"korvan-graph: warning: " + Path("tff.y4m") +
                       ": the pictures are interlaced, top field first; they are encoded as "
                       "progressive frames",
                   "korvan-graph: warning: " + Path("tff.y4m") +
                       ": the pixel aspect 16:11 is not kept: the stream states square pixels "
                       "(settings whose bIMSUseSourceAspectRatio is true keep the source's)"}));
    EXPECT_EQ(ProbedAspect(Path("square.264")), "1:1");

    // Settings that take the source's aspect get the file's.
    for (const char* output : {"kept.264", "kept.mp4"}) {
        SCOPED_TRACE(output);
        run = Program({"encode", Path("tff.y4m"), Path(output), "--settings", Path("keep.xml")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Only the aspect is looked for: the file is still the interlaced one, so the error stream
        // need not be empty here.
        EXPECT_EQ(run.err.find("aspect"), std::string::npos) << run.err;
        EXPECT_EQ(ProbedAspect(Path(output)), "16:11");
    }
    // A progressive file of square pixels says nothing, whatever the settings.
    run = Program({"encode", host_test::FixturePath(kClip), Path("clip.264"), "--settings",
                   Path("keep.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(ProbedAspect(Path("clip.264")), "1:1");
}

TEST(PictureSourceTypes, PixelsThatAreNotSquareAreOfferedWithTheirPictureAspectFirst) {
    host_test::TempDir dir;
    host_test::WriteAll(dir.Path("sar.y4m"), ClipWith("Ip", "A16:11"));
    auto file = std::make_unique<korvan::host::CYuvFileReader>();
    korvan::host::YuvVideoInfo info;
    std::string error;
    // The file is opened while the test still holds it, because the reader below takes it over
    // together with the info filled in here.
    ASSERT_TRUE(file->OpenY4m(dir.Path("sar.y4m"), &info, &error)) << error;
    EXPECT_EQ(info.sarNum, 16);
    EXPECT_EQ(info.sarDen, 11);
    // The count is known from opening alone, before any picture has been read.
    EXPECT_EQ(info.pictures, 10);
    korvan::host::CYuvPictureReader reader(std::move(file), info, korvan::host::SourceFormat::YV12,
                                           false);
    const std::vector<CMediaType> types = reader.Types();
    ASSERT_EQ(types.size(), 2u);
    // This has to stop the test on a mismatch, since the cast below reads the format block as a
    // VIDEOINFOHEADER2. That header can state a picture aspect; the plain VIDEOINFOHEADER offered
    // second has no field for it.
    ASSERT_TRUE(IsEqualGUID(types[0].formattype, FORMAT_VideoInfo2));
    const auto* vih2 = reinterpret_cast<const VIDEOINFOHEADER2*>(types[0].pbFormat);
    // 64 x 16 is 1024 and 48 x 11 is 528; divided by their common factor 16 they give 64:33.
    EXPECT_EQ(vih2->dwPictAspectRatioX, 64u); // 64 x 16 : 48 x 11
    EXPECT_EQ(vih2->dwPictAspectRatioY, 33u);
    EXPECT_EQ(vih2->dwInterlaceFlags, 0u);
    // The unit is 100 ns: 10,000,000 / 25 is 400,000.
    EXPECT_EQ(vih2->AvgTimePerFrame, 400000);
    EXPECT_EQ(vih2->bmiHeader.biCompression, MakeFourCC('Y', 'V', '1', '2'));
    EXPECT_TRUE(IsEqualGUID(types[1].formattype, FORMAT_VideoInfo));
}

} // namespace
