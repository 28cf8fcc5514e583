// The encode path's source: YUV4MPEG2 and raw I420 files read (and refused) as they should be,
// and the pictures the source filter delivers into the test sink in every format, against
// ffmpeg's own conversion of the same file (RGB) or the format's definition (the YUV layouts).
#include "encode/yuv_picture_reader.h"
#include "graph/packet_source_filter.h"
#include "host_test_support.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/test_sink.h"

namespace {

using host_test::Bytes;
using host_test::TempDir;
using korvan::host::CYuvFileReader;
using korvan::host::SourceFormat;
using korvan::host::YuvVideoInfo;

constexpr LONG kWidth = 64, kHeight = 48;
// 64 x 48 is 3072 bytes of luma, and the two quarter-size chroma planes add 768 each: 4608 in all.
constexpr size_t kPictureBytes = kWidth * kHeight * 3 / 2;
// The size, the count and the clip's name belong together; another clip means changing them all,
// and the 25 pictures a second that the tests write out as 400000.
constexpr int kPictures = 10;
const char kClip[] = "testsrc_64x48.y4m";

// ffmpeg's reading of the clip as raw pictures of a pixel format, picture by picture.
std::vector<Bytes> FfmpegPictures(const std::string& pixelFormat, size_t pictureBytes,
                                  const TempDir& dir) {
    // The pixel format is part of the name, so several conversions can share one directory without
    // overwriting each other.
    const std::string out = dir.Path("ffmpeg." + pixelFormat);
    const host_test::ProcessRun run = host_test::RunProcess(
        {"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", host_test::FixturePath(kClip), "-f",
         "rawvideo", "-pix_fmt", pixelFormat, out},
        dir);
    // The function returns a value, so a failure can only be recorded with EXPECT; an ASSERT would
    // need a void function.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::string bytes = host_test::ReadAll(out);
    std::vector<Bytes> pictures;
    // Only whole pictures are taken. A remainder shorter than one picture is dropped, and empty
    // output gives an empty list.
    for (size_t at = 0; at + pictureBytes <= bytes.size(); at += pictureBytes)
        pictures.emplace_back(bytes.begin() + at, bytes.begin() + at + pictureBytes);
    return pictures;
}

TEST(YuvFileReaderTest, ReadsThePicturesFfmpegReads) {
    TempDir dir;
    const std::vector<Bytes> reference = FfmpegPictures("yuv420p", kPictureBytes, dir);
    // Without this count a short or empty reference would let the loop below pass after comparing
    // few pictures or none.
    ASSERT_EQ(reference.size(), static_cast<size_t>(kPictures));
    CYuvFileReader reader;
    YuvVideoInfo info;
    std::string error;
    ASSERT_TRUE(reader.OpenY4m(host_test::FixturePath(kClip), &info, &error)) << error;
    EXPECT_EQ(info.width, kWidth);
    EXPECT_EQ(info.height, kHeight);
    EXPECT_EQ(info.rateNum, 25);
    EXPECT_EQ(info.rateDen, 1);
    EXPECT_EQ(info.colourTag, "420jpeg");
    Bytes picture;
    for (const Bytes& expected : reference) {
        ASSERT_EQ(reader.ReadPicture(&picture), S_OK) << reader.ErrorText();
        EXPECT_EQ(picture, expected);
    }
    // The end of the file is S_FALSE, not an error, and asking once more does not raise the count
    // checked next.
    EXPECT_EQ(reader.ReadPicture(&picture), S_FALSE);
    EXPECT_EQ(reader.PicturesRead(), kPictures);
}

// A 16x16 picture: 384 bytes.
const std::string kPicture16(16 * 16 * 3 / 2, '\x80');

TEST(YuvFileReaderTest, HeadersAcceptedAndRefused) {
    // The accepted rows show that the tags may come in any order and that the C tag may be
    // missing. C420p10 must not pass for C420 because of its beginning. F0:0 is refused in the
    // words used for a missing rate, while F25:0 is quoted. The rates are looked at for accepted
    // rows only.
    struct Case {
        std::string header;
        const char* refusal; // nullptr: accepted
        int rateNum;
        int rateDen;
    } cases[] = {
        {"YUV4MPEG2 W16 H16 F30000:1001 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2", nullptr, 30000, 1001},
        {"YUV4MPEG2 W16 H16 F25:1", nullptr, 25, 1},
        {"YUV4MPEG2 C420paldv H16 W16 F50:1", nullptr, 50, 1},
        {"YUV4MPEG2 W16 H16 F24:1 C420", nullptr, 24, 1},
        {"YUV4MPEG2 W16 H16 F25:1 C420jpeg It", nullptr, 25, 1},
        {"YUV4MPEG2 W16 H16 F25:1 C422", "C422; only 8-bit 4:2:0", 0, 0},
        {"YUV4MPEG2 W16 H16 F25:1 C444", "only 8-bit 4:2:0", 0, 0},
        {"YUV4MPEG2 W16 H16 F25:1 C420p10 XYSCSS=420P10", "C420p10", 0, 0},
        {"YUV4MPEG2 W16 H16 F25:1 Cmono", "Cmono", 0, 0},
        {"YUV4MPEG W16 H16 F25:1", "not a YUV4MPEG2 file", 0, 0},
        {"YUV4MPEG2 H16 F25:1", "no picture size", 0, 0},
        {"YUV4MPEG2 W0 H16 F25:1", "picture size W0", 0, 0},
        {"YUV4MPEG2 W16 H16", "no frame rate", 0, 0},
        {"YUV4MPEG2 W16 H16 F0:0", "no frame rate", 0, 0},
        {"YUV4MPEG2 W16 H16 F25:0", "frame rate F25:0", 0, 0},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string path = dir.Path("header.y4m");
        // Each header, the refused ones included, is followed by one complete 16x16 picture, so a
        // refusal can only come from the header line.
        host_test::WriteAll(path, c.header + "\nFRAME\n" + kPicture16);
        CYuvFileReader reader;
        YuvVideoInfo info;
        std::string error;
        const bool opened = reader.OpenY4m(path, &info, &error);
        if (!c.refusal) {
            // Leaves the test if the header was refused, as the values in info and the reads below
            // depend on an open file.
            ASSERT_TRUE(opened) << error;
            EXPECT_EQ(info.rateNum, c.rateNum);
            EXPECT_EQ(info.rateDen, c.rateDen);
            Bytes picture;
            EXPECT_EQ(reader.ReadPicture(&picture), S_OK) << reader.ErrorText();
            // Exactly one picture was written, so a second one here would mean that the header or
            // the picture size was misjudged.
            EXPECT_EQ(reader.ReadPicture(&picture), S_FALSE);
        } else {
            EXPECT_FALSE(opened);
            EXPECT_EQ(error.rfind(path, 0), 0u) << error; // names the file first
            // The refusal column holds just the telling part of the message; it may stand anywhere
            // after the path.
            EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
        }
    }
}

TEST(YuvFileReaderTest, PicturesThatCannotBeRead) {
    // Every body begins with one whole picture, so the fault always lies in the second. The first
    // row leaves 374 of its 384 bytes. The second also shows that parameters after FRAME are
    // accepted, while FRAMX is not. The third ends inside the FRAME line.
    struct Case {
        std::string body;
        const char* error;
    } cases[] = {
        {"FRAME\n" + kPicture16 + "FRAME\n" + kPicture16.substr(10), "picture 2 is cut short"},
        {"FRAME Ixyz\n" + kPicture16 + "FRAMX\n" + kPicture16, "picture 2 has no FRAME line"},
        {"FRAME\n" + kPicture16 + "F", "picture 2 has no FRAME line"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.Path("pictures.y4m");
        host_test::WriteAll(path, "YUV4MPEG2 W16 H16 F25:1\n" + c.body);
        CYuvFileReader reader;
        YuvVideoInfo info;
        std::string error;
        // Opening succeeds in all three cases: the header is sound, and damage further on is
        // reported by the read that meets it.
        ASSERT_TRUE(reader.OpenY4m(path, &info, &error)) << error;
        Bytes picture;
        EXPECT_EQ(reader.ReadPicture(&picture), S_OK);
        // Even the single byte F after the first picture is E_FAIL and not S_FALSE, so a truncated
        // file cannot pass for one that ended properly.
        EXPECT_EQ(reader.ReadPicture(&picture), E_FAIL);
        EXPECT_NE(reader.ErrorText().find(c.error), std::string::npos) << reader.ErrorText();
        EXPECT_EQ(reader.ReadPicture(&picture), E_FAIL); // and stays failed
    }
}

TEST(YuvFileReaderTest, RawFilesNeedTheirSizeAndWholePictures) {
    TempDir dir;
    const std::string path = dir.Path("pictures.yuv");
    // Two pictures of 384 bytes, 768 in all; the widths tried below are judged against this
    // length.
    host_test::WriteAll(path, kPicture16 + kPicture16);
    // A raw file has no header, so here the info is filled in by the caller, whereas OpenY4m fills
    // it from the file.
    YuvVideoInfo info;
    info.width = 16;
    info.height = 16;
    info.rateNum = 25;
    info.rateDen = 1;
    std::string error;
    {
        CYuvFileReader reader;
        ASSERT_TRUE(reader.OpenRaw(path, info, &error)) << error;
        Bytes picture;
        EXPECT_EQ(reader.ReadPicture(&picture), S_OK);
        EXPECT_EQ(reader.ReadPicture(&picture), S_OK);
        EXPECT_EQ(reader.ReadPicture(&picture), S_FALSE);
    }
    info.width = 8; // 96 bytes a picture: 768 bytes are eight
    {
        // The length is the only thing a raw file can be checked by, so a wrong size that happens
        // to divide it is accepted.
        CYuvFileReader reader;
        EXPECT_TRUE(reader.OpenRaw(path, info, &error)) << error;
    }
    info.width = 24; // 576 bytes a picture
    CYuvFileReader reader;
    // 768 bytes are one picture of 576 and 192 left over, so the file is refused when it is opened
    // and not at its second picture.
    EXPECT_FALSE(reader.OpenRaw(path, info, &error));
    EXPECT_NE(error.find("not a whole number of 24x16 I420 pictures"), std::string::npos) << error;
    // The width is still the unfitting 24, yet the message has to name the option for the rate.
    info.rateNum = 0;
    EXPECT_FALSE(CYuvFileReader().OpenRaw(path, info, &error));
    EXPECT_NE(error.find("--fps"), std::string::npos) << error;
}

TEST(YuvFileReaderTest, SizeAndRateArguments) {
    LONG w = 0, h = 0;
    EXPECT_TRUE(korvan::host::ParsePictureSize("352x288", &w, &h));
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    // The bad sizes cover a capital X, either half missing, a zero, no separator, a negative
    // number and text left over after a valid size.
    for (const char* bad : {"352X288", "352x", "x288", "0x16", "352", "-8x8", "352x288x2"})
        EXPECT_FALSE(korvan::host::ParsePictureSize(bad, &w, &h)) << bad;
    int num = 0, den = 0;
    EXPECT_TRUE(korvan::host::ParseFrameRate("30000/1001", &num, &den));
    EXPECT_EQ(num, 30000);
    EXPECT_EQ(den, 1001);
    EXPECT_TRUE(korvan::host::ParseFrameRate("25", &num, &den));
    // den still holds 1001 from the call before, so this also shows that a bare number writes the
    // denominator instead of leaving it alone.
    EXPECT_EQ(den, 1);
    // A zero on either side is refused, and so are a missing half and a decimal fraction; 2.5
    // would have to be given as 5/2.
    for (const char* bad : {"0/1", "25/0", "a/b", "25/", "/25", "2.5"})
        EXPECT_FALSE(korvan::host::ParseFrameRate(bad, &num, &den)) << bad;
}

TEST(FrameDurationTest, IsTheRoundedPictureTime) {
    EXPECT_EQ(korvan::host::FrameDurationFor(25, 1), 400000);
    // 10,000,000 x 1001 / 30000 is 333,666.67, which rounds up; the next rate gives 417,083.33,
    // which rounds down. Cutting off the fraction would fail here and at 60 a second.
    EXPECT_EQ(korvan::host::FrameDurationFor(30000, 1001), 333667);
    EXPECT_EQ(korvan::host::FrameDurationFor(24000, 1001), 417083);
    EXPECT_EQ(korvan::host::FrameDurationFor(60, 1), 166667);
    // A rate of zero gives a duration of zero instead of a division by zero.
    EXPECT_EQ(korvan::host::FrameDurationFor(0, 1), 0);
}

// The YUY2 picture of an I420 one by the format's definition: Y0 U Y1 V for every pixel pair,
// each chroma row serving two rows.
Bytes Yuy2Of(const Bytes& i420) {
    const BYTE* y = i420.data();
    // The planes lie one after another without padding: U begins at byte 3072 and V at 3840.
    const BYTE* u = y + kWidth * kHeight;
    const BYTE* v = u + kWidth * kHeight / 4;
    Bytes out;
    for (LONG r = 0; r < kHeight; ++r)
        for (LONG x = 0; x < kWidth; x += 2) {
            // Halving the row makes two rows share their chroma. Row 3, pixel 6 gives 1 x 32 + 3 =
            // 35, the same index as row 2, pixel 6. The integer divisions rely on an even width
            // and height.
            const size_t c = static_cast<size_t>(r / 2 * (kWidth / 2) + x / 2);
            out.insert(out.end(), {y[r * kWidth + x], u[c], y[r * kWidth + x + 1], v[c]});
        }
    return out;
}

Bytes Yv12Of(const Bytes& i420) {
    // YV12 holds the same planes as I420 with V ahead of U, so nothing is recalculated: bytes 3840
    // to 4607 move to 3072, and the U plane follows them.
    const size_t luma = kWidth * kHeight, chroma = luma / 4;
    Bytes out(i420.begin(), i420.begin() + luma);
    out.insert(out.end(), i420.begin() + luma + chroma, i420.end());
    out.insert(out.end(), i420.begin() + luma, i420.begin() + luma + chroma);
    return out;
}

// The rows of a packed picture in the order of the buffer, top row first for top-down.
Bytes RowsFromTop(const Bytes& buffer, size_t rowBytes, bool bottomUp) {
    if (!bottomUp)
        return buffer;
    Bytes out;
    // The test compares before it decrements, so the unsigned r runs from the last row down to 0
    // and stops without wrapping. Rows of 64 pixels take 192 or 256 bytes, both multiples of four,
    // so there is no row padding to allow for.
    for (size_t r = buffer.size() / rowBytes; r-- > 0;)
        out.insert(out.end(), buffer.begin() + r * rowBytes, buffer.begin() + (r + 1) * rowBytes);
    return out;
}

class PictureSourceTest : public ::testing::Test {
protected:
    // COM is set up for each test and given up after it. Deliver keeps its interfaces in local
    // ComPtrs, so they are released before TearDown runs.
    void SetUp() override { CoInitialize(nullptr); }
    void TearDown() override { CoUninitialize(); }

    // Every sample the source delivers for the clip in format, and the connection's type.
    std::vector<korvan::testing::ReceivedSample> Deliver(SourceFormat format, bool topDown,
                                                         CMediaType* connected) {
        auto file = std::make_unique<CYuvFileReader>();
        YuvVideoInfo info;
        std::string error;
        EXPECT_TRUE(file->OpenY4m(host_test::FixturePath(kClip), &info, &error)) << error;
        // The reader takes over the open file. It has to stay declared above the source: locals
        // are destroyed in reverse order, and the source's wrapper points at it.
        korvan::host::CYuvPictureReader reader(std::move(file), info, format, topDown);
        const std::vector<CMediaType> types = reader.Types();
        const LONG sampleBytes = static_cast<LONG>(reader.SampleBytes());
        // The reader outlives the source, which reads it through a borrowed pointer.
        struct Borrowed : korvan::host::IPacketReader {
            // The filter wants to own its reader. It gets this thin wrapper, which passes each
            // call on and dies with the filter, so the real reader can still be asked for its
            // picture count after the run.
            explicit Borrowed(IPacketReader* r) : reader(r) {}
            HRESULT Next(korvan::host::CompressedPacket* p) override { return reader->Next(p); }
            IPacketReader* reader;
        };
        korvan::testing::ComPtr<IGraphBuilder> graph;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.OutVoid()),
                  S_OK);
        korvan::testing::ComPtr<IMediaControl> control;
        korvan::testing::ComPtr<IMediaEventEx> events;
        EXPECT_EQ(control.QueryFrom(graph.Get(), IID_IMediaControl), S_OK);
        EXPECT_EQ(events.QueryFrom(graph.Get(), IID_IMediaEventEx), S_OK);
        korvan::testing::ComPtr<korvan::host::CPacketSourceFilter> source(
            new korvan::host::CPacketSourceFilter(types, std::make_unique<Borrowed>(&reader),
                                                  sampleBytes));
        korvan::testing::ComPtr<korvan::testing::CTestSink> sink(new korvan::testing::CTestSink());
        EXPECT_EQ(graph->AddFilter(source.Get(), u"source"), S_OK);
        EXPECT_EQ(graph->AddFilter(sink.Get(), u"sink"), S_OK);
        // No media type is given, so the two pins agree on one from the types the source offers.
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), sink->GetPin(0), nullptr), S_OK);
        // Hands the agreed type to the caller, who checks that it is the one expected for the
        // format.
        EXPECT_EQ(sink->InputPin()->ConnectionMediaType(connected), S_OK);
        EXPECT_EQ(control->Run(), S_OK);
        LONG code = 0;
        // The wait is limited to 30 seconds, so a source that never signals its end fails the test
        // instead of hanging it. The code is checked as well, because a graph can also finish by
        // an abort.
        EXPECT_EQ(events->WaitForCompletion(30000, &code), S_OK);
        EXPECT_EQ(code, EC_COMPLETE);
        // The graph is stopped before the source, the reader and the sink are asked for their
        // results.
        control->Stop();
        // Reaching the end is not taken as proof of a clean read: the source must report no error
        // and the reader must have given out all ten pictures.
        EXPECT_EQ(source->ReadError(), S_OK);
        EXPECT_EQ(reader.Pictures(), kPictures);
        return sink->Samples();
    }
};

