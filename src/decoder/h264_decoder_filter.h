// CVeltoH264DecoderFilter: the registered decoder filter "Korvan Decoder". It is the codec-list
// video decoder filter with one codec, the H.264 codec (CVeltoH264UMCDecoder), and adds its
// construction, its settings name and the forwarding of IVeltoXMLSettings to the codec (whose
// settings are fixed: both directions answer E_NOTIMPL, so nothing is stored).
#pragma once

#include <string>
#include <vector>

#include "filterbase/dshow_base_video_decoder.h"

// {872BA198-578D-472D-B91A-A2CD7F0168C1}
DEFINE_GUID(CLSID_VeltoH264DecoderFilter, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f,
            0x01, 0x68, 0xc1);

class CVeltoH264DecoderFilter : public CVeltoDShowBaseVideoDecoder {
public:
    // The factory-template table's create function: a new filter, or NULL with *result
    // E_OUTOFMEMORY. The constructor's result arrives in *result.
    static CUnknown* CALLBACK CreateInstance(LPUNKNOWN outer, HRESULT* result);

    // Makes the H.264 codec current (*result E_FAIL when it could not be made), lists the About
    // page for this filter, names the filter and loads its stored settings. Nothing is done
    // when *result already holds a failure.
    CVeltoH264DecoderFilter(LPUNKNOWN outer, HRESULT* result);
    // Stores the settings, then the base deletes the codec.
    ~CVeltoH264DecoderFilter() override;

    // E_POINTER for NULL ppv; else the base's.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;
    // The one settings name "Veltoh264DecoderFilter" (the registry value and stream record).
    HRESULT GetSettingsName(std::vector<std::u16string>& names) override;
    // Under the filter lock, the current codec's; E_NOTIMPL without one. GetSettingsXml clears
    // *xml first.
    STDMETHODIMP SetSettingsXml(BSTR xml) override;
    STDMETHODIMP GetSettingsXml(BSTR* xml, LPCWSTR settingsName) override;
};
