// Whole encodes through the real "Korvan Encoder" of the module: the host program encoding the
// clip from every input format into every stream file, both passes of a two-pass encode, the
// settings command, and the encoder's output samples in the host's own graph. ffmpeg decodes
// what was written and measures it against the source.
#include <cmath>
#include <map>

#include "e2e/e2e_support.h"
#include "encode/encode_graph.h"
#include "encode/encoder_instance.h"
#include "encode/settings_document.h"
#include "encode/yuv_picture_reader.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/settings_registration.h"
#include "host_test_support.h"
#include "media/h264_nal_units.h"
#include "platform/win32/code_pages.h"
#include "props/dom_xml.h"
#include "start_defaults.h"
#include "support/temp_registry.h"

namespace {

using host_test::ProcessRun;
using host_test::TempDir;

// Encodes a clip of ten pictures with the real encoder and judges the results mostly by decoding
// them again. EncoderHostTest runs the program as a child process and examines the files it leaves
// with ffmpeg and ffprobe: picture counts, likeness to the clip, order and times. EncoderGraphTest
// works inside the test process, joining reader, encoder and a recording sink through
// RunEncodeGraph, so that samples can be examined before a container changes them. Settings
// documents are mostly made from the start defaults by a callback that sets a value together with
// its flag.
const char kClip[] = "testsrc_64x48.y4m";
constexpr int kPictures = 10;

// ffmpeg's PSNR of a stream file's pictures against the clip (the average over Y, U and V).
double Psnr(const std::string& file, const TempDir& dir) {
    // The null output makes ffmpeg decode and compare without writing a file. The filter's summary
    // is read from stderr, where ffmpeg logs.
    const ProcessRun run = host_test::RunProcess({"ffmpeg", "-nostdin", "-hide_banner", "-i", file,
                                                  "-i", host_test::FixturePath(kClip), "-lavfi",
                                                  "[0:v][1:v]psnr", "-f", "null", "-"},
                                                 dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const size_t at = run.err.find("average:");
    if (at == std::string::npos) {
        // A missing summary is recorded as a failure here, and the returned 0 also falls below any
        // minimum the callers ask for.
        ADD_FAILURE() << run.err;
        return 0;
    }
    // The number lies between the 8 characters of "average:" and the next space. In "average:49.70
    // min:" that space is 13 characters after the start of the match, which leaves 13 - 8 = 5
    // characters: "49.70".
    const std::string value = run.err.substr(at + 8, run.err.find(' ', at) - at - 8);
    // Identical pictures have no error and give "inf"; 100 is a finite value above the minimums
    // used in these tests.
    return value == "inf" ? 100.0 : std::atof(value.c_str());
}

// B-frames and an IDR picture every 5 pictures (the shortest interval the settings take).
std::string BFrameSettings() {
    return host_test::StartDefaultsWith([](KorvanAVCEncoderEUProfile& p) {
        p.bBFUseBFrames.value = true;
        p.bBFUseBFrames.flag = 1;
        p.iBFNumberOfBFrames.value = 3;
        p.iBFNumberOfBFrames.flag = 1;
        // With the maximum and the minimum equal the interval cannot vary, so a clip of ten
        // pictures gets its IDR pictures at 0 and 5.
        p.iRCMaxGOPInterval.value = 5;
        p.iRCMaxGOPInterval.flag = 1;
        p.iRCMinGOPInterval.value = 5;
        p.iRCMinGOPInterval.flag = 1;
    });
}

// ffprobe's start times and duration of a file's format and first video stream, as
// "format.duration", "stream.start_time" and so on.
std::map<std::string, std::string> ProbeTimes(const std::string& file, const TempDir& dir) {
    const ProcessRun run = host_test::RunProcess(
        {"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
         "format=start_time,duration:stream=start_time", "-of", "compact", file},
        dir);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::map<std::string, std::string> values;
    // The compact form prints a section on one line, its name first and its fields after it, split
    // by bars. The line "format|start_time=0.000000|duration=0.400000" becomes format.start_time
    // and format.duration.
    for (const std::string& line : host_test::Lines(run.out)) {
        std::istringstream fields(line);
        std::string section, field;
        std::getline(fields, section, '|');
        while (std::getline(fields, field, '|')) {
            // The split is at the first equals sign. A field without one would be stored whole as
            // both key and value, because npos + 1 wraps round to 0.
            const size_t equals = field.find('=');
            values[section + "." + field.substr(0, equals)] = field.substr(equals + 1);
        }
    }
    return values;
}

class EncoderHostTest : public ::testing::Test {
protected:
    // Runs within one test share the registry and the folder, so a later run finds the
    // registration and the files that an earlier one left.
    ProcessRun Program(std::vector<std::string> args) {
        args.insert(args.begin(), KORVAN_GRAPH_PROGRAM);
        return host_test::RunProcess(std::move(args), m_dir);
    }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }

    korvan::testing::TempRegistry m_registry; // inherited by the program
    TempDir m_dir;
};

TEST_F(EncoderHostTest, EncodesTheClipFromEveryInputFormatIntoEveryStreamFile) {
    struct Case {
        const char* format;
        bool topDown;
        const char* output;
        // Measured here: 49.7 dB for the 4:2:0 and YUY2 inputs, 43.4 for RGB, whose pictures go
        // through RGB and back to 4:2:0; an upside-down picture scores 9 dB, a red-blue-swapped
        // one 8.
        double minimumPsnr;
    } cases[] = {
        {"i420", false, "i420.264", 46},      {"yv12", false, "yv12.mp4", 46},
        {"yuy2", false, "yuy2.mkv", 46},      {"rgb24", false, "rgb24.h264", 40},
        {"rgb24", true, "rgb24-top.mkv", 40}, {"rgb32", false, "rgb32.mp4", 40},
        {"rgb32", true, "rgb32-top.264", 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        // No option names the kind of stream file; the extension of the output carries that
        // choice, and a different name for each case keeps the results apart.
        std::vector<std::string> args = {"encode", host_test::FixturePath(kClip), Path(c.output),
                                         "--input-format", c.format};
        // Added for RGB cases only, since the program refuses the option with other formats. Both
        // row orders must come out upright, which the PSNR below would show: a flipped picture
        // falls far short of 40.
        if (c.topDown)
            args.push_back("--top-down");
        const ProcessRun run = Program(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("10 " + std::string(c.format) + " pictures of 64x48"),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("10 access units"), std::string::npos) << run.out;
        // The count is checked apart from the PSNR, which is an average and need not show that a
        // picture is missing.
        EXPECT_EQ(host_test::FfmpegPictureMd5s(Path(c.output), m_dir).size(),
                  static_cast<size_t>(kPictures));
        EXPECT_GE(Psnr(Path(c.output), m_dir), c.minimumPsnr);
    }
}

// Shown in display order from 0, as ffmpeg and the x264 tool write them: the units decoded before
// the first picture shown at negative times, and a file as long as its pictures.
TEST_F(EncoderHostTest, BFrameStreamsPlayInDisplayOrder) {
    host_test::WriteAll(Path("bframes.xml"), BFrameSettings());
    // The same clip and settings go into a bare Annex-B stream and two containers, so differences
    // found below come from the way the units were stored and timed.
    for (const char* output : {"b.264", "b.mp4", "b.mkv"}) {
        const ProcessRun run = Program({"encode", host_test::FixturePath(kClip), Path(output),
                                        "--settings", Path("bframes.xml")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    // The bare stream is the reference: its pictures are put in display order from the stream
    // alone. A container whose times put pictures in another order, or that lost one, would give a
    // different list. This relies on the three encodes producing the same pictures.
    const std::vector<std::string> direct = host_test::FfmpegPictureMd5s(Path("b.264"), m_dir);
    ASSERT_EQ(direct.size(), static_cast<size_t>(kPictures));
    for (const char* container : {"b.mp4", "b.mkv"}) {
        SCOPED_TRACE(container);
        EXPECT_EQ(host_test::FfmpegPictureMd5s(Path(container), m_dir), direct);
        const std::vector<long long> shown = host_test::ProbeFrameTimes(Path(container), m_dir);
        ASSERT_EQ(shown.size(), static_cast<size_t>(kPictures));
        EXPECT_EQ(shown[0], 0);
        // The step is measured from the first two pictures instead of being written down, so the
        // check holds whatever unit the times are in. The comparison after the loop rules out a
        // step of zero, which would pass here.
        for (size_t k = 1; k < shown.size(); ++k)
            EXPECT_EQ(shown[k] - shown[k - 1], shown[1] - shown[0]) << k;
        EXPECT_GT(shown[1], shown[0]);
        // A field that ffprobe did not print reads as an empty string from the map, so it fails
        // the comparisons below instead of passing unnoticed.
        std::map<std::string, std::string> times = ProbeTimes(Path(container), m_dir);
        EXPECT_EQ(times["stream.start_time"], "0.000000");
        EXPECT_EQ(times["format.start_time"], "0.000000");
        EXPECT_EQ(times["format.duration"], "0.400000"); // 10 pictures at 25 a second
        const std::vector<host_test::ProbedPacket> packets =
            host_test::ProbePackets(Path(container), m_dir);
        ASSERT_EQ(packets.size(), static_cast<size_t>(kPictures));
        if (std::string(container) == "b.mp4") { // MP4 keeps decoding times
            // The first picture is shown at 0, but with B-frames later pictures must be decoded
            // ahead of their turn. Decoding therefore starts early, and the first decoding time
            // falls below zero.
            EXPECT_EQ(packets[0].pts, 0);
            EXPECT_LT(packets[0].dts, 0);
        }
        int keys = 0;
        bool reordered = false;
        for (size_t k = 0; k < packets.size(); ++k) {
            keys += packets[k].key;
            // Packets are stored in decoding order, so a display time lower than the one before it
            // means a B-frame: pictures stored as 0, 4, 2 drop from 4 to 2. The test for k > 0
            // comes first and keeps the index from going below the first packet.
            reordered |= k > 0 && packets[k].pts < packets[k - 1].pts;
        }
        EXPECT_EQ(keys, 2); // pictures 0 and 5
        EXPECT_TRUE(reordered) << "no B-frame came out of the encoder";
    }
}

TEST_F(EncoderHostTest, HeadersOnceMakeEveryStreamFile) {
    // The stream's only parameter sets lead it: the containers take them for their decoder
    // configuration, the Annex-B file carries them.
    host_test::WriteAll(Path("once.xml"),
                        host_test::StartDefaultsWith([](KorvanAVCEncoderEUProfile& p) {
                            p.bSCRepeatHeaders.value = false;
                            p.bSCRepeatHeaders.flag = 1;
                        }));
    for (const char* output : {"once.264", "once.mp4", "once.mkv"}) {
        SCOPED_TRACE(output);
        const ProcessRun run = Program({"encode", host_test::FixturePath(kClip), Path(output),
                                        "--settings", Path("once.xml")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Without its parameter sets a stream cannot be decoded, so a full count shows that the
        // single leading copy reached the file.
        EXPECT_EQ(host_test::FfmpegPictureMd5s(Path(output), m_dir).size(),
                  static_cast<size_t>(kPictures));
        EXPECT_GE(Psnr(Path(output), m_dir), 46);
    }
}

TEST_F(EncoderHostTest, TwoPassesFromOneDocument) {
    // The encoder's own defaults, then a document naming its statistics file.
    const ProcessRun run =
        Program({"encode", host_test::FixturePath(kClip), Path("two.mp4"), "--two-pass"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("two passes"), std::string::npos) << run.out;
    // With no name in the settings, the statistics go to the output's name with .stats added.
    // access returns non-zero for a file that does not exist, which is what is wanted after the
    // second pass.
    EXPECT_NE(access(Path("two.mp4.stats").c_str(), F_OK), 0) << "the statistics file stayed";
    EXPECT_EQ(host_test::FfmpegPictureMd5s(Path("two.mp4"), m_dir).size(),
              static_cast<size_t>(kPictures));
    // Looser than the 46 asked of one-pass encodes, yet far above the 9 dB that an upside-down
    // picture scores.
    EXPECT_GE(Psnr(Path("two.mp4"), m_dir), 30);

    // The settings hold the name as UTF-16, while the paths here are UTF-8, hence the conversion.
    const std::u16string statistics = KorvanToWide(CP_UTF8, Path("named.stats"));
    host_test::WriteAll(Path("named.xml"),
                        host_test::StartDefaultsWith([&](KorvanAVCEncoderEUProfile& p) {
                            p.wsRCIntermeiateFile.value = statistics;
                            p.wsRCIntermeiateFile.flag = 1;
                        }));
    const ProcessRun named = Program({"encode", host_test::FixturePath(kClip), Path("named.264"),
                                      "--two-pass", "--settings", Path("named.xml")});
    ASSERT_EQ(named.exitCode, 0) << named.err;
    // A statistics file named by the user's document is removed after the second pass just like
    // one with the default name.
    EXPECT_NE(access(Path("named.stats").c_str(), F_OK), 0) << "the second pass kept its file";
    EXPECT_EQ(host_test::FfmpegPictureMd5s(Path("named.264"), m_dir).size(),
              static_cast<size_t>(kPictures));
}

TEST_F(EncoderHostTest, SettingsCommandPrintsEveryFormAndItsStartDefaultsEncode) {
    struct Case {
        std::vector<std::string> args;
        // The start of the printed document. The space that ends "<KorvanPropertyAVCProfile "
        // matters: without it the text would also match the root element of
        // KorvanPropertyAVCProfile2.
        const char* root;
        // True for the forms that come with a one-line note on stderr pointing to another settings
        // command; for the others stderr must stay empty.
        bool hint;
    } cases[] = {
        {{"settings"}, "<KorvanEncoderPropertyPageControl", false},
        {{"settings", "KorvanPropertyAVCProfile2"}, "<KorvanPropertyAVCProfile2", true},
        {{"settings", "KorvanPropertyAVCProfile"}, "<KorvanPropertyAVCProfile ", true},
        {{"settings", "KorvanAVCEncoderEUProfile"}, "<KorvanAVCEncoderEUProfile", true},
        {{"settings", "KorvanEncoderPropertyPageControlStartDefaults"},
         "<KorvanEncoderPropertyPageControl",
         false},
    };
    // Done first so that no message about registering the module mixes into stderr, whose content
    // is checked exactly below.
    ASSERT_EQ(Program({"register"}).exitCode, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        const ProcessRun run = Program(c.args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out.rfind(c.root, 0), 0u) << run.out.substr(0, 80);
        if (c.hint) {
            EXPECT_NE(run.err.find("run korvan-graph settings"), std::string::npos) << run.err;
            EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        } else {
            EXPECT_EQ(run.err, "");
        }
    }
    // A fresh encoder holds no page-control document.
    const ProcessRun held = Program({"settings", "KorvanEncoderPropertyPageControl"});
    EXPECT_EQ(held.exitCode, 1);
    // The refusal has to name the form that does give a document, so the user knows what to ask
    // for instead.
    EXPECT_NE(held.err.find("KorvanEncoderPropertyPageControlStartDefaults"), std::string::npos)
        << held.err;

    // What the command prints is a document --settings takes.
    const ProcessRun defaults =
        Program({"settings", "KorvanEncoderPropertyPageControlStartDefaults"});
    host_test::WriteAll(Path("defaults.xml"), defaults.out);
    korvan::host::SettingsDocumentInfo info;
    std::string error;
    // Inspected in this process before the encode, so that a failure shows whether the printed
    // document or the encode that uses it is to blame.
    ASSERT_TRUE(korvan::host::InspectSettingsDocument(defaults.out, &info, &error)) << error;
    const ProcessRun run = Program({"encode", host_test::FixturePath(kClip), Path("d.264"),
                                    "--settings", Path("defaults.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(host_test::FfmpegPictureMd5s(Path("d.264"), m_dir).size(),
              static_cast<size_t>(kPictures));
}

// The encoder's samples as the writer receives them, in the host's own graph.
class CRecordingSink : public korvan::host::IAccessUnitSink {
public:
    struct Unit {
        std::vector<BYTE> bytes;
        REFERENCE_TIME start;
        bool hasTime;
        bool sync;
    };
    // The bytes are copied because the unit only points at them, and the tests read them after the
    // graph has ended.
    HRESULT Write(const korvan::host::AccessUnit& u) override {
        units.push_back(
            {std::vector<BYTE>(u.data, u.data + u.size), u.start, u.hasTime, u.syncPoint});
        return S_OK;
    }
    HRESULT Finish() override {
        // Counted rather than flagged, so that a second call would be noticed as well as a missing
        // one.
        ++finished;
        return S_OK;
    }
    // Write and Finish cannot report a failure here, so there is never a text to give.
    std::string ErrorText() const override { return std::string(); }
    std::vector<Unit> units;
    int finished = 0;
};

class EncoderGraphTest : public ::testing::Test {
protected:
    // The clip through a new encoder with settings (none: its defaults) into sink.
    korvan::host::EncodeOutcome Encode(const std::string* settings,
                                       korvan::host::IAccessUnitSink* sink) {
        // The file is opened before the reader is built, because opening fills in info, which the
        // reader needs. The reader then takes over ownership of the file.
        auto file = std::make_unique<korvan::host::CYuvFileReader>();
        korvan::host::YuvVideoInfo info;
        std::string error;
        EXPECT_TRUE(file->OpenY4m(host_test::FixturePath(kClip), &info, &error)) << error;
        korvan::host::CYuvPictureReader reader(std::move(file), info,
                                               korvan::host::SourceFormat::I420, false);
        // Each call creates its own encoder, so two passes run through this function can share
        // nothing but the statistics file on disk.
        korvan::host::ComRef<IBaseFilter> encoder;
        EXPECT_EQ(korvan::host::CreateKorvanEncoder(&encoder), S_OK);
        if (settings) {
            EXPECT_EQ(korvan::host::SetEncoderSettings(encoder.Get(), *settings), S_OK);
        }
        // The request holds plain pointers to the reader and the encoder, which are locals of this
        // function. They stay valid because RunEncodeGraph is called before the function returns;
        // the sink belongs to the caller.
        korvan::host::EncodeRequest request;
        request.types = reader.Types();
        request.reader = &reader;
        request.sampleSize = static_cast<LONG>(reader.SampleBytes());
        request.encoder = encoder.Get();
        request.sink = sink;
        request.timeoutMs = 60000;
        return korvan::host::RunEncodeGraph(request);
    }

    e2e::RegisteredModule m_module;
    TempDir m_dir;
};

TEST_F(EncoderGraphTest, SamplesAreAccessUnitsInDecodingOrderOnTheEncodersClock) {
    const std::string settings = BFrameSettings();
    CRecordingSink sink;
    const korvan::host::EncodeOutcome outcome = Encode(&settings, &sink);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.pictures, kPictures);
    EXPECT_EQ(sink.finished, 1);
    // Drained at the end: one access unit for every picture.
    ASSERT_EQ(sink.units.size(), static_cast<size_t>(kPictures));
    std::string stream;
    for (size_t k = 0; k < sink.units.size(); ++k) {
        SCOPED_TRACE(k);
        const CRecordingSink::Unit& unit = sink.units[k];
        EXPECT_TRUE(unit.hasTime);
        // Start times follow decoding order, not display order: unit k starts at k times 40 ms, so
        // unit 3 has 1200000 even when B-frames change the order of showing.
        EXPECT_EQ(unit.start, static_cast<REFERENCE_TIME>(k) * 400000);
        const std::vector<korvan::host::NalUnit> nals =
            korvan::host::SplitAnnexB(unit.bytes.data(), unit.bytes.size());
        ASSERT_FALSE(nals.empty());
        // The OR is zero only if both bytes are zero, which is how the three-byte and the
        // four-byte start code both begin.
        EXPECT_EQ(unit.bytes[0] | unit.bytes[1], 0); // a start code first
        bool idr = false;
        for (const korvan::host::NalUnit& nal : nals)
            idr |= nal.Type() == korvan::host::kNalSliceIdr;
        // This holds in both directions: a unit with an IDR slice must be marked, and one without
        // must not be.
        EXPECT_EQ(unit.sync, idr);
        if (k == 0) { // the identifying SEI comes before the SPS
            EXPECT_EQ(nals[0].Type(), korvan::host::kNalSei);
            // Searched for instead of expected at a fixed index, so other NAL units may stand
            // between the SEI and the SPS.
            const auto sps = std::find_if(nals.begin(), nals.end(), [](const auto& n) {
                return n.Type() == korvan::host::kNalSps;
            });
            EXPECT_NE(sps, nals.end());
        }
        // Since the units carry their own start codes, joining them in order gives a complete
        // Annex-B stream that ffmpeg can read as a file.
        stream.append(unit.bytes.begin(), unit.bytes.end());
    }
    host_test::WriteAll(m_dir.Path("graph.264"), stream);
    EXPECT_EQ(host_test::FfmpegPictureMd5s(m_dir.Path("graph.264"), m_dir).size(),
              static_cast<size_t>(kPictures));
}

TEST_F(EncoderGraphTest, FirstPassDeliversEmptySamplesAndTheSecondConsumesItsStatistics) {
    const std::string statistics = m_dir.Path("pass.stats");
    std::string first, second, error;
    const std::string document = host_test::StartDefaultsWith([](KorvanAVCEncoderEUProfile&) {});
    // Both documents come from the same defaults and name the same statistics file; only the pass
    // differs. The first encode writes that file and the second depends on it, so their order is
    // fixed.
    ASSERT_TRUE(korvan::host::RewritePassSettings(document, 300, KorvanToWide(CP_UTF8, statistics),
                                                  &first, &error))
        << error;
    ASSERT_TRUE(korvan::host::RewritePassSettings(document, 400, KorvanToWide(CP_UTF8, statistics),
                                                  &second, &error))
        << error;
    CRecordingSink analysed;
    korvan::host::EncodeOutcome outcome = Encode(&first, &analysed);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // A first pass still delivers one sample for each picture, but without data, so all ten are
    // counted as empty and none as a written unit.
    EXPECT_EQ(outcome.written.units, 0);
    EXPECT_EQ(outcome.written.emptyUnits, kPictures);
    EXPECT_EQ(access(statistics.c_str(), F_OK), 0) << "the first pass wrote no statistics";

    // A new sink, so that the count below covers the second pass alone.
    CRecordingSink encoded;
    outcome = Encode(&second, &encoded);
    ASSERT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(encoded.units.size(), static_cast<size_t>(kPictures));
    EXPECT_NE(access(statistics.c_str(), F_OK), 0) << "the second pass left its statistics";
}

} // namespace
