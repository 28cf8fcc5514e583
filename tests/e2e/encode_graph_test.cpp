// The registered "Korvan Encoder" in whole graphs, created through COM: every input format of a
// real clip encodes into a stream that ffmpeg decodes to as many pictures as went in, close to the
// source; sync points, the identifying message and two passes as a user sees them.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "encoder/encoder_interfaces.h"
#include "encoder/video_types.h"
#include "support/com_ptr.h"
#include "support/test_sink.h"
#include "support/test_source.h"

namespace {

using korvan::testing::ComPtr;
using korvan::testing::CTestSink;
using korvan::testing::CTestSource;
using korvan::testing::ReceivedSample;
using korvan::testing::SourceStep;
using namespace korvan::test;
using e2e::Bytes;

// Both sides are multiples of eight, which the encoder's output requires. At 320 wide, a 24-bit
// row is 960 bytes, already a multiple of four, so ffmpeg's unpadded rows match the row padding of
// a bitmap. A width that breaks either rule would fail the tests for reasons unrelated to them.
constexpr int kWidth = 320;
constexpr int kHeight = 240;
constexpr int kPictures = 50;
// In units of 100 ns: 400000 is 40 ms, the 25 pictures a second at which Clip has ffmpeg generate
// them.
constexpr REFERENCE_TIME kFrame = 400000;

// Expected in exactly one sample of a stream, the first.
const Bytes kOwnUuid = {0xCB, 0x54, 0xFB, 0xC6, 0xF1, 0x33, 0x80, 0x4F,
                        0xB8, 0x50, 0x13, 0x0C, 0x7B, 0x75, 0x5C, 0x3E};
// Must not turn up in any sample.
const Bytes kEngineUuid = {0xdc, 0x45, 0xe9, 0xbd, 0xe6, 0xd9, 0x48, 0xb7,
                           0x96, 0x2c, 0xd8, 0x20, 0xd9, 0x23, 0xee, 0xef};

// The process id keeps test processes that run side by side apart. Within one process the same
// name gives the same path, and it goes unquoted into ffmpeg's command line, so names keep to
// plain characters.
std::string Scratch(const std::string& name) {
    return testing::TempDir() + "korvan-encode-" + std::to_string(getpid()) + "-" + name;
}

// A file that cannot be opened reads as empty, so callers cannot tell missing from empty. The
// two-pass test accepts either as consumed statistics.
Bytes ReadAll(const std::string& path) {
    Bytes bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        BYTE chunk[65536];
        size_t got;
        while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0)
            bytes.insert(bytes.end(), chunk, chunk + got);
        std::fclose(file);
    }
    return bytes;
}

// The assertion leaves only this function; the caller goes on, and its ffmpeg run then reports the
// missing input.
void WriteAll(const std::string& path, const Bytes& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(file);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The clip in one of ffmpeg's raw formats (its own conversion, independent of the module's),
// optionally flipped upside down as a bottom-up bitmap stores it.
Bytes Clip(const std::string& pixelFormat, bool bottomUp = false, int pictures = kPictures) {
    // Format, flip and count are all part of the name, so different clips never share a file.
    const std::string path =
        Scratch(pixelFormat + (bottomUp ? "-flip" : "") + "-" + std::to_string(pictures) + ".raw");
    // testsrc2 draws the same pictures on each run, so clips in different formats show the same
    // content and can be compared with one another. The file is bare pictures end to end: 115200
    // bytes each for yuv420p, 307200 for bgra.
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) +
        "x" + std::to_string(kHeight) + ":rate=25 -frames:v " + std::to_string(pictures) +
        (bottomUp ? " -vf vflip" : "") + " -pix_fmt " + pixelFormat + " -f rawvideo " + path;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Bytes bytes = ReadAll(path);
    std::remove(path.c_str());
    return bytes;
}

// The 4:2:0 clip with its chroma planes swapped, as YV12 stores them.
Bytes SwapChroma(const Bytes& i420) {
    // Starting from a full copy leaves the luma in place, and reading from i420 while writing to
    // yv12 lets the two planes change places without a temporary.
    Bytes yv12 = i420;
    const size_t luma = kWidth * kHeight;
    const size_t chroma = luma / 4;
    // At 320x240, luma is 76800 bytes and each chroma plane 19200. In the first picture the plane
    // at 76800 moves to 96000 and the one at 96000 to 76800; the next picture starts at 115200.
    for (size_t at = 0; at + luma * 3 / 2 <= i420.size(); at += luma * 3 / 2) {
        std::copy(i420.begin() + at + luma, i420.begin() + at + luma + chroma,
                  yv12.begin() + at + luma + chroma);
        std::copy(i420.begin() + at + luma + chroma, i420.begin() + at + luma + 2 * chroma,
                  yv12.begin() + at + luma);
    }
    return yv12;
}

