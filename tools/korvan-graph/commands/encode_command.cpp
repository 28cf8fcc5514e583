// korvan-graph encode IN OUT [--settings FILE.xml] [--two-pass] [--input-format F] [--top-down]
// [--size WxH --fps N/D]: the pictures of a YUV4MPEG2 or raw I420 file through "Korvan Encoder"
// into an H.264 stream: Annex B (.264, .h264), MP4 (.mp4) or Matroska (.mkv).
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/command_usage.h"
#include "commands/encode_source.h"
#include "commands/encode_summary.h"
#include "commands/host_commands.h"
#include "commands/interrupted_run.h"
#include "commands/progress_text.h"
#include "commands/settings_warnings.h"
#include "commands/status_line.h"
#include "encode/container_stream_file.h"
#include "encode/encode_graph.h"
#include "encode/encoder_instance.h"
#include "encode/settings_document.h"
#include "encode/statistics_file_check.h"
#include "encode/stream_facts_sink.h"
#include "encode/yuv_picture_reader.h"
#include "graph/hresult_names.h"
#include "graph/pending_output.h"
#include "platform/graph/com_activation.h"
#include "platform/win32/code_pages.h"

extern "C" {
#include <libavutil/log.h>
}

namespace korvan::host {
namespace {

// The rate-control modes of two-pass encoding.
constexpr LONG kFirstPass = 300;
// Counts as a first pass wherever modes are compared; a two-pass run whose settings ask for it
// keeps it for its first pass instead of falling back to kFirstPass.
constexpr LONG kFastFirstPass = 350;
constexpr LONG kSecondPass = 400;

// Chosen by the output name's extension alone. It decides which sink OpenOutput makes and the name
// the summary prints.
enum class OutputKind { AnnexB, Mp4, Matroska };

// ParseOptions fills this once and the rest of the command only reads it. An empty settingsFile,
// size or fps stands for an option that was not given.
struct EncodeOptions {
    std::string input;
    std::string output;
    std::string settingsFile;
    bool twoPass = false;
    bool topDown = false;
    SourceFormat format = SourceFormat::I420;
    // Set by the .yuv extension, not by looking at the bytes. When true, raw holds the parsed size
    // and rate; for a .y4m file raw stays unfilled and the header is read instead.
    bool rawInput = false;
    std::string size; // --size as given
    std::string fps;  // --fps as given
    YuvVideoInfo raw; // of a raw input: --size and --fps
    OutputKind outputKind = OutputKind::AnnexB;
};

// Ignores case, so "CLIP.YUV" matches ".yuv". The length test comes first because the pointer
// arithmetic would otherwise start before the text.
bool EndsWith(const std::string& text, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// Walks the arguments once, then checks them together, so the options may stand in any order
// around the two file names. A repeated option overwrites the earlier one. On false, *o may be
// partly filled and must not be used.
bool ParseOptions(const Arguments& args, EncodeOptions* o, std::string* error) {
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string a = args[i], value;
        const size_t equals = a.find('=');
        // Only an argument that starts with "--" is split, at its first '='. "--size=640x480"
        // becomes "--size" and "640x480", while a file called "a=b.yuv" stays whole.
        const bool inlineValue = a.rfind("--", 0) == 0 && equals != std::string::npos;
        if (inlineValue) {
            value = a.substr(equals + 1);
            a = a.substr(0, equals);
        }
        // Gives the option's value from either spelling: the part after '=' if there was one, else
        // the next argument. In the second case it moves the loop's own i on, so that the value is
        // not parsed again as a file name.
        auto takeValue = [&]() {
            if (inlineValue)
                return true;
            if (i + 1 == args.size()) {
                *error = a + " needs a value";
                return false;
            }
            value = args[++i];
            return true;
        };
        if (a == "--two-pass" || a == "--top-down") {
            if (inlineValue) {
                *error = a + " takes no value";
                return false;
            }
            (a == "--two-pass" ? o->twoPass : o->topDown) = true;
        } else if (a == "--settings") {
            if (!takeValue())
                return false;
            o->settingsFile = value;
        } else if (a == "--input-format") {
            if (!takeValue())
                return false;
            if (!ParseSourceFormat(value, &o->format)) {
                *error =
                    "unknown input format \"" + value + "\" (i420, yv12, yuy2, rgb24 or rgb32)";
                return false;
            }
        } else if (a == "--size" || a == "--fps") {
            if (!takeValue())
                return false;
            (a == "--size" ? o->size : o->fps) = value;
        } else if (a.rfind("--", 0) == 0) {
            *error = "unknown option " + a;
            return false;
        } else {
            // Whatever does not start with "--" counts as a file, a single-dash argument included;
            // the first is the input and the second the output.
            files.push_back(a);
        }
    }
    if (files.size() != 2) {
        *error = "encode takes an input and an output file";
        return false;
    }
    o->input = files[0];
    o->output = files[1];
    if (EndsWith(o->input, ".yuv")) {
        o->rawInput = true;
        // Raw I420 has no header, so both values must come from the command line. They are parsed
        // only here, after the loop, because the input's extension may be known later than the
        // options.
        if (o->size.empty() || o->fps.empty()) {
            *error = "a raw .yuv input needs --size WxH and --fps N/D";
            return false;
        }
        if (!ParsePictureSize(o->size, &o->raw.width, &o->raw.height)) {
            *error = "--size " + o->size + " is no picture size (WxH)";
            return false;
        }
        if (!ParseFrameRate(o->fps, &o->raw.rateNum, &o->raw.rateDen)) {
            *error = "--fps " + o->fps + " is no frame rate (N/D or N)";
            return false;
        }
    } else if (EndsWith(o->input, ".y4m")) {
        if (!o->size.empty() || !o->fps.empty()) {
            *error = "--size and --fps are for raw .yuv input: a .y4m file states its own";
            return false;
        }
    } else {
        *error = "the input must be a .y4m or a raw .yuv file";
        return false;
    }
    // Both spellings need their own test: the last four characters of "x.h264" are "h264", which
    // does not match ".264".
    if (EndsWith(o->output, ".264") || EndsWith(o->output, ".h264"))
        o->outputKind = OutputKind::AnnexB;
    else if (EndsWith(o->output, ".mp4"))
        o->outputKind = OutputKind::Mp4;
    else if (EndsWith(o->output, ".mkv"))
        o->outputKind = OutputKind::Matroska;
    else {
        *error = "the output must be a .264, .h264, .mp4 or .mkv file";
        return false;
    }
    // Checked after the loop so that --top-down may come before --input-format. Given alone it is
    // refused, since the format then is still the default I420.
    if (o->topDown && !IsRgbFormat(o->format)) {
        *error = "--top-down is for the RGB input formats (rgb24, rgb32)";
        return false;
    }
    return true;
}

// Compares device and inode, so two spellings, a symbolic link or a hard link to one file count as
// the same. False when either path cannot be examined, as with an output that does not exist yet.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// Follows symbolic links: a link whose target is gone counts as missing, and a directory counts as
// existing.
bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

bool ReadTextFile(const std::string& path, std::string* text, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    std::ostringstream content;
    // An empty file puts content into a failed state, since no character was inserted. That state
    // is not looked at, so the caller gets an empty text and true.
    content << in.rdbuf();
    *text = content.str();
    return true;
}

// Ties COM's lifetime on this thread to a scope. An object of this class must outlive the encoder
// references made after it, so it is declared before them.
class CComScope {
public:
    CComScope() { CoInitialize(nullptr); }
    ~CComScope() { CoUninitialize(); }
};

const char* OutputName(OutputKind kind) {
    switch (kind) {
    case OutputKind::AnnexB:
        return "Annex B";
    case OutputKind::Mp4:
        return "MP4";
    case OutputKind::Matroska:
        return "Matroska";
    }
    // Reached only by a value outside the enumerators. The switch has no default, which lets a
    // compiler warn when an enumerator is added and not named here.
    return "?";
}

// REFERENCE_TIME counts 100 ns units, hence 1e7 to a second. Example: 50 pictures of 400000 units
// last 2 s, and 500000 bytes over them give 500000 * 8 / 2 / 1000 = 2000 kbit/s. No pictures or no
// duration gives 0 instead of a division by zero.
double KilobitsPerSecond(int64_t bytes, int64_t pictures, REFERENCE_TIME frameDuration) {
    const double seconds = static_cast<double>(pictures) * frameDuration / 1e7;
    return seconds > 0 ? bytes * 8 / seconds / 1000 : 0.0;
}

// The input, opened once: a pipe cannot be opened again, and a second pass reads the same opened
// file again from its start.
bool OpenInput(const EncodeOptions& o, std::unique_ptr<CYuvPictureReader>* reader,
               YuvVideoInfo* info, std::string* error) {
    auto file = std::make_unique<CYuvFileReader>();
    // Collected in a local so that *reader and *info are set only when every check has passed.
    YuvVideoInfo found;
    if (o.rawInput) {
        found = o.raw;
        if (!file->OpenRaw(o.input, found, error))
            return false;
    } else if (!file->OpenY4m(o.input, &found, error)) {
        return false;
    }
    found.pictures = file->PictureCount();
    // 1920x1080 passes, since 1080 is 135 * 8; 854x480 is refused, since 854 leaves a remainder of
    // 6.
    if (found.width % 8 != 0 || found.height % 8 != 0) {
        *error = o.input + ": pictures of " + std::to_string(found.width) + "x" +
                 std::to_string(found.height) +
                 " cannot be encoded: the encoder takes widths and heights that are multiples of 8";
        return false;
    }
    if (FrameDurationFor(found.rateNum, found.rateDen) <= 100) {
        *error = o.input + ": the frame rate " + std::to_string(found.rateNum) + "/" +
                 std::to_string(found.rateDen) +
                 " is too high for the encoder (above 100000 a second)";
        return false;
    }
    *reader = std::make_unique<CYuvPictureReader>(std::move(file), found, o.format, o.topDown);
    *info = found;
    return true;
}

// The sink of the output file, written where output says.
std::unique_ptr<IAccessUnitSink> OpenOutput(const EncodeOptions& o, const YuvVideoInfo& info,
                                            const CPendingOutput& output, std::string* error) {
    // An Annex B stream is opened with no picture facts, while the container writer is also given
    // the size, the rate and the duration of a picture. Both write to WritePath(), so output must
    // have been prepared before.
    if (o.outputKind == OutputKind::AnnexB) {
        auto file = std::make_unique<CAnnexBStreamFile>();
        if (!file->Open(output.WritePath(), output.Name(), error))
            return nullptr;
        return file;
    }
    auto file = std::make_unique<CContainerStreamFile>();
    if (!file->Open(output.WritePath(), output.Name(),
                    o.outputKind == OutputKind::Mp4 ? StreamContainer::Mp4
                                                    : StreamContainer::Matroska,
                    info.width, info.height, info.rateNum, info.rateDen,
                    FrameDurationFor(info.rateNum, info.rateDen), error))
        return nullptr;
    return file;
}

// What RunPass tells its caller. A pass interrupted before its first picture returns true with
// everything but interrupted left at its start value, so look at interrupted before relying on the
// counts.
struct PassReport {
    int64_t pictures = 0;
    StreamWriterCounts written;
    double seconds = 0;
    bool hasSps = false; // the stream's first SPS, when it carried one
    SequenceParameterSet sps;
    bool interrupted = false; // ended early by a signal; the pictures before are in the output
};

// What a pass of settings does with its statistics file, for the line of a failed output
// connection: the file is the one thing outside the encoder that its opening depends on.
std::string StatisticsCause(const std::string* settings) {
    SettingsDocumentInfo document;
    std::string error;
    // No settings, or a text that cannot be inspected, adds nothing to the message: this only
    // explains a failure that is already being reported.
    if (!settings || !InspectSettingsDocument(*settings, &document, &error))
        return std::string();
    const std::string path = KorvanToNarrow(CP_UTF8, document.statisticsPath);
    switch (document.rateControlMode) {
    // The result is a fragment that starts with ": " and is spliced into the middle of RunPass's
    // message. Both first-pass modes write the file and the second pass reads it, so the wording
    // differs; other modes give an empty fragment.
    case kFirstPass:
    case kFastFirstPass:
        return ": it cannot write the statistics file " + path;
    case kSecondPass:
        return ": it does not take the statistics file " + path +
               " (made by a first pass with other settings)";
    default:
        return std::string();
    }
}

// One run of the graph: the pictures of reader (info: what its file states) through a new
// encoder given settings (none: its own defaults) into output (prepared once the encoder took
// the settings; committing it is the caller's), or nowhere (null). false with *error (one line)
// on any failure.
bool RunPass(const EncodeOptions& o, CYuvPictureReader* reader, const YuvVideoInfo& info,
             const std::string* settings, const char* label, CPendingOutput* output,
             PassReport* report, std::string* error) {
    // Created anew for each call, so the second pass takes over nothing from the first pass's
    // encoder object; what links them is the statistics file and the settings text.
    ComRef<IBaseFilter> encoder;
    HRESULT hr = CreateKorvanEncoder(&encoder);
    if (FAILED(hr)) {
        *error = "cannot create Korvan Encoder (" + HResultText(hr) + ")";
        return false;
    }
    // The settings go in before the graph is built. A null settings pointer skips the call, and
    // the encoder then runs on its own defaults.
    if (settings && FAILED(hr = SetEncoderSettings(encoder.Get(), *settings))) {
        *error = (o.settingsFile.empty() ? std::string("the settings") : o.settingsFile) +
                 ": the encoder refuses the document (" + HResultText(hr) + ")";
        return false;
    }
    // Declared before facts, which holds a plain pointer to it, so that it is destroyed after
    // facts.
    std::unique_ptr<IAccessUnitSink> sink;
    if (!output)
        sink = std::make_unique<CDiscardingSink>();
    else if (!output->Prepare(o.output, error) || !(sink = OpenOutput(o, info, *output, error)))
        return false;
    EncodeOutcome outcome;
    // Stands between the graph and the real sink, and remembers the first SPS that passes through.
    // It is used for a discarded stream as well.
    CStreamFactsSink facts(sink.get());
    {
        // The inner block ends the status line's life before a message about the outcome can be
        // printed.
        CStatusLine status;
        EncodeRequest request;
        // The request only borrows the reader, the encoder and the sink. All of them belong to
        // this function or its caller and live until RunEncodeGraph has returned.
        request.types = reader->Types();
        request.reader = reader;
        request.sampleSize = static_cast<LONG>(reader->SampleBytes());
        request.encoder = encoder.Get();
        request.sink = &facts;
        const REFERENCE_TIME duration = reader->FrameDuration();
        // Captures by reference, which holds because the call that uses it ends inside the same
        // block.
        request.progress = [&](int64_t pictures, const StreamWriterCounts& written,
                               double seconds) {
            char rate[48] = "";
            // The encoder can take in pictures before it delivers any, so no rate is shown until a
            // unit has been written. The rate is measured over the units written, not over the
            // pictures read, which may be ahead of them.
            if (written.units > 0)
                std::snprintf(rate, sizeof(rate), ", %.0f kbit/s",
                              KilobitsPerSecond(written.bytes, written.units, duration));
            status.Show(ProgressText(label, pictures, info.pictures, seconds, rate));
        };
        // The function itself is handed over, not its present answer, so the graph can ask again
        // while it runs.
        request.interrupted = InterruptRequested;
        outcome = RunEncodeGraph(request);
    }
    // Set ahead of the early return below, since the caller tells an interrupted pass from a
    // finished one by this flag alone.
    report->interrupted = outcome.interrupted;
    // Ended before its first picture: an empty stream has nothing to keep, whatever its writer
    // made of it.
    if (outcome.interrupted && outcome.pictures == 0)
        return true;
    const std::string picturesText = std::string(SourceFormatName(o.format)) + " pictures of " +
                                     std::to_string(info.width) + "x" + std::to_string(info.height);
    // An interrupted run that has pictures goes through this check too: if its stream could not be
    // finished, that is an error and not a shortened success.
    if (!outcome.ok) {
        // For reading and writing, the reader's or the sink's own text is preferred, as it was
        // made where the failure happened. The graph's general text, with the file name in front,
        // is used when they have none.
        switch (outcome.failure) {
        case EncodeFailure::Read:
            *error =
                reader->ErrorText().empty() ? o.input + ": " + outcome.error : reader->ErrorText();
            break;
        case EncodeFailure::Write:
            *error =
                sink->ErrorText().empty() ? o.output + ": " + outcome.error : sink->ErrorText();
            break;
        case EncodeFailure::SourceTypes:
            *error = "the encoder refuses " + picturesText + " (" + HResultText(outcome.hr) + ")";
            break;
        case EncodeFailure::OutputTypes:
            *error = "the encoder cannot open its output for " + picturesText +
                     " with these settings" + StatisticsCause(settings) + " (" +
                     HResultText(outcome.hr) + ")";
            break;
        default:
            *error = o.input + ": " + outcome.error;
            break;
        }
        return false;
    }
    // A run stopped by a signal before its first picture has already returned, so this is an input
    // that ended without one, such as a .y4m file with nothing after its header.
    if (outcome.pictures == 0) {
        *error = o.input + " holds no picture";
        return false;
    }
    report->pictures = outcome.pictures;
    report->written = outcome.written;
    report->seconds = outcome.seconds;
    // The SPS copied below means something only when this flag is true; readers of the report test
    // it first.
    report->hasSps = facts.HasSps();
    report->sps = facts.Sps();
    return true;
}

// Removes a statistics file the program chose itself (once its first pass made it) when it goes
// out of scope unkept, or the process is aborted.
class CStatisticsFileGuard {
public:
    CStatisticsFileGuard() = default;
    // With no path the guard has nothing to do, which is the case for a one-pass run and for a
    // statistics file named by the settings.
    ~CStatisticsFileGuard() {
        if (!m_path.empty())
            unlink(m_path.c_str());
    }
    // A copy would unlink the same path when it goes, while the other guard still counts on the
    // file.
    CStatisticsFileGuard(const CStatisticsFileGuard&) = delete;
    CStatisticsFileGuard& operator=(const CStatisticsFileGuard&) = delete;

