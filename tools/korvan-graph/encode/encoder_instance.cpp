/*
 * Creates the encoder filter through COM and carries its settings as XML text over
 * IKorvanCodecConfig, converting between narrow strings and UTF-16 on the way. The interface is
 * queried again in both settings calls, so callers hold only the filter itself.
 */
#include "encode/encoder_instance.h"

#include <cstdio>

#include "encoder/encoder_interfaces.h"
#include "platform/graph/com_activation.h"
#include "platform/win32/bstr.h"
#include "platform/win32/code_pages.h"

namespace korvan::host {

HRESULT CreateKorvanEncoder(ComRef<IBaseFilter>* encoder) {
    return CoCreateInstance(CLSID_KorvanEncoder, nullptr, CLSCTX_INPROC_SERVER, IID_IBaseFilter,
                            encoder->OutVoid());
}

HRESULT SetEncoderSettings(IBaseFilter* encoder, const std::string& text) {
    ComRef<IKorvanCodecConfig> config;
    HRESULT hr = encoder->QueryInterface(IID_IKorvanCodecConfig, config.OutVoid());
    if (FAILED(hr))
        return hr;
    const std::u16string wide = KorvanToWide(CP_THREAD_ACP, text);
    return config->SetSettingsXml(wide.c_str());
}

HRESULT GetEncoderSettings(IBaseFilter* encoder, const std::string& className, std::string* text) {
    ComRef<IKorvanCodecConfig> config;
    HRESULT hr = encoder->QueryInterface(IID_IKorvanCodecConfig, config.OutVoid());
    if (FAILED(hr))
        return hr;
    const std::u16string name = KorvanToWide(CP_THREAD_ACP, className);
    // Starts null so that the single SysFreeString below is right on every path: it ignores a null
    // string.
    BSTR xml = nullptr;
    hr = config->GetSettingsXml(&xml, name.c_str());
    // Success without a string becomes E_POINTER, so a success code means *text was written; on
    // failure *text keeps its old content.
    if (SUCCEEDED(hr) && xml)
        *text = KorvanToNarrow(CP_THREAD_ACP, xml, SysStringLen(xml));
    else if (SUCCEEDED(hr))
        hr = E_POINTER;
    SysFreeString(xml);
    return hr;
}

} // namespace korvan::host