// ffmpeg's decode of an H.264 stream, as 4:2:0 pictures.
Bytes FfmpegDecode(const Bytes& stream) {
    const std::string in = Scratch("stream.264");
    const std::string out = Scratch("decoded.yuv");
    WriteAll(in, stream);
    const std::string command =
        "ffmpeg -nostdin -loglevel error -y -i " + in + " -f rawvideo -pix_fmt yuv420p " + out;
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    Bytes decoded = ReadAll(out);
    std::remove(in.c_str());
    std::remove(out.c_str());
    return decoded;
}

// PSNR over every sample of two runs of pictures of equal length.
double Psnr(const Bytes& a, const Bytes& b) {
    // A length mismatch is recorded but does not stop the function, so the loop below is limited
    // to the shorter run.
    EXPECT_EQ(a.size(), b.size());
    const size_t n = std::min(a.size(), b.size());
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const double d = double(a[i]) - double(b[i]);
        squares += d * d;
    }
    // Equal runs would divide by zero and get 99 instead. Empty runs get 99 too, so callers check
    // the sizes first. A mean squared error of 1 gives about 48.1 dB, one of 2.9 about 43.5.
    const double mse = n ? squares / n : 0;
    return mse > 0 ? 10 * std::log10(255.0 * 255.0 / mse) : 99;
}

// Null gives an empty string. Each UTF-16 unit outside ASCII becomes a question mark, so only
// ASCII text survives the round trip through Configure.
std::string Narrow(const BSTR text) {
    std::string narrow;
    for (const char16_t* p = text; p && *p; ++p)
        narrow += static_cast<char>(*p < 0x80 ? *p : '?');
    return narrow;
}

// A plain byte search, with no parsing of units. H.264 inserts escape bytes only after two zero
// bytes, and neither UUID contains a zero, so an escape cannot split one.
bool HasUuid(const e2e::Bytes& unit, const Bytes& uuid) {
    return std::search(unit.begin(), unit.end(), uuid.begin(), uuid.end()) != unit.end();
}

// The NAL unit types of a sample (start codes of three or four bytes).
std::vector<int> UnitTypes(const Bytes& sample) {
    std::vector<int> types;
    // Adding to i instead of subtracting from the size keeps samples under four bytes from
    // wrapping the unsigned arithmetic. For 00 00 00 01 65, i = 0 does not match, i = 1 does, and
    // 65 hex masked with 1F gives type 5.
    for (size_t i = 0; i + 3 < sample.size(); ++i)
        if (sample[i] == 0 && sample[i + 1] == 0 && sample[i + 2] == 1) {
            types.push_back(sample[i + 3] & 0x1F);
            i += 2;
        }
    return types;
}

