/*
 * Keeps one table of commands and turns it into the full help, one command's help or a short hint
 * after a wrong command line. All three build their usage lines with UsageLine, and the two kinds
 * of help share CommandHelp. Both of those lay out text through the Wrap overloads, which fold it
 * at a fixed width. Nothing here changes after the table is built on first use, so a new command
 * or option needs only a new row.
 */
#include "commands/command_usage.h"

#include <vector>

namespace korvan::host {
namespace {

// One file or option of a command: how the usage line shows it (empty: shown with the row
// before), how the help names it, and what it is.
struct ParameterUsage {
    // Must not be null: UsageLine reads its first character to see whether it is empty. Otherwise
    // the whole string is one unit that is never split, even at its inner spaces.
    const char* inUsage;
    const char* name;
    const char* text;
};

// Parameters are printed in the order they stand here, in the usage line and in the help alike.
struct CommandUsage {
    const char* name;
    const char* summary;
    std::vector<ParameterUsage> parameters;
};

const std::vector<CommandUsage>& Commands() {
    // Built on the first call and kept until the program exits, so the pointers that Find returns
    // into it stay valid. The order of the rows is the order of the help.
    static const std::vector<CommandUsage> table = {
        {"decode",
         "IN's H.264 video through Korvan Decoder into pictures in OUT",
         {
             {"IN.(264|h264|mp4|mkv)", "IN",
              "an H.264 stream: Annex B (.264, .h264), MP4 (.mp4) or Matroska (.mkv)"},
             {"OUT.(y4m|yuv|rgb)", "OUT",
              "a YUV4MPEG2 file (.y4m, YV12 pictures) or, under any other name, the raw "
              "pictures one after the other; .yuv holds yv12 or yuy2, .rgb rgb24 or rgb32, "
              ".yv12, .yuy2, .rgb24 and .rgb32 that format"},
             {"[--format yv12|yuy2|rgb32|rgb24]", "--format F",
              "the pictures' format as the decoder delivers them: yv12 (the default), yuy2, "
              "rgb32 or rgb24"},
         }},
        {"encode",
         "the pictures of IN through Korvan Encoder into an H.264 stream in OUT",
         {
             {"IN.(y4m|yuv)", "IN",
              "8-bit 4:2:0 pictures: a YUV4MPEG2 file (.y4m) or raw I420 pictures (.yuv, with "
              "--size and --fps); widths and heights are multiples of 8"},
             {"OUT.(264|h264|mp4|mkv)", "OUT",
              "the stream: Annex B (.264, .h264), MP4 (.mp4) or Matroska (.mkv)"},
             {"[--settings FILE.xml]", "--settings FILE.xml",
              "the encoder's settings, a KorvanPropertyAVCProfile or "
              "KorvanEncoderPropertyPageControl document (korvan-graph settings prints one to "
              "edit); without it the encoder's own starting settings"},
             {"[--two-pass]", "--two-pass",
              "two passes over IN from the one document: a first pass (rate-control mode 300, "
              "or 350 when the document asks for it) writes the statistics that the second "
              "(400) reads, into the document's statistics file, else into OUT.stats, which is "
              "removed at the end"},
             {"[--input-format i420|yv12|yuy2|rgb24|rgb32]", "--input-format F",
              "the form in which the encoder's input receives the pictures (converted from "
              "IN's I420): i420 (the default), yv12, yuy2, rgb24 or rgb32"},
             {"[--top-down]", "--top-down",
              "RGB pictures top row first (rgb24 and rgb32; the default is bottom-up)"},
             {"[--size WxH --fps N/D]", "--size WxH", "the picture size of a raw .yuv input"},
             {"", "--fps N/D", "the frame rate of a raw .yuv input: N/D or N pictures a second"},
         }},
        {"settings",
         "the settings document of a fresh Korvan Encoder on standard output, one element a "
         "line",
         {
             {"[CLASS]", "CLASS",
              "the document's class: KorvanEncoderPropertyPageControlStartDefaults (the "
              "default: the document to edit and give to encode --settings), "
              "KorvanPropertyAVCProfile2, KorvanPropertyAVCProfile, KorvanAVCEncoderEUProfile "
              "or KorvanEncoderPropertyPageControl"},
         }},
        {"register",
         "registers the module (libkorvan.so beside the program, else the one of its build tree) "
         "in the registry hive: $KORVAN_REGISTRY, else $XDG_CONFIG_HOME/korvan/registry, else "
         "~/.config/korvan/registry; decode, encode and settings register it themselves when "
         "the hive does not name it",
         {}},
        {"unregister", "removes the module's classes and filters from the registry hive", {}},
        {"help",
         "this help; korvan-graph COMMAND --help (or -h) prints one command's part",
         {
             {"[COMMAND]", "COMMAND", "the command whose help to print"},
         }},
    };
    return table;
}

// The help's text column.
constexpr size_t kNameWidth = 26;
// Widths are compared with string sizes, that is in bytes; a character outside ASCII would count
// as several columns and break its line early.
constexpr size_t kLineWidth = 79;

// Exact, case-sensitive match. An empty name matches no row and gives null, which PrintUsageHint
// relies on to list every command.
const CommandUsage* Find(const std::string& name) {
    for (const CommandUsage& command : Commands())
        if (name == command.name)
            return &command;
    return nullptr;
}

// units joined by spaces into lines of at most kLineWidth columns (a longer unit stands alone);
// the first line begins with lead, the others with indent spaces.
std::string Wrap(const std::string& lead, const std::vector<std::string>& units, size_t indent) {
    std::string out = lead;
    // The lead counts towards the width of the first line, so it must not contain a line break
    // itself.
    size_t column = lead.size();
    bool first = true;
    for (const std::string& unit : units) {
        // The 1 is the joining space. At column 70 a unit of 8 ends at 79 and stays; one of 9
        // would reach 80 and moves to the next line. The first unit is never moved, since that
        // would leave the lead alone on its line.
        if (!first && column + 1 + unit.size() > kLineWidth) {
            out += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (!first) {
            out += " ";
            ++column;
        }
        out += unit;
        column += unit.size();
        first = false;
    }
    return out + "\n";
}

// text broken at its spaces.
std::string Wrap(const std::string& lead, const std::string& text, size_t indent) {
    // Each single space ends a word, so two spaces in a row would give an empty word and survive
    // as an extra space. Empty text gives no words, and the result is just the lead and a line
    // break.
    std::vector<std::string> words;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(' ', at);
        if (end == std::string::npos)
            end = text.size();
        words.push_back(text.substr(at, end - at));
        // Steps over the space; after the last word this lands beyond the end of the text, which
        // ends the loop.
        at = end + 1;
    }
    return Wrap(lead, words, indent);
}

// The command's name and its files and options, each bracket kept on one line.
std::string UsageLine(const CommandUsage& command, const char* lead) {
    // The program and command names are units like the parameters, so they wrap by the same rule.
    // The row for --fps adds nothing here because its usage text is empty: it already stands
    // inside the unit of --size.
    std::vector<std::string> units = {"korvan-graph", command.name};
    for (const ParameterUsage& parameter : command.parameters)
        if (*parameter.inUsage)
            units.push_back(parameter.inUsage);
    return Wrap(lead, units, 8);
}

std::string CommandHelp(const CommandUsage& command) {
    std::string text = UsageLine(command, "usage: ") + Wrap("  ", command.summary, 2);
    for (const ParameterUsage& parameter : command.parameters) {
        // The four spaces of indent are part of the name's width in the test below.
        const std::string name = std::string("    ") + parameter.name;
        // Keeps at least two spaces between name and text, and keeps the subtraction below from
        // wrapping around, as size_t has no negative values. "--settings FILE.xml" takes 23
        // columns with its indent, so it stays on the line with 3 spaces of padding; a name of 21
        // characters or more gets its own line.
        if (name.size() + 2 > kNameWidth) // on a line of its own
            text += name + "\n" + Wrap(std::string(kNameWidth, ' '), parameter.text, kNameWidth);
        else
            text +=
                Wrap(name + std::string(kNameWidth - name.size(), ' '), parameter.text, kNameWidth);
    }
    return text;
}

} // namespace

void PrintHelp(std::FILE* out) {
    std::fprintf(out, "korvan-graph: H.264 decoding and encoding with the Korvan module's "
                      "filters\n\nusage:\n");
    // A compact list of all usage lines comes first; the loop at the end repeats each one above
    // its descriptions.
    for (const CommandUsage& command : Commands())
        std::fputs(UsageLine(command, "  ").c_str(), out);
    std::fprintf(out, "\n");
    std::fputs(Wrap("",
                    "IN and OUT are files named on the command line: standard input and output "
                    "(-) are not offered. An input is opened once and read from its start; "
                    "--two-pass reads it twice, which a pipe cannot be.",
                    0)
                   .c_str(),
               out);
    for (const CommandUsage& command : Commands())
        std::fprintf(out, "\n%s", CommandHelp(command).c_str());
}

bool PrintCommandHelp(const std::string& name, std::FILE* out) {
    const CommandUsage* command = Find(name);
    // Tested before anything is written, so the caller can still report the unknown name without
    // half a help text on out.
    if (!command)
        return false;
    // The text is written as it is, not used as a format string, so a percent sign in the table
    // would print unchanged.
    std::fputs(CommandHelp(*command).c_str(), out);
    return true;
}

void PrintUsageHint(const std::string& name) {
    const CommandUsage* command = Find(name);
    // Taken for an empty name and for an unknown one alike, so the caller need not check the name
    // first.
    if (!command) {
        std::fprintf(stderr, "usage:\n");
        for (const CommandUsage& each : Commands())
            std::fputs(UsageLine(each, "  ").c_str(), stderr);
        std::fprintf(stderr, "korvan-graph help describes every command and option\n");
        return;
    }
    // Goes to stderr, like the list above, so that standard output carries no usage text when a
    // command line is wrong.
    std::fputs(UsageLine(*command, "usage: ").c_str(), stderr);
    std::fprintf(stderr, "korvan-graph %s --help describes every option\n", command->name);
}

bool IsHelpRequest(const std::string& argument) {
    // Only the exact spellings count: "--help=encode" or "-help" is not a request. One argument is
    // judged at a time, so the caller decides which positions may ask for help.
    return argument == "--help" || argument == "-h";
}

} // namespace korvan::host
