// Encoder settings documents on the host's side, read and changed with the settings model's own
// property framework: what kind a document is (and why it cannot be used), and the documents of
// the two passes of a two-pass encode made from one.
#pragma once

#include <memory>
#include <string>

#include "platform/win32/windows.h"

class CPSDOM;
class KorvanAVCEncoderEUProfile;
class KorvanEncoderPropertyPageControl;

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
    // The chosen end-user profile asks for the source's pixel aspect (bIMSUseSourceAspectRatio);
    // a flat profile never does.
    bool usesSourceAspect = false;
};

// The names of the two loadable roots, for messages.
extern const char kLoadableSettingsForms[];

// Reads text as a settings document. false with *error (the cause, one line) when it is empty,
// is no well-formed XML, nests too deep, holds no element, its root names no settings document,
// or a page-control document has no end-user profile to encode with. Export forms are read and
// reported as such (true).
bool InspectSettingsDocument(const std::string& text, SettingsDocumentInfo* info,
                             std::string* error);

// text read into the object its root names, as the encoder reads it. false with *error as for
// InspectSettingsDocument.
bool LoadSettingsObject(const std::string& text, std::unique_ptr<CPSDOM>* object,
                        std::string* error);

// The end-user profile the encoder takes from a page-control document: the chosen one, the first
// when none is chosen; its position in *index. NULL when the list has none there.
KorvanAVCEncoderEUProfile* ChosenEndUserProfile(KorvanEncoderPropertyPageControl& document,
                                                DWORD* index);

// Whether the encoder loads documents of the kind.
bool IsLoadableSettings(SettingsDocumentKind kind);

// text (a loadable document) with the rate-control mode and the statistics file path that
// the encoder reads replaced: a flat profile's eRateControlMode and wsIntermeiateFile, a
// page-control document's chosen end-user profile's eRCRateControlMode and wsRCIntermeiateFile
// (written, flag 1). Everything else is kept. false with *error when text cannot be read as such.
bool RewritePassSettings(const std::string& text, LONG rateControlMode,
                         const std::u16string& statisticsPath, std::string* out,
                         std::string* error);

// text (a page-control document) with the pixel aspect sarNum:sarDen in its chosen profile's
// iIMSPARWidth and iIMSPARHeight (written, flag 1), the form in which the settings model takes
// the source's aspect. false with *error when text is no page-control document with a profile.
bool RewriteSourceAspect(const std::string& text, LONG sarNum, LONG sarDen, std::string* out,
                         std::string* error);

// The document with one element a line, each indented by two blanks a level, for a person to
// read and edit; the settings model reads it back as it reads the one-line form. text unchanged
// when it is no well-formed XML.
std::string IndentedDocument(const std::string& text);

} // namespace korvan::host
