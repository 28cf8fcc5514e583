/*
 * Builds the H.264 decoder filter around one codec, which the constructor creates, registers with
 * the base class and selects by its id. Settings are loaded at the end of construction and saved
 * on destruction, while the XML methods pass their calls to the current codec under the filter
 * lock.
 */
#include "decoder/h264_decoder_filter.h"

#include <new>

#include "decoder/h264_umc_decoder.h"
#include "filterbase/about_property_page.h"

namespace {

constexpr WCHAR kFilterName[] = u"Korvan Decoder";
constexpr WCHAR kSettingsName[] = u"Veltoh264DecoderFilter";

} // namespace

CUnknown* CALLBACK CVeltoH264DecoderFilter::CreateInstance(LPUNKNOWN outer, HRESULT* result) {
    auto* filter = new (std::nothrow) CVeltoH264DecoderFilter(outer, result);
    // When allocation fails no constructor has run, so the error is set here. A failed constructor
    // still yields an object, so callers must check the result too.
    if (!filter && result)
        *result = E_OUTOFMEMORY;
    return filter;
}

CVeltoH264DecoderFilter::CVeltoH264DecoderFilter(LPUNKNOWN outer, HRESULT* result)
    : CVeltoDShowBaseVideoDecoder(outer, CLSID_VeltoH264DecoderFilter) {
    if (result && FAILED(*result))
        return;
    HRESULT codecResult = S_OK;
    auto* codec = new (std::nothrow) CVeltoH264UMCDecoder(this, &codecResult);
    // A codec that could not be had at all is refused by AddCodec.
    if (SUCCEEDED(codecResult))
        AddCodec(codec);
    else
        delete codec;
    // One check after selection covers a codec that failed to construct, was refused or could not
    // be selected; the caller sees E_FAIL, not codecResult.
    SelectCodec(CODECID_VeltoH264UMCDecoder);
    if (!GetCurrentCodec() && result)
        *result = E_FAIL;
    CVeltoPropertyPageLoader::RegisterPage(CLSID_VeltoFilterAboutPropertyPage,
                                           CLSID_VeltoH264DecoderFilter);
    SetFilterName(kFilterName);
    LoadSettings(this);
}

CVeltoH264DecoderFilter::~CVeltoH264DecoderFilter() {
    // Runs before the base class is destroyed, so its state still exists here.
    SaveSettings(this);
}

STDMETHODIMP CVeltoH264DecoderFilter::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (!ppv)
        return E_POINTER;
    return CVeltoDShowBaseVideoDecoder::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT CVeltoH264DecoderFilter::GetSettingsName(std::vector<std::u16string>& names) {
    names.clear();
    names.push_back(kSettingsName);
    return S_OK;
}

STDMETHODIMP CVeltoH264DecoderFilter::SetSettingsXml(BSTR xml) {
    CAutoLock lock(&m_csFilter);
    CVeltoBaseVideoDecoder* codec = GetCurrentCodec();
    return codec ? codec->SetSettingsXml(xml) : E_NOTIMPL;
}

STDMETHODIMP CVeltoH264DecoderFilter::GetSettingsXml(BSTR* xml, LPCWSTR settingsName) {
    // Cleared first, so the caller holds NULL even when there is no codec and E_NOTIMPL is
    // returned.
    if (xml)
        *xml = nullptr;
    CAutoLock lock(&m_csFilter);
    CVeltoBaseVideoDecoder* codec = GetCurrentCodec();
    return codec ? codec->GetSettingsXml(xml, settingsName) : E_NOTIMPL;
}
