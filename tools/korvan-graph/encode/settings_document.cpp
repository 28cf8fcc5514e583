/*
 * Checks settings text as XML, builds the settings object its root names, and inspects or changes
 * that object. LoadDocument is the gate for all of this: inspection and both rewrites pass through
 * it, then pick the form by dynamic_cast. The rewrites change cells of the object in memory and
 * serialize it again through SaveDocument, leaving the input text alone. IndentedDocument stays
 * outside that path and works on the bare XML.
 */
#include "encode/settings_document.h"

#include <memory>

#include <tinyxml.h>

#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "encoder_settings/settings_registration.h"
#include "props/dom_xml.h"
#include "props/xml_nesting.h"

namespace korvan::host {
namespace {

// Ties each accepted root element name to its kind. LoadDocument compares the names exactly, case
// included, and refuses a root without a row here.
const struct {
    SettingsDocumentKind kind;
    const char* root;
} kKinds[] = {
    {SettingsDocumentKind::FlatProfile, KorvanPropertyAVCProfile::kTypeName},
    {SettingsDocumentKind::PageControl, KorvanEncoderPropertyPageControl::kTypeName},
    {SettingsDocumentKind::StructuredProfile, KorvanPropertyAVCProfile2::kTypeName},
    {SettingsDocumentKind::EndUserProfile, KorvanAVCEncoderEUProfile::kTypeName},
};

KorvanAVCEncoderEUProfile* ChosenProfile(KorvanEncoderPropertyPageControl& document) {
    DWORD index = 0;
    return ChosenEndUserProfile(document, &index);
}

// The document written again in the one-line form.
bool SaveDocument(CPSDOM* object, std::string* out, std::string* error) {
    // An empty result counts as a failure even when the writer reports success, so true means *out
    // holds text.
    CPSDOMXML2T writer;
    if (FAILED(writer.SaveToString(*out, object)) || out->empty()) {
        *error = "the changed document cannot be written";
        return false;
    }
    return true;
}

// The text checked as XML and its root's kind, then read as that object.
bool LoadDocument(const std::string& text, std::unique_ptr<CPSDOM>* object,
                  SettingsDocumentKind* kind, std::string* rootName, std::string* error) {
    // Blank text gets its own message here, before the parser could report it as a syntax error.
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
        *error = "the document is empty";
        return false;
    }
    // Runs on the raw text because it has to come before Parse: TinyXML descends recursively into
    // child elements, so depth costs stack.
    if (!PSXmlNestingWithin(text, kPSMaxDocumentDepth)) {
        *error = "its elements nest deeper than " + std::to_string(kPSMaxDocumentDepth) + " levels";
        return false;
    }
    TiXmlDocument xml;
    xml.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (xml.Error()) {
        *error = "not well-formed XML (line " + std::to_string(xml.ErrorRow()) + ", column " +
                 std::to_string(xml.ErrorCol()) + ": " + xml.ErrorDesc() + ")";
        return false;
    }
    const TiXmlElement* root = xml.RootElement();
    if (!root) {
        *error = "the document holds no element";
        return false;
    }
    *rootName = root->ValueStr();
    // *rootName is already set by now and stays set when the root is refused, while *kind is
    // written only on a match.
    bool known = false;
    for (const auto& row : kKinds)
        if (*rootName == row.root) {
            *kind = row.kind;
            known = true;
        }
    if (!known) {
        *error = "its root element <" + *rootName + "> is no encoder settings document";
        return false;
    }
    // Called on every load, ahead of the reader, so it has to tolerate repeated calls.
    KorvanRegisterSettingsClasses();
    CPSDOM* loaded = nullptr;
    CPSDOMXML2T reader;
    reader.LoadFromString(&loaded, text, rootName->c_str());
    // Ownership passes to the caller's pointer before the check. The pointer, not a result code,
    // decides whether the read succeeded.
    object->reset(loaded);
    if (!loaded) {
        *error = "it cannot be read as a " + *rootName + " document";
        return false;
    }
    return true;
}

} // namespace

KorvanAVCEncoderEUProfile* ChosenEndUserProfile(KorvanEncoderPropertyPageControl& document,
                                                DWORD* index) {
    // A negative choice means none was made and selects the first profile: -1 gives index 0, while
    // 2 stays 2. *index is set even when the result is null, which happens both for a missing
    // entry and for one of another class.
    const LONG choice = document.vProfiles.GetChoice();
    *index = choice < 0 ? 0 : static_cast<DWORD>(choice);
    return dynamic_cast<KorvanAVCEncoderEUProfile*>(document.vProfiles.GetAt(*index));
}