TEST_F(PictureSourceTest, DeliversEveryFormatAsItsLayoutDefines) {
    TempDir dir;
    const std::vector<Bytes> i420 = FfmpegPictures("yuv420p", kPictureBytes, dir);
    // bgr24 and bgra have the byte order of the Windows RGB24 and RGB32 formats, blue first, and
    // ffmpeg writes them with the top row first.
    const std::vector<Bytes> bgr = FfmpegPictures("bgr24", kWidth * kHeight * 3, dir);
    const std::vector<Bytes> bgra = FfmpegPictures("bgra", kWidth * kHeight * 4, dir);
    ASSERT_EQ(i420.size(), static_cast<size_t>(kPictures));
    // For the RGB formats a positive biHeight means that the bottom row comes first and a negative
    // one that the top row does, so each is delivered both ways. The YUV layouts are tried with a
    // positive height only.
    struct Case {
        SourceFormat format;
        bool topDown;
        GUID subtype;
        DWORD compression;
        WORD bitCount;
        LONG height; // biHeight
        size_t sampleBytes;
    } cases[] = {
        {SourceFormat::I420, false, MEDIASUBTYPE_I420, MakeFourCC('I', '4', '2', '0'), 12, kHeight,
         kPictureBytes},
        {SourceFormat::YV12, false, MEDIASUBTYPE_YV12, MakeFourCC('Y', 'V', '1', '2'), 12, kHeight,
         kPictureBytes},
        {SourceFormat::YUY2, false, MEDIASUBTYPE_YUY2, MakeFourCC('Y', 'U', 'Y', '2'), 16, kHeight,
         kWidth * kHeight * 2},
        {SourceFormat::RGB24, false, MEDIASUBTYPE_RGB24, BI_RGB, 24, kHeight, kWidth * kHeight * 3},
        {SourceFormat::RGB24, true, MEDIASUBTYPE_RGB24, BI_RGB, 24, -kHeight, kWidth * kHeight * 3},
        {SourceFormat::RGB32, false, MEDIASUBTYPE_RGB32, BI_RGB, 32, kHeight, kWidth * kHeight * 4},
        {SourceFormat::RGB32, true, MEDIASUBTYPE_RGB32, BI_RGB, 32, -kHeight, kWidth * kHeight * 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(korvan::host::SourceFormatName(c.format)) +
                     (c.topDown ? " top-down" : ""));
        CMediaType type;
        const std::vector<korvan::testing::ReceivedSample> samples =
            Deliver(c.format, c.topDown, &type);
        EXPECT_TRUE(IsEqualGUID(type.majortype, MEDIATYPE_Video));
        EXPECT_TRUE(IsEqualGUID(type.subtype, c.subtype));
        // The clip has square pixels, so the connection is made with the plain VIDEOINFOHEADER.
        // The cast below depends on it, hence the ASSERT.
        ASSERT_TRUE(IsEqualGUID(type.formattype, FORMAT_VideoInfo));
        const auto* vih = reinterpret_cast<const VIDEOINFOHEADER*>(type.pbFormat);
        EXPECT_EQ(vih->AvgTimePerFrame, 400000);
        EXPECT_EQ(vih->bmiHeader.biWidth, kWidth);
        EXPECT_EQ(vih->bmiHeader.biHeight, c.height);
        EXPECT_EQ(vih->bmiHeader.biCompression, c.compression);
        EXPECT_EQ(vih->bmiHeader.biBitCount, c.bitCount);
        EXPECT_EQ(vih->bmiHeader.biSizeImage, c.sampleBytes);
        EXPECT_EQ(vih->rcSource.right, kWidth);
        // The source rectangle stays positive even where biHeight is negative.
        EXPECT_EQ(vih->rcSource.bottom, kHeight);

        ASSERT_EQ(samples.size(), static_cast<size_t>(kPictures));
        for (size_t n = 0; n < samples.size(); ++n) {
            SCOPED_TRACE(n);
            const korvan::testing::ReceivedSample& s = samples[n];
            // The times follow from the picture's number without gaps: picture 2 runs from 800,000
            // to 1,200,000, that is from 80 to 120 ms.
            EXPECT_EQ(s.start, static_cast<REFERENCE_TIME>(n) * 400000);
            EXPECT_EQ(s.stop, static_cast<REFERENCE_TIME>(n + 1) * 400000);
            EXPECT_TRUE(s.syncPoint);
            // A wrong size must end the test here, because the RGB comparison below indexes the
            // reference by the length of the sample.
            ASSERT_EQ(s.data.size(), c.sampleBytes);
            switch (c.format) {
            case SourceFormat::I420:
                EXPECT_EQ(s.data, i420[n]);
                break;
            case SourceFormat::YV12:
                EXPECT_EQ(s.data, Yv12Of(i420[n]));
                break;
            case SourceFormat::YUY2:
                EXPECT_EQ(s.data, Yuy2Of(i420[n]));
                break;
            case SourceFormat::RGB24:
            case SourceFormat::RGB32: {
                // BT.601 limited range as ffmpeg converts it; the two round a little apart.
                const size_t bytes = c.format == SourceFormat::RGB24 ? 3 : 4;
                // Bottom-up samples are turned over first, so both orders are compared with the
                // same top-down reference.
                const Bytes rows = RowsFromTop(s.data, kWidth * bytes, !c.topDown);
                const Bytes& reference = bytes == 3 ? bgr[n] : bgra[n];
                // Only the largest difference of the picture is kept and judged once, so a wrong
                // conversion gives one failure instead of thousands.
                int worst = 0;
                for (size_t i = 0; i < rows.size(); ++i) {
                    // The fourth byte of an RGB32 pixel is no colour: it has to be exactly 255 and
                    // stays out of the tolerance.
                    if (bytes == 4 && i % 4 == 3)
                        EXPECT_EQ(rows[i], 255) << i;
                    else
                        worst = std::max(worst, std::abs(rows[i] - reference[i]));
                }
                EXPECT_LE(worst, 3);
                break;
            }
            }
        }
    }
}

} // namespace
