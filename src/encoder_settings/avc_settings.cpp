#include "encoder_settings/avc_settings.h"

#include <new>

#include "encoder_settings/core_params.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/settings_registration.h"
#include "encoder_settings/x264_params_adapter.h"

namespace {

// The smallest extra size that lengthens the block: below it the tail is dwReserved2 alone.
constexpr ULONG kMinimumTailExtra = 5;
constexpr SIZE_T kBlockHead = kKorvanAVCSettingsDataSize - sizeof(DWORD);

} // namespace

CKorvanAVCSettings::CKorvanAVCSettings() {
    // Any document may be loaded into any holder, so every type it can name must be known
    // before the first load.
    KorvanRegisterSettingsClasses();
    // With the built-in constants neither step fails; a failure would leave the block the
    // failed step left, and the codec answers E_POINTER to a missing one.
    AllocData(0, kKorvanAVCSettingsDataVersion);
    SetDefaults();
}

CKorvanAVCSettings::~CKorvanAVCSettings() {
    FreeData();
    m_pPageControl.reset();
}

HRESULT CKorvanAVCSettings::AllocData(ULONG extra, LONG version) {
    FreeData();
    if (version != kKorvanAVCSettingsDataVersion)
        return E_INVALIDARG;
    const SIZE_T size =
        extra < kMinimumTailExtra ? SIZE_T{kKorvanAVCSettingsDataSize} : kBlockHead + extra;
    m_pbStorage.reset(new (std::nothrow) BYTE[size]());
    if (!m_pbStorage)
        return E_OUTOFMEMORY;
    m_cbStorage = size;
    m_pData = new (m_pbStorage.get()) KorvanAVCSettingsData();
    return S_OK;
}

void CKorvanAVCSettings::FreeData() {
    m_pData = nullptr;
    m_pbStorage.reset();
    m_cbStorage = 0;
}

bool CKorvanAVCSettings::IsFirstPass() const {
    if (!m_pData)
        return false;
    const LONG mode = m_pData->eMode;
    return mode == kRCModeABRFirstPass || mode == kRCModeABRFirstPassFast;
}

bool CKorvanAVCSettings::IsSecondPass() const {
    return m_pData && m_pData->eMode == kRCModeABRSecondPass;
}

HRESULT CKorvanAVCSettings::ToCoreParams(x264_param_t* param) const {
    if (!param || !m_pData)
        return E_POINTER;
    ResetX264Params(param);
    CoreParams core;
    const HRESULT hr = MapSettingsToCoreParams(*m_pData, &core);
    if (FAILED(hr))
        return hr;
    return WriteCoreParamsToX264(core, param);
}
