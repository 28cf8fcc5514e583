// The nine settings enumerations: entries by position and by value, positions, and what reading
// a document does to them.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/settings_enums.h"
#include "settings_test_support.h"

namespace {

using settings_test::LoadAs;
using settings_test::SaveText;
using settings_test::WithAttribute;

// As a signed LONG this is -2147483647. GetSelectedValue returns it, with E_FAIL, when neither the
// choice nor the default is the position of an entry.
constexpr LONG kNoValue = static_cast<LONG>(0x80000001u);

// One row of the table below. values must not be empty, because the tests read values[0] and use
// size() - 1 as the last position.
struct EnumCase {
    const char* typeName;
    // A factory instead of an object, so each test starts from a fresh enumeration and can change
    // choices and flags without affecting another test.
    std::unique_ptr<CPSDOM> (*make)();
    // Entry values in position order, the positions of hidden entries, and values no entry has.
    std::vector<LONG> values;
    // Positions, not values: the 2 listed for KorvanAVCRateControlMode means the third entry,
    // whose value is 200.
    std::vector<DWORD> hidden;
    // Some of these lie in gaps between entries, such as 15 between 10 and 20, so a lookup that
    // took the nearest entry would fail the tests too.
    std::vector<LONG> missing;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the type name for a
// failing case instead of the raw bytes of the struct.
void PrintTo(const EnumCase& c, std::ostream* os) {
    *os << c.typeName;
}

// Gives every enumeration class a factory of the same signature, so that the table can hold them
// as plain function pointers.
template <class T> std::unique_ptr<CPSDOM> Make() {
    return std::make_unique<T>();
}

// The order inside values is part of the expectation: index i must be the entry GetAt(i) returns.
// For KorvanAVCLevel, value 130 has to sit at position 2.
const EnumCase kEnums[] = {
    {"KorvanAVCProfileType",
     &Make<KorvanAVCProfileType>,
     {10, 20, 30, 40, 50, 60, 70},
     {},
     {0, 15, 80, -10}},
    {"KorvanAVCLevel",
     &Make<KorvanAVCLevel>,
     {100, 120, 130, 200, 210, 220, 300, 310, 320, 400, 410, 420, 500, 510},
     {},
     {110, 0, 90, 520, 600}},
    {"KorvanAVCMotionEstimationType",
     &Make<KorvanAVCMotionEstimationType>,
     {0, 1, 2, 3},
     {},
     {-1, 4}},
    {"KorvanAVCSubbpixelRefinement",
     &Make<KorvanAVCSubbpixelRefinement>,
     {1, 2, 3, 4, 5, 6, 7},
     {},
     {0, 8}},
    {"KorvanAVCRateControlMode",
     &Make<KorvanAVCRateControlMode>,
     {0, 100, 200, 300, 350, 400},
     {2},
     {250, 1, 500, -100}},
    {"KorvanAVCQuantizationMatrixType",
     &Make<KorvanAVCQuantizationMatrixType>,
     {0, 1, 2},
     {2},
     {3, -1}},
    {"KorvanAVCTrellis", &Make<KorvanAVCTrellis>, {0, 1, 2}, {}, {3}},
    {"KorvanAVCBFramePredictionMode",
     &Make<KorvanAVCBFramePredictionMode>,
     {0, 1, 2, 3},
     {},
     {4, -1}},
    {"KorvanAVCParallelizationStrategy",
     &Make<KorvanAVCParallelizationStrategy>,
     {1, 2, 3},
     {},
     {0, 4}},
};

class SettingsEnumTest : public testing::TestWithParam<EnumCase> {
protected:
    // A fatal failure here keeps GoogleTest from running the test body, so the tests use list
    // without checking it again.
    void SetUp() override {
        object = GetParam().make();
        list = dynamic_cast<CPSStaticEnumertorList*>(object->GetStaticList());
        ASSERT_NE(list, nullptr);
    }
    std::unique_ptr<CPSDOM> object;
    // Borrowed from object, which has to stay alive as long as list is used; the fixture does not
    // free it.
    CPSStaticEnumertorList* list = nullptr;
};

TEST_P(SettingsEnumTest, FreshEnumerationChoosesItsFirstEntry) {
    const EnumCase& c = GetParam();
    EXPECT_EQ(object->GetTypeName(), c.typeName);
    EXPECT_EQ(object->GetKind(), 2);
    ASSERT_EQ(list->GetCount(), c.values.size());
    EXPECT_EQ(list->GetChoice(), 0);
    EXPECT_EQ(list->GetDefault(), 0);
    // Starts as a code the call is not expected to give, so the S_OK below proves that
    // GetSelectedValue wrote the result.
    HRESULT hr = E_UNEXPECTED;
    EXPECT_EQ(list->GetSelectedValue(&hr), c.values[0]);
    EXPECT_EQ(hr, S_OK);
    EXPECT_EQ(list->GetAt(static_cast<DWORD>(c.values.size())), nullptr);
    // The cast turns -1 into 0xFFFFFFFF, a position far past the end, which must give null just
    // like the first position after the last entry.
    EXPECT_EQ(list->GetAt(static_cast<DWORD>(-1)), nullptr);

    CPSCommonPropertyInfo* info = object->GetCommonInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetType(), -1);
    // These flags are stored HRESULT-style: 0 means yes and 1 means no, so a fresh enumeration is
    // both visible and changeable.
    EXPECT_EQ(info->GetVisible(), 0);
    EXPECT_EQ(info->GetChangeable(), 0);
    EXPECT_FALSE(info->GetName().empty());
}

TEST_P(SettingsEnumTest, SelectByValueChoosesEveryEntryHiddenOnesIncluded) {
    const EnumCase& c = GetParam();
    // The choice carries over from one round to the next, so each selection also has to replace
    // the previous one.
    for (DWORD position = 0; position < c.values.size(); ++position) {
        SCOPED_TRACE(c.values[position]);
        EXPECT_EQ(list->SelectByValue(c.values[position]), S_OK);
        EXPECT_EQ(list->GetChoice(), static_cast<LONG>(position));
        HRESULT hr = E_UNEXPECTED;
        EXPECT_EQ(list->GetSelectedValue(&hr), c.values[position]);
        EXPECT_EQ(hr, S_OK);
        CPSDOM* entry = list->FindByValue(c.values[position]);
        ASSERT_EQ(entry, list->GetAt(position));
        EXPECT_EQ(entry->GetKind(), 3);
        const bool hidden = std::find(c.hidden.begin(), c.hidden.end(), position) != c.hidden.end();
        EXPECT_EQ(entry->GetCommonInfo()->GetVisible(), hidden ? 1 : 0);
    }
}

TEST_P(SettingsEnumTest, SelectByValueRefusesValuesWithoutEntry) {
    const EnumCase& c = GetParam();
    const DWORD last = static_cast<DWORD>(c.values.size() - 1);
    // The fresh choice is 0, so starting from the last entry exposes a refused selection that
    // falls back to the first one.
    ASSERT_EQ(list->SetChoice(last), S_OK);
    for (LONG value : c.missing) {
        SCOPED_TRACE(value);
        EXPECT_EQ(list->SelectByValue(value), E_FAIL);
        EXPECT_EQ(list->GetChoice(), static_cast<LONG>(last));
        EXPECT_EQ(list->FindByValue(value), nullptr);
        EXPECT_EQ(list->SetEntryVisible(value, false), E_FAIL);
    }
}

TEST_P(SettingsEnumTest, PositionsPastTheEnd) {
    const DWORD count = list->GetCount();
    EXPECT_EQ(list->SetDefault(count - 1), S_OK);
    EXPECT_EQ(list->GetDefault(), static_cast<LONG>(count - 1));
    // A refused default falls back to the first entry; a refused choice keeps its entry.
    EXPECT_EQ(list->SetDefault(count), E_FAIL);
    EXPECT_EQ(list->GetDefault(), 0);
    EXPECT_EQ(list->SetChoice(count - 1), S_OK);
    EXPECT_EQ(list->SetChoice(count), E_FAIL);
    // Read as a signed number this is -1, which a signed comparison against the count would let
    // through.
    EXPECT_EQ(list->SetChoice(0xFFFFFFFF), E_FAIL);
    EXPECT_EQ(list->GetChoice(), static_cast<LONG>(count - 1));
}

TEST_P(SettingsEnumTest, WrittenAndReadBackKeepsPositionsAndEntries) {
    const EnumCase& c = GetParam();
    // Choice, default, visibility and changeability all move away from their fresh values, so a
    // load that merely constructed a new object would not pass. With 14 levels the choice becomes
    // 13 and the default 7.
    list->SetChoice(static_cast<DWORD>(c.values.size() - 1));
    list->SetDefault(static_cast<DWORD>(c.values.size() / 2));
    list->SetEntryVisible(c.values[0], false);
    object->GetCommonInfo()->SetChangeable(false);
    const std::string text = SaveText(object.get());
    std::unique_ptr<CPSDOM> loaded = settings_test::LoadText(text);
    ASSERT_NE(loaded, nullptr);
    // Comparing the whole text also covers the fields that have no check of their own below.
    EXPECT_EQ(SaveText(loaded.get()), text);
    CPSStaticEnumertorList* read = dynamic_cast<CPSStaticEnumertorList*>(loaded->GetStaticList());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetChoice(), list->GetChoice());
    EXPECT_EQ(read->GetDefault(), list->GetDefault());
    EXPECT_EQ(read->GetAt(0)->GetCommonInfo()->GetVisible(), 1);
    EXPECT_EQ(loaded->GetCommonInfo()->GetChangeable(), 1);
}

