#include "encoder_settings/avc_settings.h"

#include <new>

#include "encoder_settings/core_params.h"
#include "encoder_settings/x264_params_adapter.h"

namespace {

// The smallest extra size that lengthens the block: below it the tail is dwReserved2 alone.
constexpr ULONG kMinimumTailExtra = 5;
constexpr SIZE_T kBlockHead = kKorvanAVCSettingsDataSize - sizeof(DWORD);

// The built-in defaults as the block carries them. The structured profile's range checks keep
// the members' starting values where the defaults ask for values outside their ranges (VBV
// buffer size 0, noise-reduction intensity 100, two threads).
void WriteDefaultContent(KorvanAVCSettingsData& d) {
    d.dwSize = kKorvanAVCSettingsDataSize;
    d.eProfileType = 10; // Baseline
    d.eLevel = 130;
    d.eType = 0; // diamond search
    d.eSubPelRefinement = 5;
    d.iMESearchRange = 12;
    d.iMVLengthRange = 32;
    d.iMaxRefFrames = 1;
    d.bMixedRefs = 0;
    d.bUseChromaME = 1;
    d.bFastPFramesSkip = 1;
    d.bDCTDecimate = 1;
    d.bNoiseReduction = 0;
    d.iNoiseReductionIntensity = 100;
    d.bEnableDeblocking = 0;
    d.iDeblockingIntensity = 0;
    d.iDeblockingThreshold = 0;
    d.eMode = kRCModeAverageBitrate;
    d.iQPConstant = 0;
    d.iMinQuantizer = 16;
    d.iMaxQuantizer = 51;
    d.iMaxQuantizerStep = 4;
    d.iChromaQPOffset = 0;
    d.dFactorBetweenIandPQuants = 1.4;
    d.dFactorBetweenPandBQuants = 1.3;
    d.dTempComplexityBlur = 20.0;
    d.dTempQuanBlurAfterCC = 0.5;
    d.dQuantizerCompression = 0.6;
    d.eQMatrixType = 0; // flat
    d.iBitrate = 768;
    d.iSecondPassBitrate = 768;
    d.iRFConstant = 0;
    d.iVBVBufferSize = 0;
    d.iVBVMaxBitrate = 768;
    d.dVBVInitialBuffer = 0.0;
    d.dBitrateVariance = 1.0;
    d.wsIntermeiateFile.Assign(u"");
    d.iMinGOPInterval = 25;
    d.iMaxGOPInterval = 250;
    d.iSceneCutInterval = 40;
    d.eTrellis = 0;
    d.bUseCabac = 0;
    d.iCabacInitIDC = 0;
    d.bGenerateAUD = 0;
    d.bRepeatHeaders = 1;
    d.iSPSandPPSID = 0;
    d.bEnableInterlacingSource = 0;
    d.bUseSourceAspectRatio = 0;
    d.iPARWidth = 1;
    d.iPARHeight = 1;
    std::memcpy(d.sFOURCC, "H264", 5);
    d.guidMeidaType = GUID_NULL;
    d.bEnableMPEG2VIDEOINFO = 0;
    d.bUseParallelization = 0;
    d.iMaximalThreads = 2;
    d.eStrategy = 2; // slice based
    d.bUseGPUAcceleration = 0;
    d.dwReserved1 = 0;
    d.dwReserved2 = kSettingsReserved2;
}

} // namespace

CKorvanAVCSettings::CKorvanAVCSettings() {
    // A failure leaves the holder without a block; the codec then answers E_POINTER.
    SetDefaults();
}

CKorvanAVCSettings::~CKorvanAVCSettings() {
    FreeData();
    // No operation hands the holder a page control yet; the ones that accept or build a
    // document come with the document's class and delete it here.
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

HRESULT CKorvanAVCSettings::SetDefaults() {
    const HRESULT hr = AllocData(0, kKorvanAVCSettingsDataVersion);
    if (FAILED(hr))
        return hr;
    WriteDefaultContent(*m_pData);
    return S_OK;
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
