// The structured, flat and end-user profiles and the page-control document: their lists, their
// documents and what reading a document changes.

#include <cstring>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "settings_test_support.h"

namespace {

using settings_test::Changes;
using settings_test::Describe;
using settings_test::LoadAs;
using settings_test::SaveText;
using settings_test::WithAttribute;

// ---- structured profile

TEST(StructuredProfile, ListsTenMembersWithoutTheParallelizationGroup) {
    KorvanPropertyAVCProfile2 profile;
    ASSERT_EQ(profile.GetCount(), 10u);
    EXPECT_EQ(profile.GetAt(0), &profile.eProfileType);
    EXPECT_EQ(profile.GetAt(1), &profile.eLevel);
    EXPECT_EQ(profile.GetAt(4), &profile.oMBPatitions);
    EXPECT_EQ(profile.GetAt(9), &profile.oOutput);
    EXPECT_EQ(profile.GetAt(10), nullptr);
    // Being a member of the profile is not enough to be listed. The loop checks all ten positions
    // for the group, and the lookup by type name below agrees that it cannot be reached through
    // the list.
    for (DWORD i = 0; i < profile.GetCount(); ++i)
        EXPECT_NE(profile.GetAt(i), &profile.oParallelization);
    EXPECT_EQ(profile.FindItem("KorvanAVCParallelization", 0, 0), nullptr);

    // The choice is a position checked against the count: with ten entries, 9 is the last one
    // accepted. The refused 10 leaves the stored choice alone, so it still reads 9.
    EXPECT_EQ(profile.SetChoice(9), S_OK);
    EXPECT_EQ(profile.SetChoice(10), E_FAIL);
    EXPECT_EQ(profile.GetChoice(), 9);
    EXPECT_EQ(profile.SetDefault(3), S_OK);
    // All bits set is -1 when taken as a signed 32-bit number. It is refused like any position
    // past the end, and the default stays at 3.
    EXPECT_EQ(profile.SetDefault(0xFFFFFFFF), E_FAIL);
    EXPECT_EQ(profile.GetDefault(), 3);

    // This profile offers neither a static list nor common information, and both its kind and its
    // type read -1. The flat profile further down differs: it is its own static list and reports
    // kind 4.
    EXPECT_EQ(profile.GetStaticList(), nullptr);
    EXPECT_EQ(profile.GetCommonInfo(), nullptr);
    EXPECT_EQ(profile.GetKind(), -1);
    EXPECT_EQ(profile.GetType(), -1);
}

TEST(StructuredProfile, DocumentWithoutAGroupLeavesThatGroup) {
    KorvanPropertyAVCProfile2 profile;
    settings_test::Document document(SaveText(&profile));
    document.Root()->RemoveChild(document.Root()->FirstChildElement("oParallelization"));
    // Position 12 lies beyond the ten entries, so SetChoice would refuse it. Written into the
    // document, it shows whether reading applies the same bound.
    document.Root()->SetAttribute("dwUserChoice", "12");
    CPSDOMXML2T xml;
    CPSDOM* loaded = nullptr;
    ASSERT_EQ(xml.LoadFromString(&loaded, document.Print(), nullptr), S_OK);
    // The loader hands back a base pointer that the caller has to free, so ownership is taken in
    // the same statement as the cast.
    std::unique_ptr<KorvanPropertyAVCProfile2> owned(
        dynamic_cast<KorvanPropertyAVCProfile2*>(loaded));
    ASSERT_NE(owned, nullptr);
    // These are the values the constructor gave the group. With no element to read, loading
    // neither clears the group nor fails.
    EXPECT_EQ(owned->oParallelization.iMaximalThreads.value, 2);
    EXPECT_EQ(owned->oParallelization.sName, "Parallelization");
    EXPECT_EQ(owned->GetChoice(), 12);
    // The choice came back as 12, unchecked, so a loaded choice can point past the list. Code that
    // passes it to GetAt must be ready for null.
    EXPECT_EQ(owned->GetAt(12), nullptr);
}

TEST(StructuredProfile, EveryPersistedFieldSurvivesADocument) {
    KorvanPropertyAVCProfile2 profile;
    profile.SetInfo("Custom", 3, "A profile", 4, 1, 0);
    profile.SetChoice(7);
    // The argument is the value an entry carries, not its position, whereas SetChoice(7) above
    // takes a position. The same 410 is what GetSelectedValue returns after loading.
    profile.eLevel.SelectByValue(410);
    profile.eProfileType.SetDefault(4);
    profile.oRateControl.eMode.SelectByValue(350);
    profile.oRateControl.dTempComplexityBlur.SetValue(1.0 / 3.0);
    // The accented letter lies outside ASCII, so the name survives only if the conversion to
    // document text and back handles such characters.
    profile.oRateControl.wsIntermeiateFile.SetValue(u"pass-\u00e9.stats");
    profile.oRateControl.iBitrate.minValue = -5;
    profile.oMotionEstimation.bMixedRefs.SetValue(false);
    profile.oOutput.guidMeidaType.SetValue(
        {0x34363248, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}});
    profile.oParallelization.SetVisible(false);
    profile.oParallelization.eStrategy.SelectByValue(3);
    // A non-zero value is picked here so that the 0 read back later proves the mode was dropped in
    // between.
    profile.oBFRames.eBFramePredictionMode.SelectByValue(3);

