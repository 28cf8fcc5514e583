// korvan-graph decode IN OUT [--format yv12|yuy2|rgb32|rgb24]: IN's H.264 video through the
// module's decoder into OUT, a YUV4MPEG2 file (.y4m, YV12 pictures) or a raw file of pictures.
#include <cstdio>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commands/command_usage.h"
#include "commands/host_commands.h"
#include "commands/interrupted_run.h"
#include "commands/progress_text.h"
#include "commands/status_line.h"
#include "decode/decode_graph.h"
#include "decode/picture_file_names.h"
#include "graph/module_registration.h"
#include "graph/pending_output.h"
#include "media/avformat_packet_reader.h"
#include "media/h264_media_types.h"
#include "platform/graph/com_activation.h"

extern "C" {
#include <libavutil/log.h>
}

namespace korvan::host {
namespace {

struct DecodeOptions {
    std::string input;
    std::string output;
    PictureFormat format = PictureFormat::YV12;
    CPictureFile::Container container = CPictureFile::Container::Raw;
};

// false with *error for arguments that do not make a decode command.
bool ParseOptions(const Arguments& args, DecodeOptions* options, std::string* error) {
    std::vector<std::string> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        std::string value;
        if (a == "--format") {
            if (i + 1 == args.size()) {
                *error = "--format needs a value";
                return false;
            }
            value = args[++i];
        } else if (a.rfind("--format=", 0) == 0) {
            value = a.substr(9);
        } else if (a.rfind("--", 0) == 0) {
            *error = "unknown option " + a;
            return false;
        } else {
            files.push_back(a);
            continue;
        }
        if (!ParsePictureFormat(value.c_str(), &options->format)) {
            *error = "unknown format \"" + value + "\" (yv12, yuy2, rgb32 or rgb24)";
            return false;
        }
    }
    if (files.size() != 2) {
        *error = "decode takes an input and an output file";
        return false;
    }
    options->input = files[0];
    options->output = files[1];
    if (!OutputNameFitsFormat(options->output, options->format, error))
        return false;
    if (IsY4mName(options->output))
        options->container = CPictureFile::Container::Y4m;
    return true;
}

// An output that is the input file itself (under any name) would replace the input, or, written
// in place, destroy it before a single picture is read.
bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

// How far a run whose input ended early got: its output is not written.
std::string EndedEarly(int64_t pictures, const std::string& output) {
    return " after " + std::to_string(pictures) + (pictures == 1 ? " picture" : " pictures") +
           "; " + output + " not written";
}

// What the decoder's conversion to 8-bit 4:2:0 made of the stream's samples, for the summary;
// empty when they are 8-bit 4:2:0 already.
std::string Conversion(const H264StreamInfo& info) {
    if (info.bitDepth == 8 && info.chromaFormat == 1)
        return std::string();
    static const char* const kChroma[] = {"4:0:0", "4:2:0", "4:2:2", "4:4:4"};
    const char* chroma =
        info.chromaFormat >= 0 && info.chromaFormat < 4 ? kChroma[info.chromaFormat] : "?";
    return "; converted to 8-bit 4:2:0 from the stream's " + std::to_string(info.bitDepth) +
           "-bit " + chroma;
}

class CComScope {
public:
    CComScope() { CoInitialize(nullptr); }
    ~CComScope() { CoUninitialize(); }
};

} // namespace

int RunDecodeCommand(const Arguments& args) {
    DecodeOptions options;
    std::string error;
    if (!ParseOptions(args, &options, &error)) {
        PrintError(error);
        PrintUsageHint("decode");
        return 2;
    }
    InstallInterruptHandlers();
    // libavformat here and libavcodec inside the module report every damaged unit on stderr;
    // errors reach the user as this program's own one line instead.
    av_log_set_level(AV_LOG_QUIET);

    auto reader = std::make_unique<CAvFormatPacketReader>();
    H264StreamInfo info;
    if (!reader->Open(options.input, &info, &error)) {
        PrintError(error);
        return 1;
    }
    if (IsSameFile(options.input, options.output)) {
        PrintError(options.output + " is the input file: give another output file");
        return 1;
    }
    CPendingOutput output;
    CPictureFile file;
    if (!output.Prepare(options.output, &error) ||
        !file.Open(output.WritePath(), output.Name(), options.container, &error)) {
        PrintError(error);
        return 1;
    }
    file.SetFieldOrder(info.fieldOrder);
    file.SetPixelAspect(info.sarNum, info.sarDen);
    file.SetColourRange(info.range);
    if (!PrepareModule(&error)) {
        PrintError(error);
        return 1;
    }

    CComScope com;
    DecodeOutcome outcome;
    {
        CStatusLine status;
        DecodeRequest request;
        request.types = H264SourceTypes(info);
        request.reader = std::move(reader);
        request.sampleSize = SampleSizeFor(info.width, info.height);
        request.format = options.format;
        request.sink = &file;
        request.progress = [&](int64_t pictures, double seconds) {
            status.Show(ProgressText("", pictures, info.pictures, seconds));
        };
        request.interrupted = InterruptRequested;
        outcome = RunDecodeGraph(std::move(request));
    }
    if (!outcome.ok) {
        if (!file.ErrorText().empty()) {
            PrintError(file.ErrorText());
            return 1;
        }
        std::string message = options.input + ": " + outcome.error;
        if (outcome.inputEndedEarly)
            message += EndedEarly(outcome.pictures, options.output);
        PrintError(message);
        return 1;
    }
    if (outcome.interrupted) {
        if (outcome.pictures == 0)
            return ReportInterrupted(0, "; nothing written");
        if (!output.Commit(&error)) {
            PrintError(error);
            return 1;
        }
        return ReportInterrupted(outcome.pictures, ", written to " + options.output);
    }
    if (outcome.pictures == 0) {
        PrintError(options.input + ": no picture could be decoded");
        return 1;
    }
    if (!output.Commit(&error)) {
        PrintError(error);
        return 1;
    }
    std::printf("%s: %lld pictures of %dx%d decoded by %s into %s (%s, %s%s) in %.2f s, %.1f fps\n",
                options.input.c_str(), static_cast<long long>(outcome.pictures),
                static_cast<int>(outcome.layout.width), static_cast<int>(outcome.layout.height),
                outcome.decoder.empty() ? "?" : outcome.decoder.c_str(), options.output.c_str(),
                PictureFormatName(options.format),
                options.container == CPictureFile::Container::Y4m ? "YUV4MPEG2" : "raw",
                Conversion(info).c_str(), outcome.seconds,
                outcome.seconds > 0 ? outcome.pictures / outcome.seconds : 0.0);
    return 0;
}

} // namespace korvan::host