bool LoadSettingsObject(const std::string& text, std::unique_ptr<CPSDOM>* object,
                        std::string* error) {
    // Kind and root name are dropped, so export forms load here as well. SettingsNotTaken relies
    // on that to read the encoder's exported end-user profile.
    SettingsDocumentKind kind;
    std::string rootName;
    return LoadDocument(text, object, &kind, &rootName, error);
}

const char kLoadableSettingsForms[] =
    "KorvanPropertyAVCProfile or KorvanEncoderPropertyPageControl";

// Has to agree with kLoadableSettingsForms, which names the same two forms in messages.
bool IsLoadableSettings(SettingsDocumentKind kind) {
    return kind == SettingsDocumentKind::FlatProfile || kind == SettingsDocumentKind::PageControl;
}

bool InspectSettingsDocument(const std::string& text, SettingsDocumentInfo* info,
                             std::string* error) {
    std::unique_ptr<CPSDOM> object;
    // Results gather in a local and reach *info only at the end, so a failed inspection leaves the
    // caller's struct as it was.
    SettingsDocumentInfo found;
    if (!LoadDocument(text, &object, &found.kind, &found.rootName, error))
        return false;
    // The two export forms match neither branch: they succeed with kind and root name filled in
    // and the other fields at their defaults (mode 0, empty path, no source aspect).
    if (auto* flat = dynamic_cast<KorvanPropertyAVCProfile*>(object.get())) {
        found.rateControlMode = flat->eRateControlMode.lValue;
        found.statisticsPath = flat->wsIntermeiateFile.value;
    } else if (auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get())) {
        const KorvanAVCEncoderEUProfile* chosen = ChosenProfile(*document);
        if (!chosen) {
            *error = document->vProfiles.GetCount() == 0
                         ? "its profile list (vProfiles) is empty"
                         : "its chosen profile is no KorvanAVCEncoderEUProfile";
            return false;
        }
        found.rateControlMode = chosen->eRCRateControlMode.value;
        found.statisticsPath = chosen->wsRCIntermeiateFile.value;
        found.usesSourceAspect = chosen->bIMSUseSourceAspectRatio.value;
    }
    *info = found;
    return true;
}

// Nothing is written to *out until the cells have been changed, so a document of the wrong form
// leaves it untouched. The mode is stored as given, without a range check here.
bool RewritePassSettings(const std::string& text, LONG rateControlMode,
                         const std::u16string& statisticsPath, std::string* out,
                         std::string* error) {
    std::unique_ptr<CPSDOM> object;
    SettingsDocumentKind kind;
    std::string rootName;
    if (!LoadDocument(text, &object, &kind, &rootName, error))
        return false;
    if (auto* flat = dynamic_cast<KorvanPropertyAVCProfile*>(object.get())) {
        flat->eRateControlMode.lValue = rateControlMode;
        flat->wsIntermeiateFile.value = statisticsPath;
    } else if (auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get())) {
        KorvanAVCEncoderEUProfile* chosen = ChosenProfile(*document);
        if (!chosen) {
            *error = "it has no end-user profile to encode with";
            return false;
        }
        // Each value is set together with its flag, which marks the cell as written; a flat
        // profile's members are given only the value.
        chosen->eRCRateControlMode.value = rateControlMode;
        chosen->eRCRateControlMode.flag = 1;
        chosen->wsRCIntermeiateFile.value = statisticsPath;
        chosen->wsRCIntermeiateFile.flag = 1;
    } else {
        *error = rootName + " is an export form the encoder does not load";
        return false;
    }
    return SaveDocument(object.get(), out, error);
}

bool RewriteSourceAspect(const std::string& text, LONG sarNum, LONG sarDen, std::string* out,
                         std::string* error) {
    std::unique_ptr<CPSDOM> object;
    if (!LoadSettingsObject(text, &object, error))
        return false;
    auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get());
    // A document of another form and a page-control document without a usable profile both end up
    // as null here, and so share one error message.
    KorvanAVCEncoderEUProfile* chosen = document ? ChosenProfile(*document) : nullptr;
    if (!chosen) {
        *error = "it has no end-user profile to encode with";
        return false;
    }
    // The pair is stored as given, not reduced: 16 and 11 become width 16 and height 11.
    // bIMSUseSourceAspectRatio is left as the document has it.
    chosen->iIMSPARWidth.value = sarNum;
    chosen->iIMSPARWidth.flag = 1;
    chosen->iIMSPARHeight.value = sarDen;
    chosen->iIMSPARHeight.flag = 1;
    return SaveDocument(object.get(), out, error);
}

// No settings object is built, so any well-formed XML is indented whatever its root. TinyXML
// reports empty text as an error, so that comes back unchanged too.
std::string IndentedDocument(const std::string& text) {
    TiXmlDocument xml;
    xml.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    if (xml.Error())
        return text;
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    printer.SetLineBreak("\n");
    xml.Accept(&printer);
    return printer.Str();
}

} // namespace korvan::host