    const std::string text = SaveText(&profile);
    std::unique_ptr<KorvanPropertyAVCProfile2> read = LoadAs<KorvanPropertyAVCProfile2>(text);
    ASSERT_NE(read, nullptr);
    // Saving the loaded object again compares all written fields at once, including those without
    // a check of their own. It holds for the rounded 1/3 too, since the shortened digits print the
    // same way again. A field that is never written cannot show up here, which is why the B-frame
    // mode is checked separately below.
    EXPECT_EQ(SaveText(read.get()), text);
    EXPECT_EQ(read->sName, "Custom");
    EXPECT_EQ(read->hrVisible, 1);
    EXPECT_EQ(read->GetChoice(), 7);
    EXPECT_EQ(read->eLevel.GetSelectedValue(nullptr), 410);
    EXPECT_EQ(read->oRateControl.wsIntermeiateFile.value, u"pass-\u00e9.stats");
    // Doubles keep the 14 significant digits of their text form.
    EXPECT_NEAR(read->oRateControl.dTempComplexityBlur.value, 1.0 / 3.0, 1e-14);
    EXPECT_EQ(read->oParallelization.eStrategy.GetSelectedValue(nullptr), 3);
    // The B-frame prediction mode has no key in its group: it is neither written nor read.
    EXPECT_EQ(read->oBFRames.eBFramePredictionMode.GetSelectedValue(nullptr), 0);
    settings_test::Document document(text);
    TiXmlElement* bframes = document.Root()->FirstChildElement("oBFRames");
    ASSERT_NE(bframes, nullptr);
    EXPECT_EQ(bframes->FirstChildElement("eBFramePredictionMode"), nullptr);
}

// ---- flat profile

TEST(FlatProfile, ListsSixtyFourSettings) {
    KorvanPropertyAVCProfile flat;
    EXPECT_EQ(flat.GetKind(), 4);
    // The profile acts as its own static list, so the pointer returned is this object seen through
    // its list base.
    EXPECT_EQ(flat.GetStaticList(), static_cast<CPSStaticListBase*>(&flat));
    ASSERT_NE(flat.GetCommonInfo(), nullptr);
    EXPECT_EQ(flat.GetCommonInfo()->GetName(), "H264 Video Encoder");
    EXPECT_EQ(flat.GetCommonInfo()->GetDescr(), "H264 Video Encoder");
    ASSERT_EQ(flat.GetCount(), 64u);
    EXPECT_EQ(flat.GetAt(0), &flat.eAVCProfile);
    EXPECT_EQ(flat.GetAt(63), &flat.iResize_height);
    EXPECT_EQ(flat.GetAt(64), nullptr);
    // Neither the adaptive B-frames member nor bAVCMixedRefs is listed.
    for (DWORD i = 0; i + 1 < flat.GetCount(); ++i) {
        // The loop stops one short so that i + 1 is still a listed position; the last one, 63, was
        // matched to iResize_height above. Finding bBFramePyramid directly after iNumberOfBFrames
        // shows that no slot is kept between them for the adaptive setting.
        if (flat.GetAt(i) == &flat.iNumberOfBFrames) {
            EXPECT_EQ(flat.GetAt(i + 1), &flat.bBFramePyramid);
        }
        EXPECT_NE(flat.GetAt(i), &flat.bAVCMixedRefs);
        EXPECT_NE(flat.GetAt(i), &flat.bAdaptiveBFrames);
    }

    // The position is checked against the count, but an accepted 3 does not move the default:
    // GetDefault still answers 0. S_OK therefore does not mean that the default changed, unlike in
    // the structured profile. The choice is really stored.
    EXPECT_EQ(flat.SetDefault(3), S_OK);
    EXPECT_EQ(flat.SetDefault(64), E_FAIL);
    EXPECT_EQ(flat.GetDefault(), 0);
    EXPECT_EQ(flat.SetChoice(5), S_OK);
    EXPECT_EQ(flat.SetChoice(64), E_FAIL);
    EXPECT_EQ(flat.GetChoice(), 5);
}