// Source, encoder and sink in one graph. A test calls Build, then Configure if it needs other
// settings, then Connect and Play, and reads the result from the sink or through Stream.
class EncodeGraphTest : public ::testing::Test {
protected:
    // Leaves the filters unconnected, so that a test can still change the settings the encoder
    // opens with.
    void Build(const CMediaType& type) {
        ASSERT_EQ(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IGraphBuilder, m_graph.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_control.QueryFrom(m_graph.Get(), IID_IMediaControl), S_OK);
        ASSERT_EQ(m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_KorvanEncoder, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_IBaseFilter, m_encoder.OutVoid()),
                  S_OK);
        ASSERT_EQ(m_config.QueryFrom(m_encoder.Get(), IID_IKorvanCodecConfig), S_OK);
        m_source = new CTestSource({type});
        // The fixture's own reference, besides those the graph takes; TearDown checks that it is
        // the last one left.
        m_source->AddRef();
        ALLOCATOR_PROPERTIES request{};
        request.cBuffers = 2;
        // Four bytes a pixel fit the largest input, RGB32; the other formats use part of the
        // buffer.
        request.cbBuffer = kWidth * kHeight * 4;
        request.cbAlign = 1;
        m_source->SetAllocatorRequest(request);
        m_sink = new CTestSink();
        m_sink->AddRef();
        ASSERT_EQ(m_graph->AddFilter(m_source, u"source"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_encoder.Get(), u"Korvan Encoder"), S_OK);
        ASSERT_EQ(m_graph->AddFilter(m_sink, u"sink"), S_OK);
    }
    // The graph holds references to its filters, so it must go before the source and sink are
    // released, or their counts would not reach zero.
    void TearDown() override {
        if (m_control)
            m_control->Stop();
        m_config.Reset();
        m_encoder.Reset();
        m_control.Reset();
        m_events.Reset();
        m_graph.Reset();
        if (m_source) {
            EXPECT_EQ(m_source->Release(), 0u);
        }
        if (m_sink) {
            EXPECT_EQ(m_sink->Release(), 0u);
        }
    }
    // The pointer is borrowed: m_pins keeps the pin until the fixture is destroyed, so callers do
    // not release it.
    IPin* Pin(IBaseFilter* filter, LPCWSTR id) {
        IPin* pin = nullptr;
        EXPECT_EQ(filter->FindPin(id, &pin), S_OK);
        m_pins.emplace_back(pin);
        if (pin)
            pin->Release();
        return pin;
    }
    // Input before output, since the encoder opens at the output connection and needs its input
    // type by then. ConnectDirect puts no converter in between, so a refusal by the encoder comes
    // back as the result.
    HRESULT Connect() {
        HRESULT hr =
            m_graph->ConnectDirect(m_source->GetPin(0), Pin(m_encoder.Get(), u"In"), nullptr);
        if (FAILED(hr))
            return hr;
        return m_graph->ConnectDirect(Pin(m_encoder.Get(), u"Out"), m_sink->GetPin(0), nullptr);
    }
    // The pictures of raw, each bytes long, through the graph; the completion code.
    LONG Play(const Bytes& raw, size_t bytes) {
        // With 115200-byte pictures, the one at offset 115200 has index 1 and runs from 400000 to
        // 800000. A partial picture at the end is dropped. The end of stream is what lets the
        // graph complete.
        std::vector<SourceStep> script;
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes)
            script.push_back(SourceStep::Sample(Bytes(raw.begin() + at, raw.begin() + at + bytes),
                                                at / bytes * kFrame, (at / bytes + 1) * kFrame));
        script.push_back(SourceStep::EndOfStream());
        m_source->SetScript(std::move(script));
        // A failed start gives -1 and a wait of over 60 seconds gives 0. Neither equals
        // EC_COMPLETE, so callers need only one comparison.
        if (m_control->Run() != S_OK)
            return -1;
        LONG code = 0;
        return m_events->WaitForCompletion(60000, &code) == S_OK ? code : 0;
    }
    Bytes Stream() {
        Bytes stream;
        for (const ReceivedSample& sample : m_sink->Samples())
            stream.insert(stream.end(), sample.data.begin(), sample.data.end());
        return stream;
    }
    // The encoder's start defaults with the rate-control cells changed, as a user edits them.
    HRESULT Configure(int mode, int kbps, const std::string& stats) {
        // Takes effect when the output is next connected, so call it between Build and that
        // connection.
        BSTR xml = nullptr;
        HRESULT hr =
            m_config->GetSettingsXml(&xml, u"KorvanEncoderPropertyPageControlStartDefaults");
        if (FAILED(hr))
            return hr;
        std::string text = Narrow(xml);
        SysFreeString(xml);
        // The patterns must follow the encoder's spelling and attribute order exactly: without a
        // match regex_replace returns the text unchanged, and the result code does not show it.
        text = std::regex_replace(
            text, std::regex("<eRCRateControlMode flag=\"1\" value=\"[0-9]+\""),
            "<eRCRateControlMode flag=\"1\" value=\"" + std::to_string(mode) + "\"");
        // Both passes aim at the second pass's bit rate.
        for (const char* cell : {"iRCBitrate", "iRCSecondPassBitrate"})
            text = std::regex_replace(
                text, std::regex(std::string("<") + cell + " flag=\"1\" value=\"[0-9]+\""),
                std::string("<") + cell + " flag=\"1\" value=\"" + std::to_string(kbps) + "\"");
        text = std::regex_replace(text, std::regex("<wsRCIntermeiateFile flag=\"1\" value=\"\""),
                                  "<wsRCIntermeiateFile flag=\"1\" value=\"" + stats + "\"");
        return m_config->SetSettingsXml(korvan::testing::Widen(text).c_str());
    }

    // Declared first, so it is constructed before any COM call and destroyed last, after the
    // interface pointers below have released their objects in the module.
    e2e::RegisteredModule m_module;
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    ComPtr<IBaseFilter> m_encoder;
    ComPtr<IKorvanCodecConfig> m_config;
    std::vector<ComPtr<IPin>> m_pins;
    CTestSource* m_source = nullptr;
    CTestSink* m_sink = nullptr;
};

