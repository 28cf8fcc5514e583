// Settings documents for the host's tests: the settings model's own exports, and documents with
// attributes changed as a user edits them: in the text, so that values a cell's type cannot hold
// ("lots" for a number) can be written too.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <tinyxml.h>

#include "encoder_settings/avc_settings.h"
#include "platform/win32/code_pages.h"

namespace host_test {

// The element name of the start defaults' one end-user profile in their vProfiles list.
inline const char kStartProfile[] = "v0000KorvanAVCEncoderEUProfile";

// The settings model's export of a class form, one line.
inline std::string ExportedSettings(const char16_t* form) {
    CKorvanAVCSettings settings;
    BSTR xml = nullptr;
    EXPECT_EQ(settings.GetXml(&xml, form), S_OK);
    const std::string text = KorvanToNarrow(CP_UTF8, xml, SysStringLen(xml));
    SysFreeString(xml);
    return text;
}

inline std::string StartDefaults() {
    return ExportedSettings(u"KorvanEncoderPropertyPageControlStartDefaults");
}

// text with attribute of the element at path (below the root; the first of each name) set to
// value.
inline std::string WithAttribute(const std::string& text, const std::vector<std::string>& path,
                                 const char* attribute, const std::string& value) {
    TiXmlDocument xml;
    xml.Parse(text.c_str());
    TiXmlElement* element = xml.RootElement();
    for (const std::string& name : path)
        element = element ? element->FirstChildElement(name.c_str()) : nullptr;
    EXPECT_NE(element, nullptr) << path.back();
    if (element)
        element->SetAttribute(attribute, value.c_str());
    TiXmlPrinter printer;
    xml.Accept(&printer);
    return printer.Str();
}

// The start defaults with the values of cells of their end-user profile changed.
inline std::string
StartDefaultsWithCells(const std::vector<std::pair<std::string, std::string>>& cells) {
    std::string text = StartDefaults();
    for (const auto& [cell, value] : cells)
        text = WithAttribute(text, {"vProfiles", kStartProfile, cell}, "value", value);
    return text;
}

} // namespace host_test
