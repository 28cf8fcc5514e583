#include "encode/settings_readback.h"

#include <cmath>
#include <memory>
#include <optional>
#include <set>
#include <type_traits>

#include <tinyxml.h>

#include "encode/settings_document.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "platform/win32/code_pages.h"
#include "props/dom_xml.h"
#include "props/text_value.h"

namespace korvan::host {
namespace {

// Cells the conversion into the settings block never reads (the names and the icon, the custom
// matrix the block has no room for): nothing to take.
const std::set<std::string> kCellsNotRead = {"sName", "sDescription", "sIcon",
                                             "iRCCustomMatrixSize", "sCustomMatrix"};

std::string Text(LONG v) {
    return std::to_string(v);
}
std::string Text(bool v) {
    return v ? "true" : "false";
}
std::string Text(double v) {
    return PSFormatDouble(v);
}
std::string Text(const std::string& v) {
    return "\"" + v + "\"";
}
std::string Text(const std::u16string& v) {
    return "\"" + KorvanToNarrow(CP_UTF8, v) + "\"";
}
std::string Text(const GUID& v) {
    CPSTextValue text;
    text.FromGuid(v);
    return text.GetText();
}

bool Same(const GUID& a, const GUID& b) {
    return IsEqualGUID(a, b);
}
// A fraction of the flat profile against its whole-number end-user cell.
bool Same(double asked, LONG kept) {
    return std::isfinite(asked) && std::trunc(asked) == static_cast<double>(kept);
}
bool Same(const std::optional<INT>& asked, LONG kept) {
    return asked && *asked == kept;
}
template <class A, class K> bool Same(const A& asked, const K& kept) {
    return asked == kept;
}

// The text of attribute of the element at path below root, "(none)" when it has none.
std::string DocumentText(const TiXmlElement* root, std::initializer_list<std::string> path,
                         const char* attribute) {
    const TiXmlElement* element = root;
    for (const std::string& name : path)
        element = element ? element->FirstChildElement(name.c_str()) : nullptr;
    const char* value = element ? element->Attribute(attribute) : nullptr;
    return value ? "\"" + std::string(value) + "\"" : "(none)";
}

// The cells of the chosen end-user profile against the cells read back.
void CompareEndUserProfile(const KorvanAVCEncoderEUProfile& given,
                           const KorvanAVCEncoderEUProfile& kept, const TiXmlElement* root,
                           const std::string& itemName, std::vector<SettingNotTaken>* out) {
    auto check = [&](const char* key, const auto& asked, const auto& held) {
        if (kCellsNotRead.count(key) || Same(asked, held))
            return;
        out->push_back(
            {key, DocumentText(root, {"vProfiles", itemName, key}, "value"), Text(held)});
    };
#define KORVAN_EU_CELL(key, T) check(#key, given.key.value, kept.key.value);
#include "encoder_settings/profile_end_user.def"
}

// A value the flat profile offers, with the key and attribute that hold it in a document.
template <class T> struct Offered {
    const char* key;
    const char* attribute;
    T value;
};
template <class T> Offered<T> Offer(const char* key, const char* attribute, const T& value) {
    return {key, attribute, value};
}
struct Constant {}; // a value the conversion sets whatever the document says

std::optional<INT> Cut(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return std::nullopt;
    return static_cast<INT>(v);
}

// The settings of a flat profile against the end-user cells read back, along the conversion's
// own steps.
void CompareFlatProfile(const KorvanPropertyAVCProfile& flat, const KorvanAVCEncoderEUProfile& kept,
                        const TiXmlElement* root, std::vector<SettingNotTaken>* out) {
    auto check = [&](const auto& offered, const auto& held) {
        if constexpr (!std::is_same_v<std::decay_t<decltype(offered)>, Constant>) {
            if (!Same(offered.value, held))
                out->push_back({offered.key, DocumentText(root, {offered.key}, offered.attribute),
                                Text(held)});
        }
    };
#define KORVAN_FLAT_VALUE(key) Offer(#key, "value", flat.key.value)
#define KORVAN_FLAT_ENTRY(key) Offer(#key, "lValue", flat.key.lValue)
#define KORVAN_FLAT_NOT(key) Offer(#key, "value", !flat.key.value)
#define KORVAN_FLAT_CUT(key) Offer(#key, "value", Cut(flat.key.value))
#define KORVAN_FLAT_CONST(v) Constant()
#define KORVAN_EU_VALUE(key) kept.key.value
#define KORVAN_STEP(member, flatSource, euSource) check(flatSource, euSource);
#include "encoder_settings/profile_conversion_steps.def"
#undef KORVAN_FLAT_VALUE
#undef KORVAN_FLAT_ENTRY
#undef KORVAN_FLAT_NOT
#undef KORVAN_FLAT_CUT
#undef KORVAN_FLAT_CONST
#undef KORVAN_EU_VALUE
}

// The one-line text of object parsed again, for comparing attribute by attribute.
bool Reparse(CPSDOM* object, TiXmlDocument* xml) {
    std::string text;
    CPSDOMXML2T writer;
    if (FAILED(writer.SaveToString(text, object)))
        return false;
    xml->Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    return !xml->Error() && xml->RootElement();
}

// Walks the elements the document writes (the first of each name, as the reader does), comparing
// each attribute it writes, as the settings model read it, with a fresh document's.
void CompareElements(const TiXmlElement* written, const TiXmlElement* read,
                     const TiXmlElement* fresh, const std::string& path,
                     std::vector<std::string>* out) {
    for (const TiXmlAttribute* a = written->FirstAttribute(); a; a = a->Next()) {
        const char* readValue = read->Attribute(a->Name());
        const char* freshValue = fresh->Attribute(a->Name());
        if (!readValue || !freshValue || std::string(readValue) == freshValue)
            continue; // not a field of the member, or unchanged
        const std::string name = a->Name();
        std::string field = path;
        if (name != "value" && name != "lValue")
            field += (field.empty() ? "" : ".") + name;
        if (field.empty())
            field = name;
        out->push_back(field);
    }
    std::set<std::string> seen;
    for (const TiXmlElement* child = written->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Value();
        if (!seen.insert(name).second)
            continue;
        const TiXmlElement* readChild = read->FirstChildElement(name.c_str());
        const TiXmlElement* freshChild = fresh->FirstChildElement(name.c_str());
        if (readChild && freshChild)
            CompareElements(child, readChild, freshChild, path.empty() ? name : path + "." + name,
                            out);
    }
}

} // namespace

std::vector<SettingNotTaken> SettingsNotTaken(const std::string& given, const std::string& kept) {
    std::vector<SettingNotTaken> result;
    std::unique_ptr<CPSDOM> givenObject, keptObject;
    std::string error;
    if (!LoadSettingsObject(given, &givenObject, &error) ||
        !LoadSettingsObject(kept, &keptObject, &error))
        return result;
    const auto* held = dynamic_cast<KorvanAVCEncoderEUProfile*>(keptObject.get());
    TiXmlDocument xml;
    xml.Parse(given.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const TiXmlElement* root = xml.RootElement();
    if (!held || !root)
        return result;
    if (auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(givenObject.get())) {
        DWORD index = 0;
        if (const KorvanAVCEncoderEUProfile* chosen = ChosenEndUserProfile(*document, &index))
            CompareEndUserProfile(*chosen, *held, root, document->vProfiles.GetItemName(index),
                                  &result);
    } else if (auto* flat = dynamic_cast<KorvanPropertyAVCProfile*>(givenObject.get())) {
        CompareFlatProfile(*flat, *held, root, &result);
    }
    return result;
}

std::vector<std::string> MasterProfileEdits(const std::string& text) {
    std::vector<std::string> edits;
    TiXmlDocument xml;
    xml.Parse(text.c_str(), nullptr, TIXML_ENCODING_UNKNOWN);
    const TiXmlElement* root = xml.RootElement();
    const TiXmlElement* written = root && root->ValueStr() == "KorvanEncoderPropertyPageControl"
                                      ? root->FirstChildElement("masterProfile")
                                      : nullptr;
    std::unique_ptr<CPSDOM> object;
    std::string error;
    if (!written || !LoadSettingsObject(text, &object, &error))
        return edits;
    auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get());
    KorvanEncoderPropertyPageControl fresh;
    TiXmlDocument read, start;
    if (!document || !Reparse(&document->masterProfile, &read) ||
        !Reparse(&fresh.masterProfile, &start))
        return edits;
    CompareElements(written, read.RootElement(), start.RootElement(), "", &edits);
    return edits;
}

} // namespace korvan::host