// The type name ends the test's name, as in
// Nine/SettingsEnumTest.PositionsPastTheEnd/KorvanAVCLevel. It must therefore be unique in the
// table and hold only characters GoogleTest accepts in names.
INSTANTIATE_TEST_SUITE_P(Nine, SettingsEnumTest, testing::ValuesIn(kEnums),
                         [](const testing::TestParamInfo<EnumCase>& info) {
                             return std::string(info.param.typeName);
                         });

TEST(SettingsEnums, LevelEntriesByPosition) {
    KorvanAVCLevel level;
    EXPECT_EQ(level.GetCount(), 14u);
    // Comparing addresses shows that GetAt returns the enumeration's own members, not copies.
    EXPECT_EQ(level.GetAt(13), &level.eAVCLevel_5_1);
    EXPECT_EQ(level.GetAt(0), &level.eAVCLevel_1);
    EXPECT_EQ(level.sName, "AVC Level");
    EXPECT_EQ(level.eAVCLevel_2_1.sName, "Level 2.1");
    EXPECT_EQ(level.eAVCLevel_2_1.lValue, 210);
}

// Texts are compared literally, spelling and line breaks included, so a changed display text has
// to be changed here as well.
TEST(SettingsEnums, DisplayTextsOfEntries) {
    KorvanAVCTrellis trellis;
    EXPECT_EQ(trellis.sDescr, "Trellis Rate Distortion Quantization.\n This requires CABAC.");
    EXPECT_EQ(trellis.eFinalMB.sName, "Spatial");
    EXPECT_EQ(trellis.eFinalMB.sDescr, "Enabled only on the final encode of a MB");
    KorvanAVCMotionEstimationType type;
    EXPECT_EQ(type.eExhaustibve.sName, "Exhaustibe");
    KorvanAVCSubbpixelRefinement subpel;
    EXPECT_EQ(subpel.sName, "Partition decision");
    EXPECT_EQ(subpel.eHPelOnMbThenQPel.sName, "First H-Pel on the MB then Q-Pel");
    KorvanAVCRateControlMode mode;
    EXPECT_EQ(mode.eABRFirstPassFast.sName, "Multipass ABR: first pass, fast mode");
    // 1 means hidden; this is the entry the table lists at position 2.
    EXPECT_EQ(mode.eConstantQuality.hrVisible, 1);
    KorvanAVCBFramePredictionMode prediction;
    EXPECT_EQ(prediction.sName, "B-Frame predication mode");
    EXPECT_EQ(prediction.eSptial.sName, "Spatial");
}

