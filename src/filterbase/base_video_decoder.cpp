/*
 * Supplies the default behaviour a codec inherits: it lists output types from m_vOutputTypes,
 * declines settings, and starts decoding at sync points.
 */
#include "filterbase/base_video_decoder.h"

CVeltoBaseVideoDecoder::CVeltoBaseVideoDecoder(const char* name, const char* description,
                                               const GUID& codecGuid)
    : m_sName(name ? name : ""), m_sDescription(description ? description : ""),
      m_guidCodec(codecGuid) {}

CVeltoBaseVideoDecoder::~CVeltoBaseVideoDecoder() = default;

HRESULT CVeltoBaseVideoDecoder::GetMediaType(int position, CMediaType* type) {
    if (!type)
        return E_POINTER;
    // Tested before the cast to size_t, where -1 would become a huge index and be reported as the
    // end of the list.
    if (position < 0)
        return E_INVALIDARG;
    if (static_cast<size_t>(position) >= m_vOutputTypes.size())
        return VFW_S_NO_MORE_ITEMS;
    type->InitMediaType();
    return type->Set(m_vOutputTypes[static_cast<size_t>(position)]);
}

HRESULT CVeltoBaseVideoDecoder::SetSettingsXml(BSTR) {
    return E_NOTIMPL;
}

HRESULT CVeltoBaseVideoDecoder::GetSettingsXml(BSTR*, LPCWSTR) {
    return E_NOTIMPL;
}

LONG CVeltoBaseVideoDecoder::GetTimingMode() {
    return m_lTimingMode;
}

// Only S_OK counts: S_FALSE, the answer for a non-sync sample, is also a success code, so
// SUCCEEDED would accept it.
bool CVeltoBaseVideoDecoder::CanStartDecodingAt(IMediaSample* sample) {
    return sample->IsSyncPoint() == S_OK;
}