TEST(FlatProfile, FreshSettingsHaveNoRange) {
    KorvanPropertyAVCProfile flat;
    // Without a range the value is stored as given, even when negative, and the result is S_FALSE.
    // That is a success code, so a caller using SUCCEEDED sees no difference from S_OK.
    EXPECT_EQ(flat.iBitrate.SetValue(-5), S_FALSE);
    EXPECT_EQ(flat.iBitrate.value, -5);
    EXPECT_EQ(flat.iBitrate.GetVisible(), 1);
    EXPECT_TRUE(flat.bAdaptiveBFrames.value);
    EXPECT_EQ(flat.eAVCLevel.lValue, 0);
    // Before anything is assigned the buffer is a null pointer with count 0, so readers must go by
    // the count before touching the data.
    EXPECT_EQ(flat.bbCustomMatrix.data, nullptr);
    EXPECT_EQ(flat.bbCustomMatrix.count, 0u);
}

TEST(FlatProfile, CabacInitIsWrittenAsABoolean) {
    KorvanPropertyAVCProfile flat;
    flat.iCabacInitIDC.value = false;
    settings_test::Document document(SaveText(&flat));
    TiXmlElement* cabac = document.Root()->FirstChildElement("iCabacInitIDC");
    ASSERT_NE(cabac, nullptr);
    // The member holds a bool despite its prefix, so the attribute is the word false and not 0.
    // Attribute returns a C string, hence the comparison by content.
    EXPECT_STREQ(cabac->Attribute("value"), "false");
    EXPECT_STREQ(cabac->Attribute("lType"), "3");
}

TEST(FlatProfile, DocumentsCarryEverySettingButTheAdaptiveBFrames) {
    KorvanPropertyAVCProfile flat;
    // The constructor sets this to true. Changing it to false makes the loss visible: the loaded
    // object reads true again because the document never carried the setting.
    flat.bAdaptiveBFrames.value = false;
    flat.bLossless.value = false;
    flat.iResize_width.value = 720;
    // This setting is absent from the list but present in the document, so the list and the
    // persisted fields are separate sets. A new setting has to be considered for both.
    flat.bAVCMixedRefs.value = false;
    // The bytes include 255 and a zero before the end, so handling the buffer as a terminated
    // string or as signed numbers would spoil it.
    const BYTE matrix[] = {16, 16, 17, 18, 255, 0, 7};
    ASSERT_EQ(flat.bbCustomMatrix.Assign(matrix, sizeof matrix), S_OK);
    flat.wsIntermeiateFile.value = u"stats";
    const std::string text = SaveText(&flat);
    std::unique_ptr<KorvanPropertyAVCProfile> read = LoadAs<KorvanPropertyAVCProfile>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SaveText(read.get()), text);
    EXPECT_TRUE(read->bAdaptiveBFrames.value);
    EXPECT_FALSE(read->bAVCMixedRefs.value);
    EXPECT_EQ(read->iResize_width.value, 720);
    // The count must match before the bytes are compared, otherwise memcmp could read past a
    // shorter buffer.
    ASSERT_EQ(read->bbCustomMatrix.count, sizeof matrix);
    EXPECT_EQ(std::memcmp(read->bbCustomMatrix.data, matrix, sizeof matrix), 0);
    // The positions are not persisted.
    settings_test::Document document(text);
    EXPECT_EQ(document.Root()->Attribute("dwUserChoice"), nullptr);
}

// The value operations consider only enumeration entries: the enumerated settings of the flat
// profile, never the value of a number or boolean setting.
TEST(FlatProfile, ValueOperationsSeeOnlyEnumeratedSettings) {
    KorvanPropertyAVCProfile flat;
    flat.eAVCProfile.lValue = 10;
    flat.eAVCLevel.lValue = 130;
    flat.iBitrate.value = 768;
    // The number 768 is present in the profile, but as the value of iBitrate, so neither selecting
    // nor finding by value may match it.
    EXPECT_EQ(flat.SelectByValue(768), E_FAIL);
    EXPECT_EQ(flat.FindByValue(768), nullptr);
    EXPECT_EQ(flat.SelectByValue(130), S_OK);
    // Selecting by value works by moving the choice to the matching entry, so the choice now leads
    // to the level setting.
    EXPECT_EQ(flat.GetAt(flat.GetChoice()), &flat.eAVCLevel);
    EXPECT_EQ(flat.GetSelectedValue(nullptr), 130);
    EXPECT_EQ(flat.SetChoice(2), S_OK);
    HRESULT hr = S_OK;
    // Position 2 is a boolean: the default position's entry answers.
    EXPECT_EQ(flat.GetSelectedValue(&hr), 10);
    // hr started as S_OK, so S_FALSE was set by the call. It tells the caller that the value 10
    // comes from eAVCProfile at position 0 and not from the chosen entry.
    EXPECT_EQ(hr, S_FALSE);
}

