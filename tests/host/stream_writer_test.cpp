// The stream writers fed with real H.264 access units (the committed x264 fixtures, B-frames
// with a pyramid and repeated IDR pictures among them) timed as the encoder times them: in
// decoding order, one frame duration apart from 0, sync points on IDR pictures. ffprobe and
// ffmpeg check what they wrote: the pictures, the key frames, presentation times in display
// order, and the decoded pictures against ffmpeg's decode of the fixture itself.
#include <algorithm>

#include "decoder/h264_test_streams.h"
#include "encode/container_stream_file.h"
#include "encode/stream_writer_filter.h"
#include "host_test_support.h"
#include "platform/graph/com_activation.h"
#include "support/com_ptr.h"
#include "support/test_source.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using host_test::Bytes;
using host_test::TempDir;
using korvan::testing::ComPtr;
using korvan::testing::SourceStep;

// REFERENCE_TIME counts units of 100 ns, so 400000 is 40 ms, one picture at 25 a second. The
// container tests pass 25/1 to Open beside it, and the two must agree.
constexpr REFERENCE_TIME kFrame = 400000;

// The encoder's output type for 176x144 pictures at 25 a second.
CMediaType StreamType(DWORD fourcc = MakeFourCC('X', '2', '6', '4'), LONG width = 176,
                      LONG height = 144) {
    VIDEOINFOHEADER vih{};
    vih.rcSource = {0, 0, width, height};
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = kFrame;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = width;
    vih.bmiHeader.biHeight = height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = fourcc;
    vih.bmiHeader.biSizeImage = static_cast<DWORD>(width * 2 * height * 3);
    CMediaType type(&MEDIATYPE_Video);
    // The subtype comes from the same FourCC as biCompression, so the two agree for whatever code
    // is passed in. TakesOnlyCompressedVideo changes the subtype afterwards to get a type in which
    // they differ.
    const GUID subtype = FourCCSubtype(fourcc);
    type.SetSubtype(&subtype);
    type.SetFormatType(&FORMAT_VideoInfo);
    // Access units differ in length, so the type promises no fixed sample size.
    type.SetVariableSize();
    type.SetFormat(reinterpret_cast<BYTE*>(&vih), sizeof(vih));
    return type;
}

std::vector<decoder_test::AccessUnit> UnitsOf(const std::string& fixture) {
    return decoder_test::SplitAccessUnits(decoder_test::ReadFixture(fixture));
}

// The units as the encoder delivers them.
std::vector<SourceStep> EncoderTimed(const std::vector<decoder_test::AccessUnit>& units) {
    // The times follow the place in decoding order, not in display order: unit 3 runs from 1200000
    // to 1600000 even if it is a B-frame shown earlier. Presentation times therefore cannot be
    // copied from the samples when pictures are reordered.
    std::vector<SourceStep> steps;
    for (size_t k = 0; k < units.size(); ++k)
        steps.push_back(SourceStep::Sample(units[k].bytes, static_cast<REFERENCE_TIME>(k) * kFrame,
                                           static_cast<REFERENCE_TIME>(k + 1) * kFrame,
                                           units[k].idr));
    return steps;
}