TEST(SettingsEnums, EntryElementsFollowKeyOrderWhilePositionsKeepEntryOrder) {
    KorvanAVCProfileType profile;
    const std::string text = SaveText(&profile);
    settings_test::Document document(text);
    std::vector<std::string> order;
    for (TiXmlElement* e = document.Root()->FirstChildElement(); e; e = e->NextSiblingElement())
        order.push_back(e->ValueStr());
    // The elements are sorted by key as text: eHight comes before eHight_10 because a prefix sorts
    // first, and eMain comes last.
    EXPECT_EQ(order, (std::vector<std::string>{"eBaseline", "eExtended", "eHight", "eHight_10",
                                               "eHight_4_1_1", "eHight_4_2_2", "eMain"}));
    std::unique_ptr<KorvanAVCProfileType> read = LoadAs<KorvanAVCProfileType>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetAt(5), &read->eHight_4_2_2);
    EXPECT_EQ(read->eHight_4_2_2.lValue, 60);
}

TEST(SettingsEnums, PositionsReadFromADocumentAreStoredUnchecked) {
    KorvanAVCLevel level;
    std::string text = SaveText(&level);
    text = WithAttribute(text, "", "dwUserChoice", "20");
    text = WithAttribute(text, "", "dwDefault", "3");
    std::unique_ptr<KorvanAVCLevel> read = LoadAs<KorvanAVCLevel>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetChoice(), 20);
    EXPECT_EQ(read->GetAt(20), nullptr);
    HRESULT hr = E_UNEXPECTED;
    // Choice 20 is past the 14 entries, so the value comes from default position 3, which is 200,
    // and S_FALSE reports the fallback.
    EXPECT_EQ(read->GetSelectedValue(&hr), 200);
    EXPECT_EQ(hr, S_FALSE);

    // text still carries choice 20, so with default 30 both positions are out of range and no
    // fallback remains.
    read = LoadAs<KorvanAVCLevel>(WithAttribute(text, "", "dwDefault", "30"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSelectedValue(&hr), kNoValue);
    EXPECT_EQ(hr, E_FAIL);
    // The result pointer is optional; without it, kNoValue alone tells of the failure.
    EXPECT_EQ(read->GetSelectedValue(nullptr), kNoValue);
}

