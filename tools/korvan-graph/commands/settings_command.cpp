// korvan-graph settings [CLASS]: the settings document of a fresh "Korvan Encoder" in one of its
// five class forms, one element a line. Without a class, the start defaults: the page-control
// document that korvan-graph encode --settings takes, for a user to edit.
#include <cstdio>
#include <cstring>

#include "commands/command_usage.h"
#include "commands/host_commands.h"
#include "encode/encoder_instance.h"
#include "encode/settings_document.h"
#include "graph/hresult_names.h"
#include "platform/graph/com_activation.h"

namespace korvan::host {
namespace {

constexpr char kStartDefaults[] = "KorvanEncoderPropertyPageControlStartDefaults";
constexpr char kPageControl[] = "KorvanEncoderPropertyPageControl";

// The five forms; a hint follows the document of those whose text does not serve as settings.
const struct {
    // Both what the user types and what GetEncoderSettings is asked for.
    const char* name;
    // Completes a sentence that begins with the name; null when there is nothing to add.
    const char* hint;
} kForms[] = {
    {"KorvanPropertyAVCProfile2", "is an export form the encoder does not load back"},
    {"KorvanPropertyAVCProfile",
     "is exported in its fresh state (every setting empty), not as the encoder's settings"},
    {"KorvanAVCEncoderEUProfile", "is an export form the encoder does not load back"},
    {kPageControl, nullptr},
    {kStartDefaults, nullptr},
};

// Ties COM's lifetime to a scope. It must be declared before any ComRef in that scope: destructors
// run in reverse order, so the encoder is released before CoUninitialize.
class CComScope {
public:
    CComScope() { CoInitialize(nullptr); }
    ~CComScope() { CoUninitialize(); }
};

} // namespace

// Settles the form from the arguments first, so a wrong name is refused before a module or an
// encoder is touched. Only the document goes to stdout; errors and the hint go to stderr, so the
// output can be redirected to a file and used as it is.
int RunSettingsCommand(const Arguments& args) {
    const char* form = kStartDefaults;
    const char* hint = nullptr;
    if (args.size() > 1 || (args.size() == 1 && args[0].rfind("--", 0) == 0)) {
        PrintError(args.size() > 1 ? "settings takes at most one class name"
                                   : "unknown option " + args[0]);
        PrintUsageHint("settings");
        return 2;
    }
    if (args.size() == 1) {
        // Cleared so that it is still null after the loop when no row matches. On a match it
        // points at the table's own literal, which outlives the call.
        form = nullptr;
        for (const auto& row : kForms)
            if (args[0] == row.name) {
                form = row.name;
                hint = row.hint;
            }
        // The refusal lists the accepted names in table order, so a new row in kForms appears here
        // without further change.
        if (!form) {
            std::string names;
            for (const auto& row : kForms)
                names += std::string(names.empty() ? "" : ", ") + row.name;
            PrintError("unknown settings class \"" + args[0] + "\" (" + names + ")");
            return 2;
        }
    }
    std::string error;
    if (!PrepareModule(&error)) {
        PrintError(error);
        return 1;
    }
    CComScope com;
    ComRef<IBaseFilter> encoder;
    HRESULT hr = CreateKorvanEncoder(&encoder);
    if (FAILED(hr)) {
        PrintError("cannot create Korvan Encoder (" + HResultText(hr) + ")");
        return 1;
    }
    std::string text;
    hr = GetEncoderSettings(encoder.Get(), form, &text);
    if (FAILED(hr)) {
        // E_POINTER for the page-control form has an answer the user can act on, so it gets its
        // own message; other failures show the result code.
        if (hr == E_POINTER && std::strcmp(form, kPageControl) == 0)
            PrintError(std::string("a fresh encoder holds no ") + kPageControl +
                       " document until one is loaded: ask for " + kStartDefaults);
        else
            PrintError(std::string("the encoder cannot export ") + form + " (" + HResultText(hr) +
                       ")");
        return 1;
    }
    const std::string indented = IndentedDocument(text);
    // Adds a newline when the document is empty or does not end in one, so the shell prompt or the
    // hint starts on its own line.
    std::printf("%s%s", indented.c_str(), indented.empty() || indented.back() != '\n' ? "\n" : "");
    // The document was printed as asked, so the hint leaves the exit code at 0.
    if (hint)
        std::fprintf(stderr,
                     "korvan-graph: %s %s; for a document to edit and pass to --settings, run "
                     "korvan-graph settings\n",
                     form, hint);
    return 0;
}

} // namespace korvan::host
