// The settings as XML documents carried in text. A load accepts the two forms the settings page
// and callers send (a flat profile or a page-control document); an export writes one of five
// forms chosen by class name.
#include <memory>
#include <string>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "platform/win32/code_pages.h"
#include "props/class_registry.h"
#include "props/dom_xml.h"

namespace {

// The export that first resets the settings to the built-in defaults.
constexpr char kStartDefaultsName[] = "KorvanEncoderPropertyPageControlStartDefaults";

// The text in the calling thread's ANSI code page; empty when it cannot be converted.
std::string Narrow(LPCWSTR text) {
    return KorvanToNarrow(CP_THREAD_ACP, text, std::char_traits<char16_t>::length(text));
}

// The document text of object; the save's result is not needed, as a failed save leaves the
// text empty.
std::string Save(CPSDOM* object) {
    std::string text;
    CPSDOMXML2T writer;
    writer.SaveToString(text, object);
    return text;
}

// A new object of the form, created by type name, filled by convert and written as text.
template <class Form>
HRESULT ExportConverted(const CKorvanAVCSettings& holder,
                        HRESULT (CKorvanAVCSettings::*convert)(Form*) const, std::string& text) {
    std::unique_ptr<CPSDOM> object(PSCreateObject(Form::kTypeName));
    Form* form = dynamic_cast<Form*>(object.get());
    if (!form)
        return E_FAIL;
    const HRESULT hr = (holder.*convert)(form);
    if (FAILED(hr))
        return hr;
    text = Save(form);
    return S_OK;
}

HRESULT ExportHeld(KorvanEncoderPropertyPageControl* document, std::string& text) {
    if (!document)
        return E_POINTER;
    text = Save(document);
    return S_OK;
}

} // namespace

HRESULT CKorvanAVCSettings::LoadXml(LPCWSTR xml) {
    if (!xml)
        return E_POINTER;
    const std::string text = Narrow(xml);
    if (text.empty())
        return E_INVALIDARG;
    // From here on the previous settings are gone, whatever the document turns out to be.
    HRESULT hr = AllocData(0, kKorvanAVCSettingsDataVersion);
    if (FAILED(hr))
        return hr;

    CPSDOM* loaded = nullptr;
    {
        // Only whether an object results matters: the reader hands out none on failure.
        CPSDOMXML2T reader;
        reader.LoadFromString(&loaded, text, nullptr);
    }
    std::unique_ptr<CPSDOM> object(loaded);
    if (!object)
        return E_POINTER;

    if (auto* flat = dynamic_cast<KorvanPropertyAVCProfile*>(object.get())) {
        hr = FromProfile(flat);
        if (FAILED(hr)) {
            FreeData();
            return hr;
        }
        return S_OK;
    }
    if (auto* document = dynamic_cast<KorvanEncoderPropertyPageControl*>(object.get())) {
        hr = FromPageControl(document);
        if (FAILED(hr))
            return hr;
        object.release(); // held by the holder now
        return S_OK;
    }
    // A structured profile, an end-user profile or a single group is exported but never
    // accepted: the zero-filled block stays.
    return E_INVALIDARG;
}

HRESULT CKorvanAVCSettings::GetXml(BSTR* out, LPCWSTR className) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    const std::string name = className ? Narrow(className) : KorvanPropertyAVCProfile2::kTypeName;

    std::string text;
    HRESULT hr;
    if (name == KorvanPropertyAVCProfile2::kTypeName) {
        hr = ExportConverted(*this, &CKorvanAVCSettings::ToProfile2, text);
    } else if (name == KorvanPropertyAVCProfile::kTypeName) {
        hr = ExportConverted(*this, &CKorvanAVCSettings::ToProfile, text);
    } else if (name == KorvanAVCEncoderEUProfile::kTypeName) {
        hr = ExportConverted(*this, &CKorvanAVCSettings::ToEUProfile, text);
    } else if (name == KorvanEncoderPropertyPageControl::kTypeName) {
        hr = ExportHeld(m_pPageControl.get(), text);
    } else if (name == kStartDefaultsName) {
        hr = MakeStartDefaults();
        if (SUCCEEDED(hr))
            hr = ExportHeld(m_pPageControl.get(), text);
    } else {
        return E_INVALIDARG;
    }
    if (FAILED(hr))
        return hr;
    if (text.empty())
        return E_FAIL;

    const std::u16string wide = KorvanToWide(CP_THREAD_ACP, text);
    if (wide.empty())
        return E_OUTOFMEMORY;
    BSTR result = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    if (!result)
        return E_OUTOFMEMORY;
    *out = result;
    return S_OK;
}
