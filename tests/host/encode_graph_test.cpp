// The encode graph with a stand-in for the encoder: a transform that ignores the source's
// pictures and hands on the access units of a committed x264 stream, timed and marked as the
// encoder marks its samples. The graph must connect the three filters, run to the end and
// write a file ffmpeg plays, and end with an error, not wait for ever, when the transform fails.
#include "decoder/h264_test_streams.h"
#include "encode/container_stream_file.h"
#include "encode/encode_graph.h"
#include "encode/yuv_picture_reader.h"
#include "host_test_support.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/copy_transform.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

// Drives RunEncodeGraph with a substitute encoder, so that the graph's flow and its error path are
// tested apart from real encoding. The substitute treats a source picture only as a tick: each
// Transform call sends the next access unit of a recorded stream, or fails at a chosen call. Run
// builds the reader, the encoder and the request around the sink a test hands in. One test writes
// an MP4 file and compares its decoded pictures with reference MD5s; the other makes a call fail
// and checks the reported outcome.
constexpr REFERENCE_TIME kFrame = 400000;

class CReplayEncoder : public korvan::testing::CCopyTransform {
public:
    // failAt counts Transform calls from 0. A negative value never matches, so the encoder then
    // runs without failing.
    CReplayEncoder(std::vector<decoder_test::AccessUnit> units, int failAt)
        : CCopyTransform(nullptr, MEDIATYPE_Video), m_units(std::move(units)), m_failAt(failAt) {}

    // Any pair of types will do, since Transform never looks at the input picture.
    HRESULT CheckTransform(const CMediaType*, const CMediaType*) override { return S_OK; }
    // Offers a single type, at position 0. Later positions answer with a success code that means
    // the list has ended, and negative ones are an error. The size is the recorded stream's
    // 176x144, not the 64x48 of the source clip.
    HRESULT GetMediaType(int position, CMediaType* type) override {
        if (position < 0)
            return E_INVALIDARG;
        if (position > 0)
            return VFW_S_NO_MORE_ITEMS;
        VIDEOINFOHEADER vih{};
        vih.rcSource = {0, 0, 176, 144};
        vih.AvgTimePerFrame = kFrame;
        vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        vih.bmiHeader.biWidth = 176;
        vih.bmiHeader.biHeight = 144;
        vih.bmiHeader.biBitCount = 24;
        vih.bmiHeader.biCompression = MakeFourCC('X', '2', '6', '4');
        type->InitMediaType();
        type->SetType(&MEDIATYPE_Video);
        // Derived from the same FourCC as biCompression, so the subtype and the format block
        // cannot disagree.
        const GUID subtype = FourCCSubtype(vih.bmiHeader.biCompression);
        type->SetSubtype(&subtype);
        type->SetFormatType(&FORMAT_VideoInfo);
        type->SetVariableSize();
        type->SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
        return S_OK;
    }
    // Asks for one buffer of 1 << 20 = 1048576 bytes, whatever the caller proposes. Transform
    // copies an access unit in one go, so the largest unit has to fit.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES*) override {
        ALLOCATOR_PROPERTIES request = {1, 1 << 20, 1, 0}, actual{};
        return allocator->SetProperties(&request, &actual);
    }
    HRESULT Transform(IMediaSample*, IMediaSample* out) override {
        const int k = m_next++;
        if (k == m_failAt)
            return E_FAIL;
        // Starts over at the first unit if there are more pictures than units. The list must not
        // be empty, as its size is the divisor.
        const decoder_test::AccessUnit& unit = m_units[static_cast<size_t>(k) % m_units.size()];
        BYTE* data = nullptr;
        out->GetPointer(&data);
        std::copy(unit.bytes.begin(), unit.bytes.end(), data);
        // Times are in units of 100 ns, so 400000 is 40 ms, or 25 pictures a second. Call 3 gives
        // 1200000 to 1600000.
        REFERENCE_TIME start = k * kFrame, stop = start + kFrame;
        out->SetTime(&start, &stop);
        out->SetSyncPoint(unit.idr);
        // The buffer is far larger than a unit, so the sample has to state how many of its bytes
        // count.
        out->SetActualDataLength(static_cast<LONG>(unit.bytes.size()));
        return S_OK;
    }

private:
    std::vector<decoder_test::AccessUnit> m_units;
    int m_failAt;
    int m_next = 0;
};

class EncodeGraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        CoInitialize(nullptr);
        av_log_set_level(AV_LOG_QUIET);
    }
    void TearDown() override { CoUninitialize(); }

    korvan::host::EncodeOutcome Run(int failAt, korvan::host::IAccessUnitSink* sink) {
        // Ten pictures in, the two whole groups of pictures of the stream out.
        std::vector<decoder_test::AccessUnit> units =
            decoder_test::SplitAccessUnits(decoder_test::ReadFixture("bframes_idr_qcif.264"));
        units.resize(10);
        auto file = std::make_unique<korvan::host::CYuvFileReader>();
        korvan::host::YuvVideoInfo info;
        std::string error;
        EXPECT_TRUE(file->OpenY4m(host_test::FixturePath("testsrc_64x48.y4m"), &info, &error));
        korvan::host::CYuvPictureReader reader(std::move(file), info,
                                               korvan::host::SourceFormat::I420, false);
        korvan::testing::ComPtr<CReplayEncoder> encoder(new CReplayEncoder(units, failAt));
        korvan::host::EncodeRequest request;
        request.types = reader.Types();
        request.reader = &reader;
        request.sampleSize = static_cast<LONG>(reader.SampleBytes());
        request.encoder = encoder.Get();
        request.sink = sink;
        request.timeoutMs = 30000;
        int progressCalls = 0;
        request.progressMs = 1;
        request.progress = [&](int64_t, const korvan::host::StreamWriterCounts&, double) {
            ++progressCalls;
        };
        return korvan::host::RunEncodeGraph(request);
    }

    host_test::TempDir m_dir;
};

TEST_F(EncodeGraphTest, RunsSourceEncoderAndWriterToTheEnd) {
    const std::string path = m_dir.Path("replay.mp4");
    korvan::host::CContainerStreamFile file;
    std::string error;
    ASSERT_TRUE(
        file.Open(path, korvan::host::StreamContainer::Mp4, 176, 144, 25, 1, kFrame, &error));
    const korvan::host::EncodeOutcome outcome = Run(-1, &file);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.pictures, 10);
    EXPECT_EQ(outcome.written.units, 10);
    // The ten units are two groups of pictures, each led by an IDR picture.
    EXPECT_EQ(outcome.written.syncPoints, 2);
    EXPECT_GT(outcome.written.bytes, 0);
    const std::vector<std::string> reference = host_test::ReferenceMd5s("bframes_idr_qcif.264");
    EXPECT_EQ(host_test::FfmpegPictureMd5s(path, m_dir),
              std::vector<std::string>(reference.begin(), reference.begin() + 10));
}

TEST_F(EncodeGraphTest, AFailingEncoderEndsTheRunWithItsError) {
    korvan::host::CDiscardingSink sink;
    // Calls 0, 1 and 2 succeed and call 3 fails. The message counts pictures from 1 and so names
    // picture 4, and three units have reached the sink by then.
    const korvan::host::EncodeOutcome outcome = Run(3, &sink);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.failure, korvan::host::EncodeFailure::Stream);
    EXPECT_EQ(outcome.hr, E_FAIL);
    EXPECT_EQ(outcome.error, "the encoder failed picture 4 (0x80004005 E_FAIL)");
    EXPECT_EQ(outcome.written.units, 3);
}

} // namespace