// ---- end-user profile

TEST(EndUserProfile, CellTypeNames) {
    EXPECT_EQ(VP<LONG>().GetTypeName(), "VP_long");
    EXPECT_EQ(VP<bool>().GetTypeName(), "VP_bool");
    EXPECT_EQ(VP<double>().GetTypeName(), "VP_double");
    // For these types the exact names are left open. The checks ask for the common prefix and for
    // names that differ from their neighbours.
    const std::string others[] = {VP<std::string>().GetTypeName(),
                                  VP<std::u16string>().GetTypeName(), VP<GUID>().GetTypeName()};
    for (const std::string& name : others) {
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test.
        EXPECT_EQ(name.rfind("VP_", 0), 0u) << name;
        EXPECT_NE(name, "VP_long");
    }
    EXPECT_NE(others[0], others[1]);
    EXPECT_NE(others[1], others[2]);
    EXPECT_EQ(VP<LONG>().GetKind(), -1);
    EXPECT_EQ(VP<LONG>().GetCommonInfo(), nullptr);
}

TEST(EndUserProfile, CellsReadAsTheirOwnTypeReadsText) {
    KorvanAVCEncoderEUProfile profile;
    std::string text = SaveText(&profile);
    text = WithAttribute(text, "dRCBitrateVariance", "value", "1.5");
    text = WithAttribute(text, "dRCVBVInitialBuffer", "value", "0.9");
    text = WithAttribute(text, "iSCCabacInitIDC", "value", "2");
    text = WithAttribute(text, "bSCUseCabac", "value", "1");
    std::unique_ptr<KorvanAVCEncoderEUProfile> read = LoadAs<KorvanAVCEncoderEUProfile>(text);
    ASSERT_NE(read, nullptr);
    // The cell holds a whole number despite its prefix. Reading cuts the fraction off instead of
    // rounding: 1.5 gives 1, and 0.9 in the next check gives 0.
    EXPECT_EQ(read->dRCBitrateVariance.value, 1);
    EXPECT_EQ(read->dRCVBVInitialBuffer.value, 0);
    // A boolean cell does not treat every non-zero number as true: "2" reads as false, while "1"
    // reads as true.
    EXPECT_FALSE(read->iSCCabacInitIDC.value);
    EXPECT_TRUE(read->bSCUseCabac.value);
    EXPECT_EQ(read->dRCFactorBetweenIandPQuants.GetTypeName(), "VP_double");
}

TEST(EndUserProfile, MissingAttributesAndElements) {
    KorvanAVCEncoderEUProfile profile;
    profile.sIcon.value = "icon";
    profile.sIcon.flag = 1;
    settings_test::Document document(SaveText(&profile));
    document.Root()->RemoveChild(document.Root()->FirstChildElement("sIcon"));
    // Here the element stays and loses one attribute, while sIcon above loses its whole element.
    // The two cases give different results below.
    document.Root()->FirstChildElement("iRCBitrate")->RemoveAttribute("flag");
    document.Root()->FirstChildElement("iRCBitrate")->SetAttribute("vdecr", "kbit/s");
    std::unique_ptr<KorvanAVCEncoderEUProfile> read =
        LoadAs<KorvanAVCEncoderEUProfile>(document.Print());
    ASSERT_NE(read, nullptr);
    // An absent attribute is empty: the flag reads 0, neither -1 nor 1.
    EXPECT_EQ(read->iRCBitrate.flag, 0);
    EXPECT_EQ(read->iRCBitrate.vdecr, "kbit/s");
    // An absent element leaves the cell as constructed.
    EXPECT_EQ(read->sIcon.value, "");
    EXPECT_EQ(read->sIcon.flag, -1);
    // The element of sName is still in the document, so its flag of -1 was read from text. A
    // written -1 thus stays distinct from a missing attribute, which gives 0.
    EXPECT_EQ(read->sName.flag, -1);
}