struct InputCase {
    // Becomes part of the test's name, so it holds only letters, digits and underscores.
    const char* name;
    const char* ffmpegFormat;
    DWORD compression;
    WORD bits;
    bool bottomUp;
    // When set, the input is made from the 4:2:0 clip and ffmpegFormat goes unused.
    bool swapChroma;
    // PSNR over all three planes against the 4:2:0 source, measured here at the default
    // 768 kbit/s: 46.8 dB for the 4:2:0 inputs, 44.2 for YUY2, 44.4 for RGB (a picture upside
    // down would give about 10). The floors leave 3 dB for other engine builds.
    double psnrFloor;
};

class EncodeEveryInput : public EncodeGraphTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(EncodeEveryInput, DecodesToEveryPictureCloseToTheSource) {
    const InputCase& c = GetParam();
    // The reference is 4:2:0 whatever the input format, because FfmpegDecode returns 4:2:0
    // pictures.
    const Bytes source = Clip("yuv420p");
    Bytes input = c.swapChroma ? SwapChroma(source) : Clip(c.ffmpegFormat, c.bottomUp);
    ASSERT_FALSE(input.empty());
    const size_t pictureBytes = input.size() / kPictures;
    // A positive height means bottom-up rows for BI_RGB, so top-down RGB needs -240. The YUV
    // formats keep the positive height.
    const LONG height = c.compression == BI_RGB && !c.bottomUp ? -kHeight : kHeight;
    Build(VideoType(c.compression, c.bits, kWidth, height, kFrame));
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(Play(input, pictureBytes), EC_COMPLETE);

    const std::vector<ReceivedSample> samples = m_sink->Samples();
    ASSERT_EQ(samples.size(), size_t(kPictures)) << "the held pictures are drained too";
    int ownMessages = 0;
    for (size_t i = 0; i < samples.size(); ++i) {
        const std::vector<int> types = UnitTypes(samples[i].data);
        // Type 5 is a slice of an IDR picture, so the sync flag must be set on exactly the samples
        // a decoder can start from.
        const bool idr = std::find(types.begin(), types.end(), 5) != types.end();
        EXPECT_EQ(samples[i].syncPoint, idr) << "picture " << i;
        EXPECT_EQ(samples[i].start, REFERENCE_TIME(i) * kFrame);
        // Counts samples that contain the UUID, not occurrences; with the check on sample 0 below,
        // it must be in the first and in no other.
        ownMessages += HasUuid(samples[i].data, kOwnUuid);
        EXPECT_FALSE(HasUuid(samples[i].data, kEngineUuid)) << "picture " << i;
    }
    EXPECT_EQ(ownMessages, 1);
    EXPECT_TRUE(HasUuid(samples[0].data, kOwnUuid));

    const Bytes decoded = FfmpegDecode(Stream());
    // 50 pictures of 115200 bytes, 5760000 in all. Psnr compares by position, so one lost picture
    // would shift everything after it.
    ASSERT_EQ(decoded.size(), source.size()) << "ffmpeg finds every picture";
    const double psnr = Psnr(decoded, source);
    RecordProperty("psnr", std::to_string(psnr));
    EXPECT_GT(psnr, c.psnrFloor);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, EncodeEveryInput,
    ::testing::Values(InputCase{"I420", "yuv420p", kI420, 12, false, false, 43.5},
                      InputCase{"IYUV", "yuv420p", kIYUV, 12, false, false, 43.5},
                      InputCase{"YV12", "", kYV12, 12, false, true, 43.5},
                      InputCase{"YUY2", "yuyv422", kYUY2, 16, false, false, 41},
                      InputCase{"RGB24_bottom_up", "bgr24", BI_RGB, 24, true, false, 41},
                      InputCase{"RGB24_top_down", "bgr24", BI_RGB, 24, false, false, 41},
                      InputCase{"RGB32_bottom_up", "bgra", BI_RGB, 32, true, false, 41},
                      InputCase{"RGB32_top_down", "bgra", BI_RGB, 32, false, false, 41}),
    [](const ::testing::TestParamInfo<InputCase>& info) { return std::string(info.param.name); });

