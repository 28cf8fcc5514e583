// Encoder settings documents on the host's side, read and changed with the settings model's own
// property framework: what kind a document is (and why it cannot be used), and the documents of
// the two passes of a two-pass encode made from one.
#pragma once

#include <string>

#include "platform/win32/windows.h"

namespace korvan::host {

enum class SettingsDocumentKind {
    FlatProfile,       // KorvanPropertyAVCProfile: loadable
    PageControl,       // KorvanEncoderPropertyPageControl: loadable
    StructuredProfile, // KorvanPropertyAVCProfile2: an export form only
    EndUserProfile,    // KorvanAVCEncoderEUProfile: an export form only
};

struct SettingsDocumentInfo {
    SettingsDocumentKind kind = SettingsDocumentKind::FlatProfile;
    std::string rootName;
    // Of a loadable document (a page-control document's chosen end-user profile).
    LONG rateControlMode = 0;
    std::u16string statisticsPath;
};

// The names of the two loadable roots, for messages.
extern const char kLoadableSettingsForms[];

// Reads text as a settings document. false with *error (the cause, one line) when it is empty,
// is no well-formed XML, nests too deep, holds no element, its root names no settings document,
// or a page-control document has no end-user profile to encode with. Export forms are read and
// reported as such (true).
bool InspectSettingsDocument(const std::string& text, SettingsDocumentInfo* info,
                             std::string* error);

// Whether the encoder loads documents of the kind.
bool IsLoadableSettings(SettingsDocumentKind kind);

// text (a loadable document) with the rate-control mode and the statistics file path that
// the encoder reads replaced: a flat profile's eRateControlMode and wsIntermeiateFile, a
// page-control document's chosen end-user profile's eRCRateControlMode and wsRCIntermeiateFile
// (written, flag 1). Everything else is kept. false with *error when text cannot be read as such.
bool RewritePassSettings(const std::string& text, LONG rateControlMode,
                         const std::u16string& statisticsPath, std::string* out,
                         std::string* error);

} // namespace korvan::host