TEST(EndUserProfile, FilledCellsSurviveADocument) {
    KorvanAVCEncoderEUProfile profile;
    profile.sName.value = "Default";
    profile.sName.flag = 1;
    profile.guidOMSMeidaType.value = {0x34363248, 0, 0x10, {0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71}};
    profile.wsRCIntermeiateFile.value = u"\u65e5\u672c.log";
    profile.dRCTempComplexityBlur.value = 20.5;
    profile.eAVCLevel.value = 130;
    const std::string text = SaveText(&profile);
    std::unique_ptr<KorvanAVCEncoderEUProfile> read = LoadAs<KorvanAVCEncoderEUProfile>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SaveText(read.get()), text);
    EXPECT_EQ(read->wsRCIntermeiateFile.value, u"\u65e5\u672c.log");
    // A GUID is 16 bytes without padding, so comparing raw bytes compares all of its fields.
    EXPECT_EQ(std::memcmp(&read->guidOMSMeidaType.value, &profile.guidOMSMeidaType.value, 16), 0);
}

// ---- page-control document

TEST(PageControl, MembersSurviveADocument) {
    KorvanEncoderPropertyPageControl control;
    control.wsPPageSettingsFile = u"C:\\settings\\page.xml";
    control.encoderState.bInputConneced = true;
    control.encoderState.lWidth = 1920;
    control.encoderState.lHeigth = 1080;
    control.encoderState.dwFourCC = 0x32315659;
    control.masterProfile.oRateControl.iBitrate.SetValue(4000);
    auto first = std::make_unique<KorvanAVCEncoderEUProfile>();
    first->sName.value = "First";
    auto second = std::make_unique<KorvanAVCEncoderEUProfile>();
    second->sName.value = "Second";
    second->eAVCLevel.value = 410;
    // The list takes over the raw pointer when AddItem succeeds. The unique_ptr lets go only after
    // that check, so a failed add still frees the profile and a successful one does not free it
    // twice.
    ASSERT_EQ(control.vProfiles.AddItem(first.get()), S_OK);
    first.release();
    ASSERT_EQ(control.vProfiles.AddItem(second.get()), S_OK);
    second.release();
    // Position 1 exists once both profiles have been added, so the choice is set last.
    ASSERT_EQ(control.vProfiles.SetChoice(1), S_OK);

    const std::string text = SaveText(&control);
    std::unique_ptr<KorvanEncoderPropertyPageControl> read =
        LoadAs<KorvanEncoderPropertyPageControl>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(SaveText(read.get()), text);
    EXPECT_EQ(read->wsPPageSettingsFile, u"C:\\settings\\page.xml");
    EXPECT_TRUE(read->encoderState.bInputConneced);
    EXPECT_EQ(read->encoderState.lHeigth, 1080);
    EXPECT_EQ(read->masterProfile.oRateControl.iBitrate.value, 4000);
    ASSERT_EQ(read->vProfiles.GetCount(), 2u);
    EXPECT_EQ(read->vProfiles.GetChoice(), 1);
    // The list returns a base pointer that it still owns. The cast proves that loading rebuilt the
    // item with its real type, and the result must not be deleted here.
    auto* chosen = dynamic_cast<KorvanAVCEncoderEUProfile*>(read->vProfiles.GetAt(1));
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->sName.value, "Second");
    EXPECT_EQ(chosen->eAVCLevel.value, 410);
}

TEST(PageControl, EncoderStateAttributesAndElement) {
    KorvanEncoderPropertyPageControl control;
    control.encoderState.lWidth = 640;
    control.encoderState.lHeigth = 480;
    const std::string text = SaveText(&control);
    settings_test::Document document(text);
    TiXmlElement* state = document.Root()->FirstChildElement("encoderState");
    ASSERT_NE(state, nullptr);
    state->RemoveAttribute("lWidth");
    std::unique_ptr<KorvanEncoderPropertyPageControl> read =
        LoadAs<KorvanEncoderPropertyPageControl>(document.Print());
    ASSERT_NE(read, nullptr);
    // The missing attribute reads as 0 and not as the saved 640, while its neighbour keeps 480.
    EXPECT_EQ(read->encoderState.lWidth, 0);
    EXPECT_EQ(read->encoderState.lHeigth, 480);

    // RemoveChild deletes the node, so state must not be used after this. The document already
    // lacks lWidth and now loses the whole element.
    document.Root()->RemoveChild(state);
    read = LoadAs<KorvanEncoderPropertyPageControl>(document.Print());
    ASSERT_NE(read, nullptr);
    // With no element the state keeps its constructed values: the height is 0 instead of the 480
    // read a moment ago, and loading still succeeds.
    EXPECT_EQ(read->encoderState.lHeigth, 0);
    EXPECT_FALSE(read->encoderState.bInputConneced);
}

} // namespace
