// The built-in defaults. They are written into a flat profile and take the ordinary road into
// the block, so the structured profile's range checks shape them as they shape any loaded
// document: the three values its members refuse (VBV buffer size -1, noise-reduction intensity
// 0, and the conversion's single thread) leave the members' starting values in the block.
#include <memory>
#include <new>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"

namespace {

constexpr char kStartProfileName[] = "Default";
constexpr char kStartProfileDescription[] = "This is a default Korvan H264 encoder profile.";

// A fresh flat profile has no ranges, so every value is stored as written. Enumerated settings
// carry their value in lValue.
void WriteDefaults(KorvanPropertyAVCProfile& f) {
    f.eAVCProfile.lValue = 10; // Baseline
    f.eAVCLevel.lValue = 130;
    f.bNoiseReduction.SetValue(false);
    f.iNoiseReduction.SetValue(0);
    f.bLossless.SetValue(false);
    f.bPSNRCalculation.SetValue(false);
    f.bSSIMCalculation.SetValue(false);
    f.sFourCC.SetValue("H264");
    f.eRateControlMode.lValue = kRCModeAverageBitrate;
    f.iBitrate.SetValue(768);
    f.iSecondPassBitrate.SetValue(768);
    f.iRFConstant.SetValue(0);
    f.iQPConstant.SetValue(0);
    f.iMinKeyFrameInterval.SetValue(25);
    f.iMaxKeyFrameInterval.SetValue(250);
    f.wsIntermeiateFile.SetValue(u"");
    f.iVBVBufferSize.SetValue(-1);
    f.iVBVMaxBitrate.SetValue(768);
    f.dVBVInitialBuffer.SetValue(0.0);
    f.dBitrateVariance.SetValue(1.0);
    f.dQuantizerCompression.SetValue(0.6);
    f.dTempComplexityBlur.SetValue(20.0);
    f.dTempQuanBlurAfterCC.SetValue(0.5);
    f.bEnableDeblocking.SetValue(false);
    f.iDeblockingStrength.SetValue(0);
    f.iDeblockingThreshold.SetValue(0);
    f.bMEChroma.SetValue(true);
    f.iMERange.SetValue(12);
    f.eMEType.lValue = 0; // diamond
    f.iMESceneChangeSensitivity.SetValue(40);
    f.eMESubPelRefinement.lValue = 5;
    for (PROP_BOOL* partition : {&f.bI4x4MV, &f.bI8x8MV, &f.bP8x8MV, &f.bP16x16MV, &f.bB16x16MV,
                                 &f.bMixedRef, &f.bAdaptiveDCT})
        partition->SetValue(false);
    f.bUseBFrames.SetValue(false);
    f.iNumberOfBFrames.SetValue(0);
    f.bAdaptiveBFrames.SetValue(false);
    f.bBFramePyramid.SetValue(false);
    f.bRDOforBFrames.SetValue(false);
    f.bWeightedBPrediction.SetValue(false);
    f.bBidirectionalME.SetValue(false);
    f.eBFramePredictionMode.lValue = 0;
    f.iBFrameBias.SetValue(0);
    f.iMinimumQuantizer.SetValue(16);
    f.iMaximumQuantizer.SetValue(51);
    f.iMaximumQuantizerDelta.SetValue(4);
    f.iCreditsQuantizer.SetValue(40);
    f.dFactorBetweenIandPQuants.SetValue(1.4);
    f.dFactorBetweenPandBQuants.SetValue(1.3);
    f.dChromaQPOffset.SetValue(0.0);
    f.eAVCTrellis.lValue = 0;
    f.iAVCNbOfRefFrames.SetValue(1);
    f.bNoFastPSkip.SetValue(false);
    f.bNoDctDecimate.SetValue(false);
    f.bUseCabac.SetValue(false);
    f.iCabacInitIDC.SetValue(false);
    f.eQuantizationMatrixMode.lValue = 0; // flat
}

} // namespace

HRESULT CKorvanAVCSettings::SetDefaults() {
    KorvanPropertyAVCProfile defaults;
    WriteDefaults(defaults);
    return FromProfile(&defaults);
}

HRESULT CKorvanAVCSettings::MakeStartDefaults() {
    m_pPageControl.reset();
    m_pPageControl.reset(new (std::nothrow) KorvanEncoderPropertyPageControl);
    if (!m_pPageControl)
        return E_POINTER;
    HRESULT hr = SetDefaults();
    if (FAILED(hr))
        return hr;

    std::unique_ptr<KorvanAVCEncoderEUProfile> profile(new (std::nothrow)
                                                           KorvanAVCEncoderEUProfile);
    if (!profile)
        return E_POINTER;
    hr = ToEUProfile(profile.get());
    if (FAILED(hr))
        return hr;
    profile->sName.value = kStartProfileName;
    profile->sName.flag = 1;
    profile->sDescription.value = kStartProfileDescription;
    profile->sDescription.flag = 1;
    hr = m_pPageControl->vProfiles.AddItem(profile.get());
    if (SUCCEEDED(hr))
        profile.release(); // the list owns it
    return hr;
}
