// "Korvan Encoder" as the host program uses it: created through COM activation of the
// registered module, its settings given and read as XML text through IKorvanCodecConfig.
#pragma once

#include <string>

#include "graph/com_ref.h"
#include "graph/module_registration.h" // PrepareModule
#include "platform/dshow/dshow.h"

namespace korvan::host {

// A new encoder filter (CoCreateInstance of CLSID_KorvanEncoder). Its result on failure.
HRESULT CreateKorvanEncoder(ComRef<IBaseFilter>* encoder);

// IKorvanCodecConfig::SetSettingsXml with text (converted as the interface expects: from the
// calling thread's ANSI code page). E_NOINTERFACE when the filter has no such interface.
HRESULT SetEncoderSettings(IBaseFilter* encoder, const std::string& text);
// IKorvanCodecConfig::GetSettingsXml of the class form className into *text.
HRESULT GetEncoderSettings(IBaseFilter* encoder, const std::string& className, std::string* text);

} // namespace korvan::host