// Runs scripted samples through a real filter graph into a sink that the test owns. Play builds a
// new graph, source and writer per call, so one test can play several streams in turn, and the
// sink outlives the graph and can be asked for its error text afterwards.
class StreamWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Play creates the filter graph through COM, so COM is initialised before the test body
        // runs, and TearDown balances the call.
        CoInitialize(nullptr);
        // The libav libraries log to stderr by default. The refusal tests provoke errors on
        // purpose and read them through ErrorText or the error argument of Open instead.
        av_log_set_level(AV_LOG_QUIET);
    }
    void TearDown() override { CoUninitialize(); }

    // What is left of a run once its graph is gone. The completion code stays 0 if no completion
    // event arrives in time.
    struct Played {
        LONG completion = 0; // the graph's completion code
        korvan::host::StreamWriterCounts counts;
        HRESULT writeError = S_OK;
    };

    // The steps, then end of stream, through a writer into sink.
    Played Play(std::vector<SourceStep> steps, korvan::host::IAccessUnitSink* sink,
                const CMediaType& type = StreamType()) {
        Played played;
        ComPtr<IGraphBuilder> graph;
        EXPECT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, graph.OutVoid()),
                  S_OK);
        ComPtr<IMediaControl> control;
        ComPtr<IMediaEventEx> events;
        EXPECT_EQ(control.QueryFrom(graph.Get(), IID_IMediaControl), S_OK);
        EXPECT_EQ(events.QueryFrom(graph.Get(), IID_IMediaEventEx), S_OK);
        ComPtr<korvan::testing::CTestSource> source(new korvan::testing::CTestSource({type}));
        ComPtr<korvan::host::CStreamWriterFilter> writer(
            new korvan::host::CStreamWriterFilter(sink));
        // Both filters must be in the graph before their pins can be connected. ConnectDirect puts
        // no other filter between them, so the writer gets the source's samples as scripted.
        EXPECT_EQ(graph->AddFilter(source.Get(), u"source"), S_OK);
        EXPECT_EQ(graph->AddFilter(writer.Get(), u"writer"), S_OK);
        EXPECT_EQ(graph->ConnectDirect(source->GetPin(0), writer->GetPin(0), nullptr), S_OK);
        // The width is read once the pins are connected. A type passed to Play must therefore be
        // 176 wide, as the default one is.
        EXPECT_EQ(writer->Width(), 176);
        // Without an end of stream a run that meets no error would never complete, and the wait
        // below would use up its 30000 ms and fail.
        steps.push_back(SourceStep::EndOfStream());
        source->SetScript(std::move(steps));
        EXPECT_EQ(control->Run(), S_OK);
        EXPECT_EQ(events->WaitForCompletion(30000, &played.completion), S_OK);
        // Completion does not stop a graph by itself. It is stopped before the counts and the
        // error are read, so that they are final.
        control->Stop();
        played.counts = writer->Counts();
        played.writeError = writer->WriteError();
        return played;
    }

    TempDir m_dir;
};

// The Annex B writer adds and drops nothing: the file equals the units joined end to end, the byte
// count equals its length, and ffmpeg decodes it to the reference pictures.
TEST_F(StreamWriterTest, AnnexBFileHoldsTheUnitsAsTheyCame) {
    const std::vector<decoder_test::AccessUnit> units = UnitsOf("bframes_idr_qcif.264");
    korvan::host::CAnnexBStreamFile file;
    std::string error;
    const std::string path = m_dir.Path("out.264");
    ASSERT_TRUE(file.Open(path, &error)) << error;
    const Played played = Play(EncoderTimed(units), &file);
    EXPECT_EQ(played.completion, EC_COMPLETE);
    EXPECT_EQ(played.counts.units, static_cast<int64_t>(units.size()));
    // Sync points come from the sample flag, which EncoderTimed sets on IDR units, so this stream
    // has three of them.
    EXPECT_EQ(played.counts.syncPoints, 3);
    std::string expected;
    for (const decoder_test::AccessUnit& unit : units)
        expected.append(unit.bytes.begin(), unit.bytes.end());
    EXPECT_EQ(host_test::ReadAll(path), expected);
    EXPECT_EQ(static_cast<int64_t>(expected.size()), played.counts.bytes);
    EXPECT_EQ(host_test::FfmpegPictureMd5s(path, m_dir),
              host_test::ReferenceMd5s("bframes_idr_qcif.264"));
}

