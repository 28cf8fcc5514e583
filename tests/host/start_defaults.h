// Settings documents for the encode tests: the settings model's start defaults (the document
// `encode --settings` loads) with changes to its end-user profile.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/settings_registration.h"
#include "platform/win32/code_pages.h"
#include "props/dom_xml.h"

namespace host_test {

// The start-defaults document of the settings model with one change to its end-user profile.
template <class Change> inline std::string StartDefaultsWith(Change change) {
    CKorvanAVCSettings settings;
    BSTR xml = nullptr;
    EXPECT_EQ(settings.GetXml(&xml, u"KorvanEncoderPropertyPageControlStartDefaults"), S_OK);
    const std::string text = KorvanToNarrow(CP_UTF8, xml, SysStringLen(xml));
    SysFreeString(xml);
    KorvanRegisterSettingsClasses();
    CPSDOM* loaded = nullptr;
    CPSDOMXML2T reader;
    EXPECT_EQ(reader.LoadFromString(&loaded, text, "KorvanEncoderPropertyPageControl"), S_OK);
    std::unique_ptr<CPSDOM> object(loaded);
    auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get());
    auto* profile =
        document ? dynamic_cast<KorvanAVCEncoderEUProfile*>(document->vProfiles.GetAt(0)) : nullptr;
    EXPECT_NE(profile, nullptr);
    if (profile)
        change(*profile);
    std::string changed;
    CPSDOMXML2T writer;
    EXPECT_EQ(writer.SaveToString(changed, object.get()), S_OK);
    return changed;
}

} // namespace host_test
