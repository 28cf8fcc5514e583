/*
 * Checks a settings document before it is used and prints what would surprise its author. One
 * check works on the text alone; the other loads the text into an encoder of its own and compares
 * what that encoder exports. Neither reports a failure to its caller.
 */
#include "commands/settings_warnings.h"

#include "commands/warnings.h"
#include "encode/encoder_instance.h"
#include "encode/settings_readback.h"

namespace korvan::host {
namespace {

// Fields named in one line before the rest are counted.
constexpr size_t kNamedFields = 8;

} // namespace

void WarnAboutMasterProfileEdits(const std::string& name, const std::string& text) {
    const std::vector<std::string> edits = MasterProfileEdits(text);
    if (edits.empty())
        return;
    std::string fields;
    // With 10 edits the line names the first 8 and ends in "and 2 more".
    for (size_t i = 0; i < edits.size() && i < kNamedFields; ++i)
        fields += (i ? ", " : "") + edits[i];
    if (edits.size() > kNamedFields)
        fields += " and " + std::to_string(edits.size() - kNamedFields) + " more";
    PrintWarning(name + ": masterProfile is edited (" + fields +
                 "), but the encoder reads only the chosen profile of vProfiles: edit the cells "
                 "there");
}

void WarnAboutSettingsNotTaken(const std::string& name, const std::string& text) {
    ComRef<IBaseFilter> encoder;
    std::string kept;
    // Each step needs the one before it, so the first failure ends the check silently. The encoder
    // is released on return.
    if (FAILED(CreateKorvanEncoder(&encoder)) || FAILED(SetEncoderSettings(encoder.Get(), text)) ||
        FAILED(GetEncoderSettings(encoder.Get(), "KorvanAVCEncoderEUProfile", &kept)))
        return;
    for (const SettingNotTaken& s : SettingsNotTaken(text, kept))
        PrintWarning(name + ": " + s.field + " " + s.asked + " is not taken; the encoder keeps " +
                     s.kept);
}

} // namespace korvan::host
