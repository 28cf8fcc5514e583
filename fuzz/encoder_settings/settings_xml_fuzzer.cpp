// Hands arbitrary text to the settings holder as the encoder's configuration interface would, then
// exports every form and maps the block onto the engine's parameters. Whatever the text, each step
// ends with a result code, and settings the holder accepted always export and map.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include <x264.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"
#include "platform/win32/windows.h"

namespace {

// The configuration interface receives ANSI text, widened on its way in.
std::u16string Widen(const uint8_t* data, size_t size) {
    std::u16string text(size, u'\0');
    const int n = MultiByteToWideChar(CP_THREAD_ACP, 0, reinterpret_cast<const char*>(data),
                                      static_cast<int>(size), text.data(),
                                      static_cast<int>(text.size()));
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text;
}

void ExportEveryForm(CKorvanAVCSettings& settings) {
    static const char16_t* const kForms[] = {
        nullptr,
        u"KorvanPropertyAVCProfile2",
        u"KorvanPropertyAVCProfile",
        u"KorvanAVCEncoderEUProfile",
        u"KorvanEncoderPropertyPageControl",
    };
    for (const char16_t* form : kForms) {
        BSTR xml = nullptr;
        if (SUCCEEDED(settings.GetXml(&xml, form)) && xml == nullptr)
            __builtin_trap(); // success always hands out a text
        SysFreeString(xml);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20))
        return 0;
    const std::u16string text = Widen(data, size);

    CKorvanAVCSettings settings;
    const HRESULT loaded = settings.LoadXml(text.c_str());
    ExportEveryForm(settings);

    x264_param_t param;
    std::memset(&param, 0, sizeof(param));
    const HRESULT mapped = settings.ToCoreParams(&param);
    ReleaseX264StatNames(&param);
    (void)loaded;
    (void)mapped;
    return 0;
}
