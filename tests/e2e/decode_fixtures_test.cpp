// Every committed fixture through the real module in every output format: YV12 equal to
// ffmpeg's decode picture for picture, the other formats consistent with it; the same stream
// as Annex-B and as MP4 giving the same pictures.
#include <algorithm>
#include <cmath>

#include "e2e_support.h"
#include "support/com_ptr.h"

namespace {

using e2e::Bytes;
using e2e::CCollectingSink;
using e2e::DecodeFile;
using korvan::host::PictureFormat;

std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param.substr(0, info.param.find('.'));
    std::replace_if(
        name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
    return name;
}

struct DecodedFile {
    korvan::host::DecodeOutcome outcome;
    std::vector<Bytes> pictures;
};

DecodedFile Decode(const std::string& fixture, PictureFormat format) {
    CCollectingSink sink;
    DecodedFile decoded{DecodeFile(fixture, format, &sink), {}};
    EXPECT_TRUE(decoded.outcome.ok) << fixture << ": " << decoded.outcome.error;
    EXPECT_EQ(sink.finished, 1);
    decoded.pictures = std::move(sink.pictures);
    return decoded;
}

// How a stream's YUV values read as RGB.
struct ColourMatrix {
    double kr, kb;
    bool fullRange;
};

ColourMatrix MatrixOf(const std::string& fixture) {
    if (fixture == "bt709_full_qcif.264")
        return {0.2126, 0.0722, true};
    if (fixture == "smpte240m_qcif.264")
        return {0.212, 0.087, false};
    return {0.299, 0.114, false};
}

// The RGB value of a 4:2:0 picture's pixel, by the formulas of the matrix.
void ReferenceRgb(const ColourMatrix& m, int y, int u, int v, double rgb[3]) {
    const double luma = m.fullRange ? y : (y - 16) * 255.0 / 219.0;
    const double cb = m.fullRange ? u - 128 : (u - 128) * 255.0 / 224.0;
    const double cr = m.fullRange ? v - 128 : (v - 128) * 255.0 / 224.0;
    const double r = luma + 2 * (1 - m.kr) * cr;
    const double b = luma + 2 * (1 - m.kb) * cb;
    const double g = (luma - m.kr * r - m.kb * b) / (1 - m.kr - m.kb);
    for (int i = 0; i < 3; ++i)
        rgb[i] = std::clamp(i == 0 ? r : i == 1 ? g : b, 0.0, 255.0);
}

class FixtureDecodeTest : public ::testing::TestWithParam<std::string> {
protected:
    e2e::RegisteredModule m_module;
};

TEST_P(FixtureDecodeTest, Yv12IsFfmpegsDecodePictureForPicture) {
    const std::vector<std::string> reference = e2e::ReferenceMd5s(GetParam());
    const DecodedFile yv12 = Decode(GetParam(), PictureFormat::YV12);
    EXPECT_EQ(yv12.outcome.decoder.rfind("Korvan Decoder", 0), 0u) << yv12.outcome.decoder;
    ASSERT_EQ(yv12.pictures.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i)
        EXPECT_EQ(e2e::Md5(yv12.pictures[i]), reference[i]) << "picture " << i;
}

TEST_P(FixtureDecodeTest, OtherFormatsShowTheSamePictures) {
    const DecodedFile yv12 = Decode(GetParam(), PictureFormat::YV12);
    const LONG w = yv12.outcome.layout.width, h = yv12.outcome.layout.height;
    const DecodedFile yuy2 = Decode(GetParam(), PictureFormat::YUY2);
    const DecodedFile rgb32 = Decode(GetParam(), PictureFormat::RGB32);
    const DecodedFile rgb24 = Decode(GetParam(), PictureFormat::RGB24);
    ASSERT_FALSE(yv12.pictures.empty());
    ASSERT_EQ(yuy2.pictures.size(), yv12.pictures.size());
    ASSERT_EQ(rgb32.pictures.size(), yv12.pictures.size());
    ASSERT_EQ(rgb24.pictures.size(), yv12.pictures.size());
    const ColourMatrix matrix = MatrixOf(GetParam());
    const LONG cw = (w + 1) / 2, ch = (h + 1) / 2;
    for (size_t i = 0; i < yv12.pictures.size(); ++i) {
        SCOPED_TRACE(i);
        const Bytes& yuv = yv12.pictures[i];
        const BYTE* Y = yuv.data();
        const BYTE* U = Y + w * h;
        const BYTE* V = U + cw * ch;
        const Bytes& packed = yuy2.pictures[i];
        const Bytes& bgra = rgb32.pictures[i];
        const Bytes& bgr = rgb24.pictures[i];
        ASSERT_EQ(packed.size(), static_cast<size_t>((w + 1) / 2 * 4 * h));
        ASSERT_EQ(bgra.size(), static_cast<size_t>(w * 4 * h));
        ASSERT_EQ(bgr.size(), static_cast<size_t>(w * 3 * h));
        size_t lumaMismatches = 0, chromaMismatches = 0, rgbMismatches = 0;
        double error = 0;
        for (LONG r = 0; r < h; ++r) {
            for (LONG c = 0; c < w; ++c) {
                const BYTE* pair = packed.data() + r * ((w + 1) / 2 * 4) + c / 2 * 4;
                lumaMismatches += pair[(c % 2) * 2] != Y[r * w + c];
                chromaMismatches +=
                    pair[1] != U[r / 2 * cw + c / 2] || pair[3] != V[r / 2 * cw + c / 2];
                double ref[3];
                ReferenceRgb(matrix, Y[r * w + c], U[r / 2 * cw + c / 2], V[r / 2 * cw + c / 2],
                             ref);
                const BYTE* px = bgra.data() + (r * w + c) * 4;
                for (int k = 0; k < 3; ++k)
                    error += std::fabs(px[2 - k] - ref[k]);
                rgbMismatches += !std::equal(px, px + 3, bgr.data() + (r * w + c) * 3);
            }
        }
        EXPECT_EQ(lumaMismatches, 0u);   // YUY2 carries the decoded luma as it is
        EXPECT_EQ(chromaMismatches, 0u); // and the chroma of its row pair
        EXPECT_EQ(rgbMismatches, 0u);    // RGB24 and RGB32 agree byte for byte
        EXPECT_LT(error / (3.0 * w * h), 1.0) << "mean difference from the matrix's formulas";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, FixtureDecodeTest, ::testing::ValuesIn(e2e::Fixtures()),
                         TestName);

TEST(SameStream, AnnexBAndMp4GiveIdenticalPictures) {
    e2e::RegisteredModule module;
    const DecodedFile annexB = Decode("high_qcif.264", PictureFormat::YV12);
    const DecodedFile mp4 = Decode("high_qcif.mp4", PictureFormat::YV12);
    ASSERT_EQ(annexB.pictures.size(), 10u);
    EXPECT_EQ(mp4.pictures, annexB.pictures);
    const DecodedFile mp4Rgb = Decode("high_qcif.mp4", PictureFormat::RGB32);
    const DecodedFile annexBRgb = Decode("high_qcif.264", PictureFormat::RGB32);
    EXPECT_EQ(mp4Rgb.pictures, annexBRgb.pictures);
}

// The samples before an edit list's start go to the decoder as preroll: decoded, so that the
// pictures after them can be, and not shown. When the cut leaves only the group's last two
// pictures, preroll pictures are still in the decoder at the end of the stream. The pictures
// left out are those of the preroll samples, not the first ones shown: a stream copy into MP4
// makes the IDR picture and the P picture behind it preroll, and B pictures show between them.
TEST(EditList, ShowsOnlyThePicturesFromItsStart) {
    e2e::RegisteredModule module;
    const struct {
        const char* fixture;
        size_t shown; // of 12 samples
    } cases[] = {
        {"edit_list_qcif.mp4", 9},
        {"edit_list_end_qcif.mp4", 2},
        {"bframes_copy_qcif.mp4", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::vector<std::string> reference = e2e::ReferenceMd5s(c.fixture);
        ASSERT_EQ(reference.size(), c.shown);
        const DecodedFile decoded = Decode(c.fixture, PictureFormat::YV12);
        ASSERT_EQ(decoded.pictures.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_EQ(e2e::Md5(decoded.pictures[i]), reference[i]) << "picture " << i;
    }
}

// MP4 files whose parameter sets stand only in the avcC box: sets of two ids, the second used
// from the middle of the stream on; and samples that all open with an access unit delimiter.
TEST(Mp4Fixtures, DecodeAsFfmpegDoes) {
    e2e::RegisteredModule module;
    for (const char* fixture : {"two_ids_qcif.mp4", "aud_cut_qcif.mp4"}) {
        SCOPED_TRACE(fixture);
        const std::vector<std::string> reference = e2e::ReferenceMd5s(fixture);
        const DecodedFile yv12 = Decode(fixture, PictureFormat::YV12);
        ASSERT_EQ(yv12.pictures.size(), reference.size());
        for (size_t i = 0; i < reference.size(); ++i)
            EXPECT_EQ(e2e::Md5(yv12.pictures[i]), reference[i]) << "picture " << i;
    }
}

TEST(DecoderClass, IsCreatedThroughComOnceTheModuleIsRegistered) {
    e2e::RegisteredModule module;
    korvan::testing::ComPtr<IBaseFilter> decoder;
    ASSERT_EQ(CoCreateInstance(korvan::host::kKorvanDecoderClsid, nullptr, CLSCTX_INPROC_SERVER,
                               IID_IBaseFilter, decoder.OutVoid()),
              S_OK);
    FILTER_INFO info{};
    ASSERT_EQ(decoder->QueryFilterInfo(&info), S_OK);
    EXPECT_EQ(std::u16string(info.achName).rfind(u"Korvan Decoder", 0), 0u);
    EXPECT_EQ(korvan::host::RegisteredDecoderModule(), KORVAN_MODULE_PATH);
}

} // namespace