    // Takes charge of path: from this call on, the destructor removes the file and the abort
    // cleanup is armed for it. Call it only once the file is in place under this name.
    void Keep(const std::string& path) {
        m_path = path;
        m_cleanup.Arm(path);
    }

private:
    std::string m_path;
    CAbortCleanup m_cleanup;
};

// Whether the first pass wrote its statistics into path (the program created it empty).
bool HoldsStatistics(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_size > 0);
}

constexpr char kFirstPassInterrupted[] = " of the first pass; nothing written";

// Gives exit status 1, for a run that failed; a command line that cannot be parsed gives 2
// instead.
int Fail(const std::string& error) {
    PrintError(error);
    return 1;
}

} // namespace

// Runs in a fixed order: parse, check input and settings, ready the encoder module, run one or two
// passes, commit the output, print one summary line. RunPass leaves the output uncommitted, so
// each error return before a Commit leaves it so.
int RunEncodeCommand(const Arguments& args) {
    EncodeOptions o;
    std::string error;
    if (!ParseOptions(args, &o, &error)) {
        PrintError(error);
        PrintUsageHint("encode");
        return 2;
    }
    // Comes before the input is opened, so that the interrupt state asked for during and after the
    // passes covers the whole run.
    InstallInterruptHandlers();
    // libavformat reports on stderr; errors reach the user as this program's own one line.
    av_log_set_level(AV_LOG_QUIET);

    // The input and the settings are checked before anything is created or written.
    std::unique_ptr<CYuvPictureReader> input;
    YuvVideoInfo info;
    if (!OpenInput(o, &input, &info, &error))
        return Fail(error);
    // Asked now because the need to rewind would otherwise show only after a complete first pass.
    if (o.twoPass && !input->CanRewind())
        return Fail(o.input + " cannot be read twice (a pipe is read only once), and --two-pass "
                              "reads it twice: give a file");
    // Without this the finished output would take the place of the very file it was made from.
    if (IsSameFile(o.input, o.output))
        return Fail(o.output + " is the input file: give another output file");
    std::string settings;
    SettingsDocumentInfo document;
    const bool haveSettings = !o.settingsFile.empty();
    if (haveSettings) {
        if (IsSameFile(o.settingsFile, o.output))
            return Fail(o.output + " is the settings file: give another output file");
        if (!ReadTextFile(o.settingsFile, &settings, &error))
            return Fail(error);
        // Fills document with what the later choices rest on: the kind, the rate-control mode, the
        // statistics path and whether the source's aspect is wanted.
        if (!InspectSettingsDocument(settings, &document, &error))
            return Fail(o.settingsFile + " cannot be loaded: " + error);
        if (!IsLoadableSettings(document.kind))
            return Fail(o.settingsFile + " is a " + document.rootName +
                        " document, an export form the encoder does not load: give a " +
                        kLoadableSettingsForms + " document (korvan-graph settings prints one)");
        WarnAboutMasterProfileEdits(o.settingsFile, settings);
    }
    WarnAboutInterlacedSource(o.input, info);
    // May rewrite the settings text, so it has to come before RewritePassSettings and RunPass take
    // their copies from it.
    if (!TakeSourceAspect(o.input, info, o.settingsFile, document, &settings, &error))
        return Fail(error);
    if (!PrepareModule(&error))
        return Fail(error);
    // Declared in the function's own scope so that it outlives the encoders created from here on,
    // both those inside RunPass and the one asked for its defaults.
    CComScope com;
    if (haveSettings)
        WarnAboutSettingsNotTaken(o.settingsFile, settings);

    const REFERENCE_TIME frameDuration = FrameDurationFor(info.rateNum, info.rateDen);
    // The pass that makes the stream, or the only pass, reports into second. Without --two-pass
    // first stays all zero, so the sums at the end need no special case.
    PassReport first, second;
    std::string statisticsPath;
    CPendingOutput output;
    CStatisticsFileGuard statisticsGuard;
    if (o.twoPass) {
        // One document for both passes: the given one, else the encoder's own start defaults.
        if (!haveSettings) {
            // This encoder is used only to read its settings and is released at the end of the
            // block, before the first pass creates its own.
            ComRef<IBaseFilter> encoder;
            HRESULT hr = CreateKorvanEncoder(&encoder);
            if (FAILED(hr))
                return Fail("cannot create Korvan Encoder (" + HResultText(hr) + ")");
            hr = GetEncoderSettings(encoder.Get(), "KorvanEncoderPropertyPageControlStartDefaults",
                                    &settings);
            if (FAILED(hr))
                return Fail("the encoder gives no settings document (" + HResultText(hr) + ")");
            // The document was still empty here, so it is filled from the encoder's text; the
            // statistics path and the mode are read from it next.
            if (!InspectSettingsDocument(settings, &document, &error))
                return Fail("the encoder's own settings cannot be read: " + error);
        }
        // Without a path in the settings the name comes from the output: "clip.mp4" gives
        // "clip.mp4.stats". Only such a file is removed afterwards; one the settings name stays.
        const bool ourStatistics = document.statisticsPath.empty();
        const std::u16string wideStatistics =
            ourStatistics ? KorvanToWide(CP_UTF8, o.output + ".stats") : document.statisticsPath;
        statisticsPath = KorvanToNarrow(CP_UTF8, wideStatistics);
        if (IsSameFile(statisticsPath, o.input) || IsSameFile(statisticsPath, o.settingsFile))
            return Fail("the statistics file " + statisticsPath +
                        " is the input or the settings file: name another");
        // Tried before the first pass, so that an unwritable place does not cost the time of a
        // whole run.
        if (!CheckStatisticsFileWritable(statisticsPath, &error))
            return Fail(error);
        // The first pass writes beside the statistics file; it becomes that file once whole.
        CPendingOutput statistics;
        if (!statistics.Prepare(statisticsPath, &error))
            return Fail(error);
        std::string firstText, secondText;
        // A document in mode 350 keeps its fast first pass. Any other mode, even 400, starts with
        // 300.
        const LONG firstMode =
            document.rateControlMode == kFastFirstPass ? kFastFirstPass : kFirstPass;
        // Both texts are made before either pass runs, so a document that cannot be rewritten
        // fails at once. The first names the temporary path, the second the final one, which holds
        // these statistics only after the commit below.
        if (!RewritePassSettings(settings, firstMode, KorvanToWide(CP_UTF8, statistics.WritePath()),
                                 &firstText, &error) ||
            !RewritePassSettings(settings, kSecondPass, wideStatistics, &secondText, &error))
            return Fail((haveSettings ? o.settingsFile : std::string("the settings")) + ": " +
                        error);
        if (!RunPass(o, input.get(), info, &firstText, "first pass: ", nullptr, &first, &error))
            return Fail(error);
        // The second test catches a signal that came after the last picture. Both stand before the
        // checks of the statistics, which a pass cut short may have left incomplete.
        if (first.interrupted || InterruptRequested())
            return ReportInterrupted(first.pictures, kFirstPassInterrupted);
        if (!HoldsStatistics(statistics.WritePath()))
            return Fail("the first pass left no statistics file " + statisticsPath);
        // Compared with the number of pictures that really went through the first pass, while the
        // file still has its temporary name.
        if (!CheckStatisticsFileReadable(statistics.WritePath(),
                                         {info.width, info.height, first.pictures}, &error,
                                         statisticsPath))
            return Fail(error);
        // Has to happen before the second pass, whose settings name the final path.
        if (!statistics.Commit(&error))
            return Fail(error);
        // Armed only after the commit, so that a failure before this point cannot remove a file
        // that already had this name.
        if (ourStatistics)
            statisticsGuard.Keep(statisticsPath);
        // The first pass has read the input to its end, so it must go back to the start before the
        // second can see the same pictures.
        if (!input->Rewind(&error) ||
            !RunPass(o, input.get(), info, &secondText, "second pass: ", &output, &second, &error))
            return Fail(error);
    } else {
        const bool firstPassOnly = haveSettings && (document.rateControlMode == kFirstPass ||
                                                    document.rateControlMode == kFastFirstPass);
        // These settings expect statistics from an earlier run. They are checked here, before
        // RunPass prepares the output file.
        if (haveSettings && document.rateControlMode == kSecondPass) {
            statisticsPath = KorvanToNarrow(CP_UTF8, document.statisticsPath);
            if (statisticsPath.empty())
                return Fail(o.settingsFile +
                            " asks for a second pass but names no statistics file: use --two-pass");
            if (!FileExists(statisticsPath))
                return Fail(o.settingsFile + " asks for a second pass, but its statistics file \"" +
                            statisticsPath +
                            "\" does not exist: run its first pass, or use --two-pass");
            // No first pass has counted the pictures in this run, so the count found when the
            // input was opened is used.
            if (!CheckStatisticsFileReadable(statisticsPath,
                                             {info.width, info.height, info.pictures}, &error))
                return Fail(error);
        }
        if (firstPassOnly) {
            const std::string path = KorvanToNarrow(CP_UTF8, document.statisticsPath);
            if (path.empty())
                return Fail(o.settingsFile +
                            " asks for a first pass but names no statistics file: use --two-pass");
            if (IsSameFile(path, o.input) || IsSameFile(path, o.settingsFile))
                return Fail("the statistics file " + path +
                            " is the input or the settings file: name another");
            if (!CheckStatisticsFileWritable(path, &error))
                return Fail(error);
            // The statistics, the one file a first pass makes, appear only once whole too.
            CPendingOutput statistics;
            const std::string named = KorvanToNarrow(CP_UTF8, document.statisticsPath);
            std::string firstText = settings;
            if (!named.empty()) {
                if (!statistics.Prepare(named, &error))
                    return Fail(error);
                // Keeps the document's own first-pass mode and changes only where the statistics
                // go, so that they are written to the temporary path.
                if (!RewritePassSettings(settings, document.rateControlMode,
                                         KorvanToWide(CP_UTF8, statistics.WritePath()), &firstText,
                                         &error))
                    return Fail(o.settingsFile + ": " + error);
            }
            // A null output discards the stream: this run yields statistics only, and o.output is
            // never opened.
            if (!RunPass(o, input.get(), info, &firstText, "", nullptr, &second, &error))
                return Fail(error);
            // Returns ahead of the commit, so that partial statistics do not appear under the
            // final name.
            if (second.interrupted || InterruptRequested())
                return ReportInterrupted(second.pictures, kFirstPassInterrupted);
            if (!named.empty() && !statistics.Commit(&error))
                return Fail(error);
            std::printf("%s: %lld pictures analysed by Korvan Encoder in a first pass in %.2f s; "
                        "statistics in %s, %s not written\n",
                        o.input.c_str(), static_cast<long long>(second.pictures), second.seconds,
                        KorvanToNarrow(CP_UTF8, document.statisticsPath).c_str(), o.output.c_str());
            return 0;
        }
        if (!RunPass(o, input.get(), info, haveSettings ? &settings : nullptr, "", &output, &second,
                     &error))
            return Fail(error);
    }
    if (second.interrupted) {
        // Pictures may have gone in without a unit coming out, so units, not pictures, decide
        // whether there is anything to keep.
        if (second.written.units == 0) {
            output.Discard();
            return ReportInterrupted(second.pictures, "; nothing written");
        }
        // The units delivered before the signal are kept as a shorter stream under the output's
        // name.
        if (!output.Commit(&error))
            return Fail(error);
        return ReportInterrupted(second.pictures, ", written to " + o.output);
    }
    // Pictures went in and nothing came out, with no signal to explain it: an error, and the
    // output is left uncommitted.
    if (second.written.units == 0)
        return Fail(o.input + ": the encoder delivered no access unit");
    // Must come before the summary, where WrittenBytes looks up the size of the file under its
    // final name.
    if (!output.Commit(&error))
        return Fail(error);
    const double seconds = first.seconds + second.seconds;
    if (second.hasSps)
        WarnAboutLevel(o.output, second.sps, info.width, info.height, info.rateNum, info.rateDen);
    const std::string stream =
        second.hasSps ? "H.264 " + ProfileAndLevel(second.sps) : std::string("H.264");
    // The byte count is the file's size, container included, while the bit rate comes from the
    // stream's bytes alone, so the two need not agree. The speed counts both passes: 100 pictures
    // read twice in 4 s give 50 fps.
    std::printf("%s: %lld %s pictures of %dx%d encoded by Korvan Encoder into %s (%s, %s): "
                "%lld access units, %lld key, %lld bytes, %.1f kbit/s at %d/%d fps, %s%.2f s, "
                "%.1f fps\n",
                o.input.c_str(), static_cast<long long>(second.pictures),
                SourceFormatName(o.format), static_cast<int>(info.width),
                static_cast<int>(info.height), o.output.c_str(), stream.c_str(),
                OutputName(o.outputKind), static_cast<long long>(second.written.units),
                static_cast<long long>(second.written.syncPoints),
                static_cast<long long>(WrittenBytes(o.output, second.written.bytes)),
                KilobitsPerSecond(second.written.bytes, second.pictures, frameDuration),
                info.rateNum, info.rateDen, o.twoPass ? "two passes in " : "in ", seconds,
                seconds > 0 ? (first.pictures + second.pictures) / seconds : 0.0);
    return 0;
}

} // namespace korvan::host
