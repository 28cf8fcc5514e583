// The nine option groups: member lists, ranges of the members' setters, starting values, the
// group's own description, and what reading a document does to a group.

#include <cctype>
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "encoder_settings/option_groups.h"
#include "encoder_settings/profile_structured.h"
#include "settings_test_support.h"

namespace {

using settings_test::LoadAs;
using settings_test::SaveText;
using settings_test::WithAttribute;

// A group seen through the interfaces it implements (CPSDOM hands out neither).
struct GroupView {
    // Owns the group. The two pointers below point into this same heap object, so they stay valid
    // when the view is moved and dangle once the object is destroyed.
    std::unique_ptr<CPSDOM> object;
    CPSStaticListBase* list;
    CPSCommonPropertyInfo* info;
};

// Builds a group of one concrete type. It is a function template so that its address can stand in
// the case table and each test can build its own instance.
template <class T> GroupView View() {
    auto group = std::make_unique<T>();
    // Both interface pointers must be taken while the concrete type is known and before the move
    // below, after which the local unique_ptr is null.
    CPSStaticListBase* list = group.get();
    CPSCommonPropertyInfo* info = group.get();
    return {std::move(group), list, info};
}

struct GroupCase {
    const char* typeName;
    // A plain function pointer, not a ready group, so one test's changes to choice or visibility
    // can't reach another.
    GroupView (*make)();
    const char* displayName;
    // Number of listed members. Valid positions run from 0 to count - 1, so the 25 of the
    // rate-control group end at 24.
    DWORD count;
    // Key and type name of the first member, and whether the group has the enumerator-list
    // operations.
    const char* firstMember;
    const char* firstType;
    bool enumeratorList;
};

// GoogleTest finds this by argument-dependent lookup and prints the type name in failures instead
// of the raw bytes of the struct.
void PrintTo(const GroupCase& c, std::ostream* os) {
    *os << c.typeName;
}

// One row per group, and each row runs through every OptionGroupTest case. Adding a member to a
// group means raising its count here; putting one in front also changes the first key and type.
const GroupCase kGroups[] = {
    {"KorvanAVCMotionEstimation", &View<KorvanAVCMotionEstimation>, "Motion Estimation", 9, "eType",
     "KorvanAVCMotionEstimationType", false},
    {"KorvanAVCPreprocessing", &View<KorvanAVCPreprocessing>, "Preprocessing", 5, "bNoiseReduction",
     "PROP_BOOL", false},
    {"KorvanAVCMacroblockPartitions", &View<KorvanAVCMacroblockPartitions>, "Macroblock Partitions",
     6, "bUse8x8Transformation", "PROP_BOOL", false},
    {"KorvanAVCRateControl", &View<KorvanAVCRateControl>, "Rate Control", 25, "eMode",
     "KorvanAVCRateControlMode", false},
    {"KorvanAVCBFrames", &View<KorvanAVCBFrames>, "B-Frames", 9, "bUseBFrames", "PROP_BOOL", true},
    {"KorvanAVCStreamControl", &View<KorvanAVCStreamControl>, "Stream Control", 5, "bUseCabac",
     "PROP_BOOL", true},
    {"KorvanAVCInputMediaSample", &View<KorvanAVCInputMediaSample>, "Input Media Sample", 4,
     "bEnableInterlacingSource", "PROP_BOOL", true},
    {"KorvanAVCOutputMediaSample", &View<KorvanAVCOutputMediaSample>, "Output Media Sample", 3,
     "sFOURCC", "PROP_STRING", true},
    {"KorvanAVCParallelization", &View<KorvanAVCParallelization>, "Parallelization", 4,
     "bUseParallelization", "PROP_BOOL", true},
};

// GoogleTest constructs a new fixture for every test and parameter, so SetUp gives each test an
// untouched group.
class OptionGroupTest : public testing::TestWithParam<GroupCase> {
protected:
    void SetUp() override { group = GetParam().make(); }
    GroupView group;
};

TEST_P(OptionGroupTest, FreshGroupListsItsMembers) {
    const GroupCase& c = GetParam();
    EXPECT_EQ(group.object->GetTypeName(), c.typeName);
    EXPECT_EQ(group.list->GetCount(), c.count);
    // Choice and default are positions in the member list, not values; a new group points both at
    // the first member.
    EXPECT_EQ(group.list->GetChoice(), 0);
    EXPECT_EQ(group.list->GetDefault(), 0);
    // This pair pins the exact end of the list: the last position answers and the one after it
    // gives null. For the output group with 3 members, those are positions 2 and 3.
    EXPECT_NE(group.list->GetAt(c.count - 1), nullptr);
    EXPECT_EQ(group.list->GetAt(c.count), nullptr);
    EXPECT_EQ(group.info->GetName(), c.displayName);
    EXPECT_EQ(group.info->GetDescr(), "");
    EXPECT_EQ(group.info->GetType(), -1);
    // A group hands out neither part through CPSDOM.
    EXPECT_EQ(group.object->GetStaticList(), nullptr);
    EXPECT_EQ(group.object->GetCommonInfo(), nullptr);
    EXPECT_EQ(group.object->GetKind(), -1);

    // The first listed member is the first of the table, persisted under its key.
    EXPECT_EQ(group.list->GetAt(0)->GetTypeName(), c.firstType);
    // Ties the list to the document: the group is written out and parsed again, and its members
    // appear as child elements of the root under their keys.
    settings_test::Document document(SaveText(group.object.get()));
    EXPECT_NE(document.Root()->FirstChildElement(c.firstMember), nullptr);
}

// Both setters check the position against the member count and leave the stored one alone when
// they refuse. The first refusal must leave 0, and the later one must leave the 2 just set.
TEST_P(OptionGroupTest, RefusedPositionsKeepTheirOldValue) {
    const DWORD count = GetParam().count;
    EXPECT_EQ(group.list->SetChoice(count), E_FAIL);
    EXPECT_EQ(group.list->GetChoice(), 0);
    EXPECT_EQ(group.list->SetChoice(count - 1), S_OK);
    EXPECT_EQ(group.list->GetChoice(), static_cast<LONG>(count - 1));
    // Position 2 exists in every group of the table, because the smallest one has three members.
    EXPECT_EQ(group.list->SetDefault(2), S_OK);
    // The largest DWORD would be -1 as a LONG, the type the position is read back as. A signed
    // comparison with the count would let it through, so the check has to be unsigned.
    EXPECT_EQ(group.list->SetDefault(0xFFFFFFFF), E_FAIL);
    EXPECT_EQ(group.list->GetDefault(), 2);
}

// The setters take a plain boolean but the getters answer 0 for yes and 1 for no, so
// SetVisible(false) reads back as 1. Code that tests GetVisible() as a truth value gets the
// opposite of what it asks. The setters' own result of 0 only reports success.
TEST_P(OptionGroupTest, VisibilityIsStoredInverted) {
    EXPECT_EQ(group.info->SetVisible(false), 0);
    EXPECT_EQ(group.info->GetVisible(), 1);
    EXPECT_EQ(group.info->SetVisible(true), 0);
    EXPECT_EQ(group.info->GetVisible(), 0);
    EXPECT_EQ(group.info->SetChangeable(false), 0);
    EXPECT_EQ(group.info->GetChangeable(), 1);
}

TEST_P(OptionGroupTest, EveryMemberStartsVisibleAndChangeable) {
    for (DWORD i = 0; i < GetParam().count; ++i) {
        CPSCommonPropertyInfo* info = group.list->GetAt(i)->GetCommonInfo();
        // An assertion rather than an expectation, because the lines below dereference the
        // pointer.
        ASSERT_NE(info, nullptr) << i;
        // 0 means visible here, and changeable further down, because both flags are stored
        // inverted.
        EXPECT_EQ(info->GetVisible(), 0) << i;
        EXPECT_EQ(info->GetNameSID(), 0u) << i;
        EXPECT_EQ(info->GetDescrSID(), 0u) << i;
        EXPECT_EQ(info->GetChangeable(), 0) << i;
        // Only the two plain text members of the rate-control group go without a display name.
        const std::string type = group.list->GetAt(i)->GetTypeName();
        // The exemption goes by type name, so it covers every text member a group lists, including
        // the sFOURCC of the output group.
        if (type != "PROP_STRING" && type != "PROP_WSTRING") {
            EXPECT_FALSE(info->GetName().empty()) << "member " << i << " has no display name";
        }
    }
}

// Groups hold no enumeration entries: the value operations of an enumerator list find nothing,
// even for values that members hold (B-frame count 0, thread count 2).
TEST_P(OptionGroupTest, ValueOperationsFindNothingInAGroup) {
    // The list interface is common to all nine groups, but only five also derive from the
    // enumerator list. The cast must agree with the table, and for the other four the test ends
    // after that check.
    auto* list = dynamic_cast<CPSStaticEnumertorList*>(group.list);
    ASSERT_EQ(list != nullptr, GetParam().enumeratorList);
    if (!list)
        return;
    for (LONG value : {0, 1, 2, 3}) {
        EXPECT_EQ(list->SelectByValue(value), E_FAIL);
        EXPECT_EQ(list->FindByValue(value), nullptr);
        EXPECT_EQ(list->SetEntryVisible(value, false), E_FAIL);
    }
    // Preset to success so that the E_FAIL expected below must have been written by the call.
    HRESULT hr = S_OK;
    // With nothing selected the call returns 0x80000001, which is -2147483647 as a LONG. The
    // result code is what tells this apart from a real value.
    EXPECT_EQ(list->GetSelectedValue(&hr), static_cast<LONG>(0x80000001u));
    EXPECT_EQ(hr, E_FAIL);
    // The failed SelectByValue calls above must not have moved the choice.
    EXPECT_EQ(list->GetChoice(), 0);
}

// Reads an element holding nothing but the type name. The group's own attributes are reset when
// absent, while a member whose element is absent keeps what its constructor gave it.
TEST_P(OptionGroupTest, ElementWithoutAttributesLeavesTheMembers) {
    GroupView fresh = GetParam().make();
    // This text is dropped and the second save is the one compared, so whatever a first write may
    // set up in the group is already in place.
    SaveText(fresh.object.get());
    const std::string members = SaveText(fresh.object.get());
    std::unique_ptr<CPSDOM> read =
        settings_test::LoadText("<" + std::string(GetParam().typeName) + " />");
    ASSERT_NE(read, nullptr);
    // Only the group's own eight attributes change: texts empty, the rest 0.
    const auto changes = settings_test::Changes(members, SaveText(read.get()));
    // Although all eight attributes are reset, just one differs: a fresh group already has an
    // empty description and zeros elsewhere, so only its display name, such as "Rate Control", is
    // lost.
    EXPECT_EQ(changes.size(), 1u) << settings_test::Describe(changes);
    EXPECT_EQ(changes.count("@sName"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Nine, OptionGroupTest, testing::ValuesIn(kGroups),
                         [](const testing::TestParamInfo<GroupCase>& info) {
                             // Test names must be unique and limited to letters, digits and
                             // underscores; the type names meet both conditions.
                             return std::string(info.param.typeName);
                         });

// Ranges of the members' setters. Each case offers one value to one member of a fresh structured
// profile.
struct RangeCase {
    // Text of the form group.member=value, built by the macro below. It serves for failure output
    // and as the source of the test name.
    const char* member;
    // Takes the profile as a parameter, so the case holds no profile of its own and each run
    // supplies a fresh one.
    std::function<HRESULT(KorvanPropertyAVCProfile2&)> set;
    // S_OK where the member has a range and the value fits, E_INVALIDARG where it doesn't, and
    // S_FALSE where the member has no range at all.
    HRESULT expected;
};

// Builds the label and the call from the same tokens, so the two can't drift apart. The arguments
// oRateControl, iBitrate, 15 give the label "oRateControl.iBitrate=15" and a lambda calling
// p.oRateControl.iBitrate.SetValue(15).
#define KORVAN_RANGE(group, member, v, hr)                                                         \
    RangeCase {                                                                                    \
#group "." #member "=" #v,                                                                 \
            [](KorvanPropertyAVCProfile2 & p) { return p.group.member.SetValue(v); }, hr           \
    }

// Bounds are inclusive, and most rows sit on a bound or one step outside it. For iMESearchRange, 4
// and 32 are taken while 3 and 33 are refused. Changing a member's range means changing its rows
// here, and often the conversion tests too, which rely on which values are refused.
const RangeCase kRanges[] = {
    KORVAN_RANGE(oMotionEstimation, iMESearchRange, 3, E_INVALIDARG),
    KORVAN_RANGE(oMotionEstimation, iMESearchRange, 33, E_INVALIDARG),
    KORVAN_RANGE(oMotionEstimation, iMESearchRange, 4, S_OK),
    KORVAN_RANGE(oMotionEstimation, iMESearchRange, 32, S_OK),
    KORVAN_RANGE(oMotionEstimation, iMVLengthRange, 31, E_INVALIDARG),
    KORVAN_RANGE(oMotionEstimation, iMVLengthRange, 2048, S_OK),
    KORVAN_RANGE(oMotionEstimation, iMVLengthRange, 2049, E_INVALIDARG),
    KORVAN_RANGE(oMotionEstimation, iMaxRefFrames, 0, E_INVALIDARG),
    KORVAN_RANGE(oMotionEstimation, iMaxRefFrames, 16, S_OK),
    KORVAN_RANGE(oPreprocessing, iNoiseReductionIntensity, 99, E_INVALIDARG),
    KORVAN_RANGE(oPreprocessing, iNoiseReductionIntensity, 1000, S_OK),
    KORVAN_RANGE(oPreprocessing, iDeblockingIntensity, -6, S_OK),
    KORVAN_RANGE(oPreprocessing, iDeblockingIntensity, 6, S_OK),
    KORVAN_RANGE(oPreprocessing, iDeblockingIntensity, -7, E_INVALIDARG),
    KORVAN_RANGE(oPreprocessing, iDeblockingThreshold, 7, E_INVALIDARG),
    KORVAN_RANGE(oPreprocessing, iDeblockingThreshold, -6, S_OK),
    KORVAN_RANGE(oRateControl, iMinQuantizer, 52, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iMinQuantizer, -1, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iMinQuantizer, 0, S_OK),
    KORVAN_RANGE(oRateControl, iMaxQuantizer, 51, S_OK),
    KORVAN_RANGE(oRateControl, iMaxQuantizer, 52, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iChromaQPOffset, -12, S_OK),
    KORVAN_RANGE(oRateControl, iChromaQPOffset, 13, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dFactorBetweenPandBQuants, 0.9, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dFactorBetweenPandBQuants, 2.1, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dFactorBetweenIandPQuants, 1.45, S_OK),
    KORVAN_RANGE(oRateControl, dTempComplexityBlur, 0.0, S_OK),
    KORVAN_RANGE(oRateControl, dTempQuanBlurAfterCC, 100.0, S_OK),
    KORVAN_RANGE(oRateControl, dQuantizerCompression, 100.5, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iBitrate, 15, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iBitrate, 16, S_OK),
    KORVAN_RANGE(oRateControl, iBitrate, 2147483, S_OK),
    KORVAN_RANGE(oRateControl, iBitrate, 2147484, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iSecondPassBitrate, 2147484, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iVBVMaxBitrate, 2147484, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iVBVBufferSize, 0, S_OK),
    KORVAN_RANGE(oRateControl, iVBVBufferSize, -1, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iVBVBufferSize, 2147484, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dVBVInitialBuffer, 1.0, S_OK),
    KORVAN_RANGE(oRateControl, dVBVInitialBuffer, 1.1, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dBitrateVariance, 0.5, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, dBitrateVariance, 4.0, S_OK),
    KORVAN_RANGE(oRateControl, iMinGOPInterval, 300, S_OK),
    KORVAN_RANGE(oRateControl, iMaxGOPInterval, 4, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iMaxGOPInterval, 25000, S_OK),
    KORVAN_RANGE(oRateControl, iSceneCutInterval, 9, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iSceneCutInterval, 101, E_INVALIDARG),
    KORVAN_RANGE(oRateControl, iSceneCutInterval, 10, S_OK),
    KORVAN_RANGE(oBFRames, iNumberOfBFrames, 16, S_OK),
    KORVAN_RANGE(oBFRames, iNumberOfBFrames, 17, E_INVALIDARG),
    KORVAN_RANGE(oBFRames, iBFrameBias, -90, S_OK),
    KORVAN_RANGE(oBFRames, iBFrameBias, 100, S_OK),
    KORVAN_RANGE(oBFRames, iBFrameBias, -91, E_INVALIDARG),
    KORVAN_RANGE(oBFRames, iBFrameBias, 101, E_INVALIDARG),
    KORVAN_RANGE(oStreamControl, iCabacInitIDC, 2, S_OK),
    KORVAN_RANGE(oStreamControl, iCabacInitIDC, 3, E_INVALIDARG),
    // Equal bounds: no range at all.
    KORVAN_RANGE(oStreamControl, iSPSandPPSID, 31, S_FALSE),
    KORVAN_RANGE(oStreamControl, iSPSandPPSID, -5, S_FALSE),
    KORVAN_RANGE(oInput, iPARWidth, 0, E_INVALIDARG),
    KORVAN_RANGE(oInput, iPARWidth, 65536, S_OK),
    KORVAN_RANGE(oInput, iPARHeight, 0, E_INVALIDARG),
    KORVAN_RANGE(oInput, iPARHeight, 65537, E_INVALIDARG),
    KORVAN_RANGE(oParallelization, iMaximalThreads, 1, E_INVALIDARG),
    // The step of 2 is only carried.
    KORVAN_RANGE(oParallelization, iMaximalThreads, 3, S_OK),
    KORVAN_RANGE(oParallelization, iMaximalThreads, 17, E_INVALIDARG),
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.member;
}

class MemberRangeTest : public testing::TestWithParam<RangeCase> {};

// Takes the whole profile as text before and after the one call and compares the two, so a setter
// that touches a different member is caught along with one that stores a refused value.
TEST_P(MemberRangeTest, SetterAnswersAndKeepsRefusedValues) {
    KorvanPropertyAVCProfile2 profile;
    const std::string before = SaveText(&profile);
    EXPECT_EQ(GetParam().set(profile), GetParam().expected);
    const auto changes = settings_test::Changes(before, SaveText(&profile));
    // S_FALSE is a success code, so the members without a range go to the other branch: their
    // value is stored.
    if (FAILED(GetParam().expected)) {
        EXPECT_TRUE(changes.empty()) << settings_test::Describe(changes);
    } else {
        // At most one and not exactly one, because a value equal to the starting one is accepted
        // without changing the text.
        EXPECT_LE(changes.size(), 1u) << settings_test::Describe(changes);
    }
}

INSTANTIATE_TEST_SUITE_P(Members, MemberRangeTest, testing::ValuesIn(kRanges),
                         [](const testing::TestParamInfo<RangeCase>& info) {
                             // Turns the label into a valid test name by replacing everything but
                             // letters and digits: "oRateControl.iBitrate=15" becomes
                             // oRateControl_iBitrate_15. A minus sign adds an underscore of its
                             // own, so -6 and 6 stay distinct. Two identical rows would give the
                             // same name twice, which GoogleTest rejects.
                             std::string name;
                             for (const char* c = info.param.member; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             // The cast to unsigned char in the loop above is required because
                             // std::isalnum is undefined for negative values other than EOF.
                             return name;
                         });

// A member carries a current value and a separate default, and the constructor may set them
// differently. These checks pin the pairs that don't match, so that nobody assumes a fresh group
// sits at its defaults.
TEST(OptionGroups, StartingValuesThatDifferFromTheirDefaults) {
    KorvanAVCRateControl rc;
    EXPECT_EQ(rc.dVBVInitialBuffer.value, 0.0);
    // 0.9 is only the recorded default; the member itself starts at 0.0, the value checked just
    // before.
    EXPECT_EQ(rc.dVBVInitialBuffer.defValue, 0.9);
    // The minimal interval starts above the maximal one; nothing orders the two.
    EXPECT_EQ(rc.iMinGOPInterval.value, 250);
    EXPECT_EQ(rc.iMaxGOPInterval.value, 25);
    // The same upper bound the range table probes with 2147483 and 2147484.
    EXPECT_EQ(rc.iBitrate.maxValue, 2147483);
    EXPECT_EQ(rc.dTempComplexityBlur.value, 20.0);
    EXPECT_EQ(rc.dTempQuanBlurAfterCC.value, 20.0);
    EXPECT_EQ(rc.dQuantizerCompression.value, 0.6);
    EXPECT_EQ(rc.dFactorBetweenIandPQuants.value, 1.4);
    EXPECT_TRUE(rc.sCustomMatrix.bCanNullLength);
    EXPECT_TRUE(rc.wsIntermeiateFile.bCanNullLength);

    KorvanAVCMacroblockPartitions partitions;
    // All six partition flags start true while their recorded default is false, so resetting to
    // defaults would switch every one of them off.
    for (PROP_BOOL* b : {&partitions.bUse8x8Transformation, &partitions.bPFrame16x16SubSearch,
                         &partitions.bBFrame16x16SubSearch, &partitions.bPFrame8x8SubSearch,
                         &partitions.b8x8IntraSearch, &partitions.b4x4IntraSearch}) {
        EXPECT_TRUE(b->value) << b->sName;
        EXPECT_FALSE(b->defValue) << b->sName;
        EXPECT_EQ(b->lType, 3);
    }

    KorvanAVCMotionEstimation me;
    // The value starts exactly on its lower bound, so any smaller vector range is refused.
    EXPECT_EQ(me.iMVLengthRange.value, 32);
    EXPECT_EQ(me.iMVLengthRange.minValue, 32);
    // Compared letter by letter, because descriptions are written into documents; correcting the
    // wording in the class changes the saved text and fails here.
    EXPECT_EQ(me.bFastPFramesSkip.sDescr.substr(0, 25), "Enabled arly Skip detecti");

    KorvanAVCOutputMediaSample output;
    EXPECT_EQ(output.sFOURCC.value, "H264");
    EXPECT_EQ(output.sFOURCC.defValue, "H264");
    // S_FALSE still means the value was taken: the empty text replaces "H264", as the next line
    // shows.
    EXPECT_EQ(output.sFOURCC.SetValue(""), S_FALSE);
    EXPECT_EQ(output.sFOURCC.value, "");
    EXPECT_FALSE(output.bEnableMPEG2VIDEOINFO.value);

    KorvanAVCParallelization parallel;
    EXPECT_FALSE(parallel.bUseParallelization.value);
    EXPECT_TRUE(parallel.bUseGPUAcceleration.value);
    // Returns the value of the chosen entry, not its position. The null argument means the caller
    // doesn't want the result code.
    EXPECT_EQ(parallel.eStrategy.GetSelectedValue(nullptr), 1);
    // 1 lies below the range of 2 to 16, so the starting count of 2 stays.
    EXPECT_EQ(parallel.iMaximalThreads.SetValue(1), E_INVALIDARG);
    EXPECT_EQ(parallel.iMaximalThreads.value, 2);
}

// The second argument of FindItem counts the matches from 0. The last argument picks what is
// matched: 1 the display name, 0 the type name.
TEST(OptionGroups, ByNameLookupsOverMembers) {
    KorvanAVCPreprocessing pre;
    EXPECT_EQ(pre.FindItem("Intensity", 0, 1), &pre.iNoiseReductionIntensity);
    EXPECT_EQ(pre.FindItem("Intensity", 1, 1), &pre.iDeblockingIntensity);
    // Only two members match, so asking for the third gives null rather than falling back to the
    // last match.
    EXPECT_EQ(pre.FindItem("Intensity", 2, 1), nullptr);
    EXPECT_EQ(pre.SelectItemByName("Threshold", 0, 1), S_OK);
    // A successful selection by name stores the position of the match, here the last of the five
    // members.
    EXPECT_EQ(pre.GetChoice(), 4);
    // Both booleans hidden by type name; a by-display-name call changes only the first match.
    EXPECT_EQ(pre.SetVisibleByName("PROP_BOOL", false, 0), S_OK);
    EXPECT_EQ(pre.bNoiseReduction.GetVisible(), 1);
    EXPECT_EQ(pre.bEnableDeblocking.GetVisible(), 1);
    // The integer members have another type name, so hiding the booleans leaves them visible.
    EXPECT_EQ(pre.iDeblockingIntensity.GetVisible(), 0);
    EXPECT_EQ(pre.SetVisibleByName("Intensity", false, 1), S_OK);
    EXPECT_EQ(pre.iNoiseReductionIntensity.GetVisible(), 1);
    EXPECT_EQ(pre.iDeblockingIntensity.GetVisible(), 0);

    KorvanAVCRateControl rc;
    EXPECT_EQ(rc.FindItem("KorvanAVCTrellis", 0, 0), &rc.eTrellis);
    // Several members share this type; the match numbered 0 is the first one in list order.
    EXPECT_EQ(rc.FindItem("CSampleProperty_double", 0, 0), &rc.dFactorBetweenIandPQuants);
    EXPECT_EQ(rc.GetAt(24), &rc.eTrellis);
}

// An element that is present replaces the whole member, so attributes it lacks end up empty or 0,
// unlike a missing element, which leaves the member as constructed. A hand-written document with
// only a value therefore strips the member of its range.
TEST(OptionGroups, MemberWithOnlyAValueLosesItsTextsAndRange) {
    KorvanAVCMotionEstimation me;
    std::string text = SaveText(&me);
    settings_test::Document document(text);
    TiXmlElement* range = document.Root()->FirstChildElement("iMESearchRange");
    ASSERT_NE(range, nullptr);
    // TinyXML deletes the removed node, so the range pointer must not be used after this line.
    document.Root()->RemoveChild(range);
    TiXmlElement replacement("iMESearchRange");
    replacement.SetAttribute("value", "20");
    // InsertEndChild stores a copy, so the local element may go out of scope. The new element
    // lands behind the other members and is still read, because members are found by key and not
    // by position.
    document.Root()->InsertEndChild(replacement);
    std::unique_ptr<KorvanAVCMotionEstimation> read =
        LoadAs<KorvanAVCMotionEstimation>(document.Print());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->iMESearchRange.value, 20);
    EXPECT_EQ(read->iMESearchRange.sName, "");
    EXPECT_EQ(read->iMESearchRange.minValue, 0);
    EXPECT_EQ(read->iMESearchRange.maxValue, 0);
    // With both bounds reset to 0 the member counts as having no range, so even 5000 is stored and
    // the answer is S_FALSE.
    EXPECT_EQ(read->iMESearchRange.SetValue(5000), S_FALSE);
    // A member whose element was left complete keeps its range through the round trip.
    EXPECT_EQ(read->iMVLengthRange.minValue, 32);
}

// Reading a document bypasses the check SetChoice makes, so the choice can lie outside the list.
// Here 50 is stored for a group of five members, and GetAt answers null; code that looks up the
// chosen member after loading has to expect that.
TEST(OptionGroups, ChosenIndexReadFromADocumentIsStoredUnchecked) {
    KorvanAVCPreprocessing pre;
    std::unique_ptr<KorvanAVCPreprocessing> read =
        LoadAs<KorvanAVCPreprocessing>(WithAttribute(SaveText(&pre), "", "dwUserChoice", "50"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetChoice(), 50);
    EXPECT_EQ(read->GetAt(50), nullptr);
}

// The group's own fields are attributes and its members are child elements, each set sorted by
// key. That differs from the list order: bUseCabac is the first listed member but comes third
// among the elements here.
TEST(OptionGroups, StreamControlElementListsItsMembersInKeyOrder) {
    KorvanAVCStreamControl sc;
    settings_test::Document document(SaveText(&sc));
    std::string order;
    for (const TiXmlAttribute* a = document.Root()->FirstAttribute(); a; a = a->Next())
        order += a->NameTStr() + " ";
    for (TiXmlElement* e = document.Root()->FirstChildElement(); e; e = e->NextSiblingElement())
        order += e->ValueStr() + " ";
    EXPECT_EQ(order, "dwDefault dwDescrSID dwNameSID dwUserChoice hrChangeable hrVisible sDescr "
                     "sName bGenerateAUD bRepeatHeaders bUseCabac iCabacInitIDC iSPSandPPSID ");
}

} // namespace