TEST_F(StreamWriterTest, ContainerFilesPresentThePicturesInDisplayOrder) {
    struct Case {
        const char* fixture;
        const char* extension;
        korvan::host::StreamContainer container;
    } cases[] = {
        {"bframes_qcif.264", "mp4", korvan::host::StreamContainer::Mp4},
        {"bframes_idr_qcif.264", "mp4", korvan::host::StreamContainer::Mp4},
        {"high_qcif.264", "mp4", korvan::host::StreamContainer::Mp4},
        {"bframes_qcif.264", "mkv", korvan::host::StreamContainer::Matroska},
        {"bframes_idr_qcif.264", "mkv", korvan::host::StreamContainer::Matroska},
        {"second_idr_qcif.264", "mkv", korvan::host::StreamContainer::Matroska},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " in " + c.extension);
        const std::vector<decoder_test::AccessUnit> units = UnitsOf(c.fixture);
        const std::string path = m_dir.Path(std::string("out.") + c.extension);
        korvan::host::CContainerStreamFile file;
        std::string error;
        // A new file object is opened for each case, but cases with the same extension share a
        // path, so a later one replaces the file of an earlier one.
        ASSERT_TRUE(file.Open(path, c.container, 176, 144, 25, 1, kFrame, &error)) << error;
        const Played played = Play(EncoderTimed(units), &file);
        ASSERT_EQ(played.completion, EC_COMPLETE) << file.ErrorText();
        EXPECT_EQ(file.ErrorText(), "");

        // The test does not call Finish itself. The end of stream sent by Play has to complete the
        // file, or ffprobe could not read it here.
        const std::vector<host_test::ProbedPacket> packets = host_test::ProbePackets(path, m_dir);
        // The loop below indexes both lists by k, so a difference in length has to end the test
        // here.
        ASSERT_EQ(packets.size(), units.size());
        for (size_t k = 0; k < units.size(); ++k) {
            // Packets are listed in decoding order like the units, so packet k is unit k, and its
            // key flag must match the unit's IDR flag exactly.
            EXPECT_EQ(packets[k].key, units[k].idr) << k;
            // Matroska stores presentation times but no decoding times, so what ffprobe reports
            // for an mkv is not the file's own and is not checked.
            if (c.container == korvan::host::StreamContainer::Mp4 && k > 0) { // decoding order
                EXPECT_GT(packets[k].dts, packets[k - 1].dts) << k;
            }
        }
        // Shown in display order, one frame apart: every picture's time is its place.
        const std::vector<long long> shown = host_test::ProbeFrameTimes(path, m_dir);
        ASSERT_EQ(shown.size(), units.size());
        // The step between the first two frames is the measure for the rest, so the check does not
        // depend on the container's time base.
        for (size_t k = 1; k < shown.size(); ++k)
            EXPECT_EQ(shown[k] - shown[k - 1], shown[1] - shown[0]) << k;
        // Equal times throughout would pass the loop above with a step of 0; this rules that out.
        EXPECT_GT(shown[1], shown[0]);
        EXPECT_EQ(host_test::FfmpegPictureMd5s(path, m_dir), host_test::ReferenceMd5s(c.fixture));
    }
}

// An empty sample is no error: the run still ends with EC_COMPLETE, units stays 0, emptyUnits
// reaches 5 and the file has no bytes.
TEST_F(StreamWriterTest, SamplesOfNoBytesAreCountedNotWritten) {
    std::vector<SourceStep> firstPass;
    for (int k = 0; k < 5; ++k)
        firstPass.push_back(SourceStep::Sample({}, k * kFrame, (k + 1) * kFrame, k == 0));
    korvan::host::CAnnexBStreamFile file;
    std::string error;
    const std::string path = m_dir.Path("first.264");
    ASSERT_TRUE(file.Open(path, &error)) << error;
    const Played played = Play(firstPass, &file);
    EXPECT_EQ(played.completion, EC_COMPLETE);
    EXPECT_EQ(played.counts.units, 0);
    EXPECT_EQ(played.counts.emptyUnits, 5);
    EXPECT_EQ(host_test::ReadAll(path), "");
}

