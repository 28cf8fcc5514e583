/*
 * Handles what the source states about interlacing and pixel aspect before encoding starts.
 * Interlacing leads to a warning at most; the aspect may change the caller's settings text, so
 * that step has to run before the text goes to an encoder.
 */
#include "commands/encode_source.h"

#include "commands/warnings.h"

namespace korvan::host {

void WarnAboutInterlacedSource(const std::string& input, const YuvVideoInfo& info) {
    const char* fields = nullptr;
    switch (info.interlacing) {
    case 't':
        fields = "interlaced, top field first";
        break;
    case 'b':
        fields = "interlaced, bottom field first";
        break;
    case 'm':
        fields = "of mixed interlacing";
        break;
    case 0:
    case 'p':
        return;
    default:
        fields = "of an interlacing the header does not tell";
        break;
    }
    PrintWarning(input + ": the pictures are " + fields +
                 "; they are encoded as progressive frames");
}

bool TakeSourceAspect(const std::string& input, const YuvVideoInfo& info,
                      const std::string& settingsName, const SettingsDocumentInfo& document,
                      std::string* settings, std::string* error) {
    // A source that states no usable aspect leaves the settings as they are, without a warning.
    if (info.sarNum <= 0 || info.sarDen <= 0)
        return true;
    if (!settingsName.empty() && document.usesSourceAspect) {
        // Written to a separate string, so *settings stays untouched when the rewrite fails.
        std::string changed;
        if (!RewriteSourceAspect(*settings, info.sarNum, info.sarDen, &changed, error)) {
            *error = settingsName + ": " + *error;
            return false;
        }
        *settings = changed;
        return true;
    }
    // Equal halves mean square pixels, which the stream states anyway; 16:15 would be warned
    // about.
    if (info.sarNum != info.sarDen)
        PrintWarning(input + ": the pixel aspect " + std::to_string(info.sarNum) + ":" +
                     std::to_string(info.sarDen) +
                     " is not kept: the stream states square pixels (settings whose "
                     "bIMSUseSourceAspectRatio is true keep the source's)");
    return true;
}

} // namespace korvan::host