TEST_F(EncodeGraphTest, TwoPassesReachTheirBitRate) {
    constexpr int kKbps = 400;
    constexpr int kLongClip = 100;
    const Bytes source = Clip("yuv420p", false, kLongClip);
    const size_t pictureBytes = source.size() / kLongClip;
    const std::string stats = Scratch("two-pass.stats");

    Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
    // Mode 300 is the first pass and 400, further down, the second. Both get the same stats path,
    // the only link between them.
    ASSERT_EQ(Configure(300, kKbps, stats), S_OK);
    ASSERT_EQ(Connect(), S_OK);
    ASSERT_EQ(Play(source, pictureBytes), EC_COMPLETE);
    for (const ReceivedSample& sample : m_sink->Samples())
        EXPECT_TRUE(sample.data.empty()) << "a first pass delivers empty samples";
    EXPECT_EQ(m_sink->Samples().size(), size_t(kLongClip));
    // Pins can be disconnected only while their filters are stopped.
    ASSERT_EQ(m_control->Stop(), S_OK);
    EXPECT_FALSE(ReadAll(stats).empty());

    // The second pass, on the same filter: a new output connection opens it.
    m_sink->ClearRecords();
    ASSERT_EQ(Configure(400, kKbps, stats), S_OK);
    // Disconnect breaks one end only, so both pins need the call. The input connection stays as it
    // was.
    ASSERT_EQ(m_graph->Disconnect(Pin(m_encoder.Get(), u"Out")), S_OK);
    ASSERT_EQ(m_graph->Disconnect(m_sink->GetPin(0)), S_OK);
    ASSERT_EQ(m_graph->ConnectDirect(Pin(m_encoder.Get(), u"Out"), m_sink->GetPin(0), nullptr),
              S_OK);
    EXPECT_TRUE(ReadAll(stats).empty()) << "the statistics are consumed at the connection";
    ASSERT_EQ(Play(source, pictureBytes), EC_COMPLETE);
    const Bytes stream = Stream();
    // 100 pictures at 25 a second last 4 seconds, so 400 kbit/s is 200000 bytes; the tolerance
    // admits 180000 to 220000.
    const double kbps = stream.size() * 8.0 / (kLongClip / 25.0) / 1000.0;
    EXPECT_NEAR(kbps, kKbps, kKbps * 0.10);
    EXPECT_EQ(FfmpegDecode(stream).size(), source.size());

    // A second connection of the second pass finds no statistics.
    ASSERT_EQ(m_control->Stop(), S_OK);
    ASSERT_EQ(m_graph->Disconnect(Pin(m_encoder.Get(), u"Out")), S_OK);
    ASSERT_EQ(m_graph->Disconnect(m_sink->GetPin(0)), S_OK);
    // Fails because the previous connection has already used up the statistics.
    EXPECT_NE(m_graph->ConnectDirect(Pin(m_encoder.Get(), u"Out"), m_sink->GetPin(0), nullptr),
              S_OK);
}

TEST_F(EncodeGraphTest, OutputRefusesSizesThatAreNotMultiplesOfEight) {
    // 322 leaves a remainder of 2 when divided by eight. The input pin still accepts it, which
    // shows that the refusal comes from the output.
    Build(VideoType(kI420, 12, 322, 240, kFrame));
    EXPECT_EQ(m_graph->ConnectDirect(m_source->GetPin(0), Pin(m_encoder.Get(), u"In"), nullptr),
              S_OK);
    EXPECT_NE(m_graph->ConnectDirect(Pin(m_encoder.Get(), u"Out"), m_sink->GetPin(0), nullptr),
              S_OK);
}

TEST_F(EncodeGraphTest, ASettingsDocumentThatDoesNotLoadFailsTheConnection) {
    // The same type connects in the two-pass test, so only the settings can make this connection
    // fail.
    Build(VideoType(kI420, 12, kWidth, kHeight, kFrame));
    EXPECT_EQ(m_config->SetSettingsXml(u"<KorvanPropertyAVCProfile2/>"), E_INVALIDARG);
    // The failed load leaves a zero-filled block: no engine opens with it.
    EXPECT_NE(Connect(), S_OK);
}

} // namespace