TEST_F(StreamWriterTest, ContainerRefusesStreamsItCannotDescribe) {
    const std::vector<decoder_test::AccessUnit> units = UnitsOf("high_qcif.264");
    std::vector<SourceStep> noParameterSets = EncoderTimed(units);
    // The SPS and PPS come with the first unit, so dropping it leaves a stream that begins without
    // them.
    noParameterSets.erase(noParameterSets.begin());
    std::vector<SourceStep> sameTime = EncoderTimed(units);
    // Units 1 and 2 now both start at 400000. Units 0 and 1 are written before unit 2 is refused,
    // hence the written count of 2, while the message numbers units from 0.
    sameTime[2].start = sameTime[1].start;
    struct Case {
        const char* what;
        std::vector<SourceStep> steps;
        const char* error;
        int64_t written;
    } cases[] = {
        {"no SPS and PPS first", noParameterSets, "does not begin with its SPS and PPS", 0},
        {"decoding times that do not increase", sameTime, "access unit 2: decoding times", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = m_dir.Path("refused.mp4");
        korvan::host::CContainerStreamFile file;
        std::string error;
        ASSERT_TRUE(
            file.Open(path, korvan::host::StreamContainer::Mp4, 176, 144, 25, 1, kFrame, &error));
        const Played played = Play(c.steps, &file);
        // The sink's failure ends the run as an abort, and the writer keeps the sink's E_FAIL for
        // WriteError. Refused units are not counted.
        EXPECT_EQ(played.completion, EC_ERRORABORT);
        EXPECT_EQ(played.writeError, E_FAIL);
        EXPECT_EQ(played.counts.units, c.written);
        EXPECT_EQ(file.ErrorText().rfind(path + ": ", 0), 0u) << file.ErrorText();
        EXPECT_NE(file.ErrorText().find(c.error), std::string::npos) << file.ErrorText();
    }
}

TEST_F(StreamWriterTest, ContainerWithoutUnitsIsAnError) {
    korvan::host::CContainerStreamFile file;
    std::string error;
    ASSERT_TRUE(file.Open(m_dir.Path("empty.mkv"), korvan::host::StreamContainer::Matroska, 176,
                          144, 25, 1, kFrame, &error));
    // Finish is called directly, without a graph. Unlike an Annex B file, which may end up empty,
    // a container with no access unit is refused.
    EXPECT_EQ(file.Finish(), E_FAIL);
    EXPECT_NE(file.ErrorText().find("no access unit"), std::string::npos) << file.ErrorText();
    EXPECT_FALSE(korvan::host::CContainerStreamFile().Open(m_dir.Path("no/such/dir/out.mp4"),
                                                           korvan::host::StreamContainer::Mp4, 176,
                                                           144, 25, 1, kFrame, &error));
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST_F(StreamWriterTest, TakesOnlyCompressedVideo) {
    // Declared before the writer that points to it, so that it is destroyed after it.
    korvan::host::CDiscardingSink sink;
    ComPtr<korvan::host::CStreamWriterFilter> writer(new korvan::host::CStreamWriterFilter(&sink));
    CBasePin* pin = writer->GetPin(0);
    CMediaType mismatched = StreamType();
    mismatched.SetSubtype(&MEDIASUBTYPE_H264); // "H264" against biCompression "X264"
    CMediaType wrongMajor = StreamType();
    wrongMajor.SetType(&MEDIATYPE_Audio);
    struct Case {
        const char* what;
        CMediaType type;
        HRESULT accepted;
    } cases[] = {
        {"X264", StreamType(), S_OK},
        {"H264", StreamType(MakeFourCC('H', '2', '6', '4')), S_OK},
        {"YV12", StreamType(MakeFourCC('Y', 'V', '1', '2')), S_FALSE},
        {"I420", StreamType(MakeFourCC('I', '4', '2', '0')), S_FALSE},
        {"RGB", StreamType(BI_RGB), S_FALSE},
        {"subtype and FourCC apart", mismatched, S_FALSE},
        {"audio", wrongMajor, S_FALSE},
    };
    // CheckMediaType is asked directly, with no graph or connection. S_FALSE is a success code
    // that SUCCEEDED would let through, so the exact value is compared.
    for (const Case& c : cases)
        EXPECT_EQ(pin->CheckMediaType(&c.type), c.accepted) << c.what;
}

} // namespace
