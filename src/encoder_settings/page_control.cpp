#include "encoder_settings/page_control.h"

#include "encoder_settings/profile_flat.h"

void KorvaEncoderState::DescribeFields(CPSFieldTable<KorvaEncoderState>& t) {
    PS_FIELD(t, bInputConneced);
    PS_FIELD(t, lWidth);
    PS_FIELD(t, lHeigth);
    PS_FIELD(t, dwFourCC);
    PS_FIELD(t, dwInterlacedFlag);
}

KorvanEncoderPropertyPageControl::KorvanEncoderPropertyPageControl() {
    // Settings documents name these classes at their roots; requesting their tables registers
    // them, and needs no instance.
    KorvaEncoderState::StaticProperties();
    KorvanPropertyAVCProfile::StaticProperties();
    KorvanPropertyAVCProfile2::StaticProperties();
}

void KorvanEncoderPropertyPageControl::DescribeFields(
    CPSFieldTable<KorvanEncoderPropertyPageControl>& t) {
    PS_FIELD(t, encoderState);
    PS_FIELD(t, wsPPageSettingsFile);
    PS_FIELD(t, vProfiles);
    PS_FIELD(t, masterProfile);
}