TEST(SettingsEnums, ElementWithoutAttributesEmptiesOnlyTheEnumerationsOwnFields) {
    KorvanAVCLevel level;
    // The returned text is not needed: saving registers the class, so that the load below can
    // recognise the root element's name.
    SaveText(&level);
    std::unique_ptr<KorvanAVCLevel> read = LoadAs<KorvanAVCLevel>("<KorvanAVCLevel />");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->sName, "");
    EXPECT_EQ(read->sDescr, "");
    EXPECT_EQ(read->hrVisible, 0);
    EXPECT_EQ(read->GetChoice(), 0);
    EXPECT_EQ(read->GetDefault(), 0);
    // The document has no element for this entry, so it keeps the name and value its constructor
    // gave it.
    EXPECT_EQ(read->eAVCLevel_3.sName, "Level 3");
    EXPECT_EQ(read->eAVCLevel_3.lValue, 300);
}

TEST(SettingsEnums, ReadEntryValuesReplaceTheConstructedOnes) {
    KorvanAVCLevel level;
    const std::string text = WithAttribute(SaveText(&level), "eAVCLevel_1", "lValue", "999");
    std::unique_ptr<KorvanAVCLevel> read = LoadAs<KorvanAVCLevel>(text);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetSelectedValue(nullptr), 999);
    // Lookup compares the values the entries hold now, so after the load 100 matches no entry and
    // 999 finds the first one.
    EXPECT_EQ(read->SelectByValue(100), E_FAIL);
    EXPECT_EQ(read->SelectByValue(999), S_OK);
}

// SetVisible takes a yes/no but stores the HRESULT-style opposite: false is kept as 1 and true as
// 0. Its return value of 0 reports success, not the stored flag.
TEST(SettingsEnums, DescriptionSettersStoreTheNegation) {
    KorvanAVCTrellis trellis;
    EXPECT_EQ(trellis.SetVisible(false), 0);
    EXPECT_EQ(trellis.GetVisible(), 1);
    EXPECT_EQ(trellis.SetVisible(true), 0);
    EXPECT_EQ(trellis.GetVisible(), 0);
    // SetInfo, unlike SetVisible, does not negate: both flags are passed as 1, and changeable
    // reads back as 1, meaning no.
    EXPECT_EQ(trellis.SetInfo("n", 7, "d", 9, 1, 1), 0);
    EXPECT_EQ(trellis.GetName(), "n");
    EXPECT_EQ(trellis.GetNameSID(), 7u);
    EXPECT_EQ(trellis.GetChangeable(), 1);
}

TEST(SettingsEnums, SelectItemByNameMatchesEntryDisplayNames) {
    KorvanAVCRateControlMode mode;
    EXPECT_EQ(mode.SelectItemByName("Multipass ABR: second pass", 0, 1), S_OK);
    EXPECT_EQ(mode.GetSelectedValue(nullptr), 400);
    // The number is the entry's position: 5 is the last of the six modes, and 6 is already past
    // the end.
    EXPECT_EQ(mode.FindItem("PROP_ENUM_ENTRY", 5, 0), &mode.eABRSecondPass);
    EXPECT_EQ(mode.FindItem("PROP_ENUM_ENTRY", 6, 0), nullptr);
    EXPECT_EQ(mode.SelectItemByName("Average bitrate", 1, 1), E_FAIL);
}

} // namespace
