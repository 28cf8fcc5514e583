/*
 * Builds the identifying SEI message from the engine's parameters. WriteVersionSei runs the chain:
 * option text from the engine, its 64-symbol form, the wrapped text, then the message bytes. The
 * output vector is touched only in the last step, so an earlier failure leaves it as it was.
 */
#include "encoder/version_sei.h"

#include "encoder/pass_stats_file.h"
#include "encoder/x264_exports.h"
#include "filterbase/module_identity.h"

namespace {

constexpr char kTextLead[] = "Korvan Encoder ";
constexpr char kOptionsLead[] = " - H.264/AVC - options (64-symbol text): ";

} // namespace

HRESULT FormatVersionSeiText(const std::string& encodedOptions, std::string* text) {
    using korvan::identity::kVersion;
    std::string t = kTextLead;
    for (int i = 0; i < 4; ++i) {
        if (i)
            t += '.';
        t += std::to_string(kVersion[i]);
    }
    t += kOptionsLead;
    // Tested before the options are added: a total of 1199 characters still fits, 1200 does not.
    if (t.size() + encodedOptions.size() > kVersionSeiMaxText) {
        text->clear();
        return S_FALSE;
    }
    t += encodedOptions;
    *text = std::move(t);
    return S_OK;
}

void AppendUserDataSei(const std::string& text, std::vector<BYTE>* rbsp) {
    const size_t size = sizeof(VersionSeiUuid) + text.size() + 1;
    rbsp->push_back(kSeiUserDataUnregistered);
    size_t rest = size;
    // A size of 300 becomes 0xFF, 45. A size of exactly 255 becomes 0xFF, 0: the closing byte
    // below 255 is always written, because it ends the run.
    for (; rest >= 255; rest -= 255)
        rbsp->push_back(0xFF);
    rbsp->push_back(static_cast<BYTE>(rest));
    rbsp->insert(rbsp->end(), VersionSeiUuid, VersionSeiUuid + sizeof(VersionSeiUuid));
    rbsp->insert(rbsp->end(), text.begin(), text.end());
    rbsp->push_back(0x00);
    rbsp->push_back(0x80);
}

HRESULT EngineOptionText(const x264_param_t& params, std::string* options) {
    // The engine only reads the set; it takes a pointer to a mutable one.
    x264_param_t copy = params;
    char* text = x264_param2string(&copy, 0);
    if (!text)
        return E_OUTOFMEMORY;
    // The text is the engine's block, so it is copied before x264_free releases it.
    options->assign(text);
    x264_free(text);
    return S_OK;
}

HRESULT WriteVersionSei(const x264_param_t& params, std::vector<BYTE>* rbsp) {
    std::string options;
    HRESULT hr = EngineOptionText(params, &options);
    if (FAILED(hr))
        return hr;
    std::string encoded;
    if (FAILED(EncodeText64(encoded, reinterpret_cast<const BYTE*>(options.data()),
                            static_cast<int>(options.size()))))
        return E_OUTOFMEMORY;
    std::string text;
    hr = FormatVersionSeiText(encoded, &text);
    // Compared with S_OK because FAILED would let S_FALSE through and append a message with empty
    // text.
    if (hr != S_OK)
        return hr;
    AppendUserDataSei(text, rbsp);
    return S_OK;
}
