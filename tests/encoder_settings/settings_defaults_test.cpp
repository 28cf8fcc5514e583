// The built-in defaults and the start-defaults document. The default block itself is checked
// byte for byte against the golden block in avc_settings_test.cpp; here, what the reset and the
// start-defaults document keep, replace and carry.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "settings_block_test_support.h"
#include "settings_test_support.h"

namespace {

using block_test::Bytes;
using block_test::CellFlags;
using block_test::DefaultBlock;
using settings_test::Document;
using settings_test::FirstDifference;
using settings_test::SaveText;

// A holder whose settings are far from the defaults.
void Disturb(CKorvanAVCSettings& settings) {
    settings.GetData()->eMode = kRCModeABRSecondPass;
    settings.GetData()->iBitrate = 4000;
    settings.GetData()->wsIntermeiateFile.Assign(u"stats.log");
}

TEST(SettingsDefaults, ResetKeepsThePageControl) {
    CKorvanAVCSettings settings;
    ASSERT_EQ(settings.MakeStartDefaults(), S_OK);
    KorvanEncoderPropertyPageControl* held = settings.GetPageControl();
    Disturb(settings);
    ASSERT_EQ(settings.SetDefaults(), S_OK);
    EXPECT_EQ(Bytes(settings), DefaultBlock());
    EXPECT_EQ(settings.GetPageControl(), held);
}

TEST(SettingsDefaults, ResetAfterTheBlockWasDropped) {
    CKorvanAVCSettings settings;
    settings.FreeData();
    ASSERT_EQ(settings.SetDefaults(), S_OK);
    EXPECT_EQ(Bytes(settings), DefaultBlock());
}

class StartDefaults : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(DefaultBlock().size(), 775u);
        Disturb(m_settings);
        ASSERT_EQ(m_settings.MakeStartDefaults(), S_OK);
        ASSERT_NE(m_settings.GetPageControl(), nullptr);
    }
    CPSPropertiesVectorImpl& List() { return m_settings.GetPageControl()->vProfiles; }
    KorvanAVCEncoderEUProfile* Profile() {
        return dynamic_cast<KorvanAVCEncoderEUProfile*>(List().GetAt(0));
    }

    CKorvanAVCSettings m_settings;
};

TEST_F(StartDefaults, ResetTheSettings) {
    EXPECT_EQ(Bytes(m_settings), DefaultBlock());
}

TEST_F(StartDefaults, ListHoldsOneProfileNamedDefault) {
    ASSERT_EQ(List().GetCount(), 1u);
    ASSERT_NE(List().GetAt(0), nullptr);
    EXPECT_EQ(List().GetAt(0)->GetTypeName(), "KorvanAVCEncoderEUProfile");
    KorvanAVCEncoderEUProfile* profile = Profile();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->sName.value, "Default");
    EXPECT_EQ(profile->sName.flag, 1);
    EXPECT_EQ(profile->sDescription.value, "This is a default Korvan H264 encoder profile.");
    EXPECT_EQ(profile->sDescription.flag, 1);
    // Nothing chosen: a load takes the first profile.
    EXPECT_EQ(List().GetChoice(), -1);
}

// Cells against the default content of the block (through the cell table), the three values
// the structured profile refused included.
TEST_F(StartDefaults, ProfileCarriesTheDefaultBlock) {
    KorvanAVCEncoderEUProfile* p = Profile();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->eAVCProfile.value, 10);
    EXPECT_EQ(p->eAVCLevel.value, 130);
    EXPECT_EQ(p->eMESubPelRefinement.value, 5);
    EXPECT_EQ(p->iMEMESearchRange.value, 12);
    EXPECT_EQ(p->iMEMVLengthRange.value, 32);
    EXPECT_TRUE(p->bMEUseChromaME.value);
    EXPECT_FALSE(p->bMEMixedRefs.value);
    EXPECT_EQ(p->iPRPNoiseReductionIntensity.value, 100);
    EXPECT_EQ(p->eRCRateControlMode.value, 0);
    EXPECT_EQ(p->iRCMinQuantizer.value, 16);
    EXPECT_EQ(p->dRCFactorBetweenIandPQuants.value, 1.4);
    EXPECT_EQ(p->dRCTempQuanBlurAfterCC.value, 0.5);
    EXPECT_EQ(p->iRCBitrate.value, 768);
    EXPECT_EQ(p->iRCVBVBufferSize.value, 0);
    EXPECT_EQ(p->dRCBitrateVariance.value, 1);
    EXPECT_EQ(p->wsRCIntermeiateFile.value, u"");
    EXPECT_EQ(p->iRCMinGOPInterval.value, 25);
    EXPECT_EQ(p->iRCMaxGOPInterval.value, 250);
    EXPECT_EQ(p->iRCSceneCutInterval.value, 40);
    EXPECT_TRUE(p->bSCRepeatHeaders.value);
    EXPECT_FALSE(p->bSCUseCabac.value);
    EXPECT_EQ(p->iIMSPARWidth.value, 1);
    EXPECT_EQ(p->czOMSFOURCC.value, "H264");
    EXPECT_EQ(p->iPARMaximalThreads.value, 2);
    EXPECT_EQ(p->ePARStrategy.value, 2);
}

TEST_F(StartDefaults, EveryCellFilledButIconAndCustomMatrix) {
    ASSERT_NE(Profile(), nullptr);
    const auto flags = CellFlags(*Profile());
    EXPECT_EQ(flags.size(), 76u);
    for (const auto& [key, flag] : flags) {
        const bool fresh = key == "sIcon" || key == "iRCCustomMatrixSize" || key == "sCustomMatrix";
        EXPECT_EQ(flag, fresh ? "-1" : "1") << key;
    }
}

// The document's other members stay as its constructor made them: the fresh document's golden
// text, but for the list.
TEST_F(StartDefaults, OtherMembersAreFresh) {
    Document golden(settings_test::ReadFile(settings_test::GoldenPath("page_control_fresh.xml")));
    Document built(SaveText(m_settings.GetPageControl()));
    ASSERT_NE(golden.Root(), nullptr);
    ASSERT_NE(built.Root(), nullptr);
    EXPECT_STREQ(built.Root()->Attribute("wsPPageSettingsFile"), "");
    for (const char* member : {"encoderState", "masterProfile"}) {
        SCOPED_TRACE(member);
        EXPECT_EQ(FirstDifference(golden.Root()->FirstChildElement(member),
                                  built.Root()->FirstChildElement(member)),
                  "");
    }
}

TEST_F(StartDefaults, EachCallReplacesTheDocument) {
    KorvanAVCEncoderEUProfile* first = Profile();
    first->sName.value = "edited";
    ASSERT_EQ(m_settings.MakeStartDefaults(), S_OK);
    // The old document is gone (LeakSanitizer holds the test to that); the new one is fresh.
    ASSERT_EQ(List().GetCount(), 1u);
    EXPECT_EQ(Profile()->sName.value, "Default");
}

} // namespace
