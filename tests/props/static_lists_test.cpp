// Static lists over an object's members and enumerator lists.
#include "props_test_support.h"

namespace {

// Checks lists whose items are members of the listing object: option groups such as PSTestGroup
// and enumerations such as PSTestEnum. FillList passes member addresses to AppendItems, and the
// order there sets the positions that lookup, choice and default work with. Name operations end in
// a mode, 0 for type names and 1 for display names; enumerations add lookup by value. The stored
// positions are plain fields that a test or a loaded document can set out of range, which the
// fallback rules deal with.
TEST(PropsStaticList, PositionsAndItems) {
    PSTestGroup group;
    EXPECT_EQ(8u, group.GetCount());
    EXPECT_EQ(&group.bFast, group.GetAt(0));
    EXPECT_EQ(&group.eMode, group.GetAt(7));
    EXPECT_EQ(nullptr, group.GetAt(8));
    // The cast gives 0xFFFFFFFF, which is refused like any other position from 8 up.
    EXPECT_EQ(nullptr, group.GetAt(static_cast<DWORD>(-1)));
    EXPECT_EQ(0, group.GetChoice());
    EXPECT_EQ(S_OK, group.SetChoice(7));
    EXPECT_EQ(E_FAIL, group.SetChoice(8));
    EXPECT_EQ(7, group.GetChoice());
    // A group is built with kResetDefault false, so a refused default keeps the stored one, here
    // still the initial 0.
    EXPECT_EQ(E_FAIL, group.SetDefault(0xFFFFFFFF));
    EXPECT_EQ(0, group.GetDefault());
    // A group hands out neither its list nor its description through CPSDOM.
    EXPECT_EQ(nullptr, group.GetStaticList());
    // PSTestGroup inherits both parts but overrides neither getter, while PSTestEnum returns
    // itself from both.
    EXPECT_EQ(nullptr, group.GetCommonInfo());
}

TEST(PropsStaticList, BaseBodies) {
    struct Bare : CPSStaticListBaseImpl {
        HRESULT SetDefault(DWORD) override { return S_OK; }
        void FillList() override {}
    } bare;
    EXPECT_EQ(0u, bare.GetCount());
    EXPECT_EQ(0, bare.GetDefault());
    EXPECT_EQ(0, bare.GetChoice());
    // The base has no place to store a choice; PSStoredPositions adds the fields and the working
    // setters.
    EXPECT_EQ(E_NOTIMPL, bare.SetChoice(0));
    EXPECT_EQ(nullptr, bare.GetAt(0));
}

TEST(PropsStaticList, VisibilityByTypeName) {
    PSTestGroup group;
    EXPECT_EQ(S_OK, group.SetVisibleByName("PROP_BOOL", false, 0));
    EXPECT_EQ(1, group.bFast.hrVisible);
    EXPECT_EQ(1, group.bSafe.hrVisible);
    EXPECT_EQ(0, group.iCount.hrVisible);
    // A name without a match still gives S_OK, so the result does not tell whether anything
    // changed.
    EXPECT_EQ(S_OK, group.SetVisibleByName("NoSuchType", false, 0));
    // The reported type name counts here, not the C++ one: CPSTemplProp<INT> answers to
    // "CSampleProperty_int".
    EXPECT_EQ(S_OK, group.SetChangeableByName("CSampleProperty_int", false, 0));
    EXPECT_EQ(1, group.iCount.hrChangeable);
}

TEST(PropsStaticList, VisibilityByDisplayNameChangesTheFirstMatch) {
    PSTestGroup group;
    group.bSafe.sName = "Fast"; // two members share a display name
    // Display names stop at the first match in list order, whereas type names change all matches.
    EXPECT_EQ(S_OK, group.SetVisibleByName("Fast", false, 1));
    EXPECT_EQ(1, group.bFast.hrVisible);
    EXPECT_EQ(0, group.bSafe.hrVisible);
    // The first match's own result: a string's visibility cannot change.
    EXPECT_EQ(S_FALSE, group.SetVisibleByName("Label", false, 1));
    EXPECT_EQ(0, group.sLabel.hrVisible);
    EXPECT_EQ(S_OK, group.SetVisibleByName("fast", false, 1)); // case-sensitive: no match
}

TEST(PropsStaticList, NullNamesAndOtherModes) {
    PSTestGroup group;
    EXPECT_EQ(E_POINTER, group.SetVisibleByName(nullptr, false, 0));
    EXPECT_EQ(E_POINTER, group.SetChangeableByName(nullptr, false, 1));
    EXPECT_EQ(nullptr, group.FindItem(nullptr, 0, 0));
    EXPECT_EQ(E_POINTER, group.SelectItemByName(nullptr, 0, 0));
    // Mode 2 matches nothing. The setters report that as S_OK, but selecting needs an item and
    // gives E_FAIL.
    EXPECT_EQ(S_OK, group.SetVisibleByName("PROP_BOOL", false, 2));
    EXPECT_EQ(0, group.bFast.hrVisible);
    EXPECT_EQ(nullptr, group.FindItem("PROP_BOOL", 0, 2));
    EXPECT_EQ(E_FAIL, group.SelectItemByName("PROP_BOOL", 0, 2));
}

TEST(PropsStaticList, FindAndSelectByName) {
    PSTestGroup group;
    EXPECT_EQ(&group.bFast, group.FindItem("PROP_BOOL", 0, 0));
    EXPECT_EQ(&group.bSafe, group.FindItem("PROP_BOOL", 1, 0));
    // The group has two PROP_BOOL members, so only match indexes 0 and 1 find one.
    EXPECT_EQ(nullptr, group.FindItem("PROP_BOOL", 2, 0));
    EXPECT_EQ(nullptr, group.FindItem("PROP_BOOL", -1, 0));
    EXPECT_EQ(&group.dRatio, group.FindItem("Ratio", 0, 1));
    // By type name any item matches, also one that hands out no description part.
    EXPECT_EQ(&group.eMode, group.FindItem("PSTestEnum", 0, 0));
    EXPECT_EQ(S_OK, group.SelectItemByName("PROP_GUID", 0, 0));
    // guidId is the seventh member passed to AppendItems, so its position is 6.
    EXPECT_EQ(6, group.GetChoice());
    EXPECT_EQ(E_FAIL, group.SelectItemByName("Nothing", 0, 1));
    EXPECT_EQ(6, group.GetChoice());
}

TEST(PropsEnumeratorList, SelectedValueFallsBackToTheDefault) {
    PSTestEnum e;
    HRESULT hr = E_UNEXPECTED;
    EXPECT_EQ(10, e.GetSelectedValue(&hr));
    EXPECT_EQ(S_OK, hr);
    e.dwUserChoice = 9; // as a document may carry it
    e.dwDefault = 2;
    // Choice 9 is beyond the four entries, so default 2 is used and gives eHigh's 30. S_FALSE
    // marks the fallback, and eHigh being hidden does not matter.
    EXPECT_EQ(30, e.GetSelectedValue(&hr));
    EXPECT_EQ(S_FALSE, hr);
    e.dwDefault = 4;
    // With both positions out of range the result is 0x80000001, or -2147483647 as a LONG. Without
    // hr this value is the only sign of failure.
    EXPECT_EQ(static_cast<LONG>(0x80000001u), e.GetSelectedValue(&hr));
    EXPECT_EQ(E_FAIL, hr);
    EXPECT_EQ(static_cast<LONG>(0x80000001u), e.GetSelectedValue(nullptr));
}

TEST(PropsEnumeratorList, ValueOperations) {
    PSTestEnum e;
    EXPECT_EQ(S_OK, e.SelectByValue(20));
    EXPECT_EQ(1, e.GetChoice());          // the first of two entries with 20
    EXPECT_EQ(S_OK, e.SelectByValue(30)); // hidden entries are chosen like any other
    EXPECT_EQ(2, e.GetChoice());
    EXPECT_EQ(E_FAIL, e.SelectByValue(99));
    EXPECT_EQ(2, e.GetChoice());
    EXPECT_EQ(&e.eMid, e.FindByValue(20));
    EXPECT_EQ(nullptr, e.FindByValue(11));
    EXPECT_EQ(S_OK, e.SetEntryVisible(30, true));
    EXPECT_EQ(0, e.eHigh.hrVisible);
    EXPECT_EQ(E_FAIL, e.SetEntryVisible(11, true));
}

TEST(PropsEnumeratorList, PositionRulesOfAnEnumeration) {
    PSTestEnum e;
    EXPECT_EQ(S_OK, e.SetDefault(3));
    EXPECT_EQ(E_FAIL, e.SetDefault(4));
    // The refused 4 resets the stored 3 to 0, since an enumeration is built with kResetDefault
    // true. The choice below keeps its 3.
    EXPECT_EQ(0, e.GetDefault());
    EXPECT_EQ(S_OK, e.SetChoice(3));
    EXPECT_EQ(E_FAIL, e.SetChoice(4));
    EXPECT_EQ(3, e.GetChoice());
    EXPECT_EQ(&e.eLow, e.FindItem("Low", 0, 1));
    EXPECT_EQ(&e.eMid, e.FindItem("PROP_ENUM_ENTRY", 1, 0));
}

TEST(PropsEnumeratorList, ItemsThatAreNotEntriesNeverMatch) {
    // A group shaped as an enumerator list holds value properties, not entries.
    struct MixedList : CPSStaticEnumertorList {
        // Members are constructed before this body runs, so FillList can take their addresses.
        MixedList() { FillList(); }
        HRESULT SetDefault(DWORD) override { return S_OK; }
        void FillList() override { AppendItems({&flag, &entry}); }
        PROP_BOOL flag;
        PROP_ENUM_ENTRY entry{"E", 0, "", 0, 0, 0};
    } list;
    // The bool at position 0 is skipped, and the entry behind it matches with its value 0.
    EXPECT_EQ(&list.entry, list.FindByValue(0));
    HRESULT hr = S_OK;
    // MixedList stores no positions, so choice and default are both 0 and the fallback meets the
    // same bool again.
    EXPECT_EQ(static_cast<LONG>(0x80000001u), list.GetSelectedValue(&hr)); // position 0 is a bool
    EXPECT_EQ(E_FAIL, hr);
}

TEST(PropsEnumeratorList, EnumerationDocumentKeepsEntriesAndPositions) {
    // LoadAs creates the object from the type name in the text, so the class has to be registered
    // first.
    RegisterTestClasses();
    PSTestEnum e;
    e.SetChoice(2);
    e.SetDefault(1);
    e.eMid.lValue = 25;
    const std::string text = SaveText(e);
    // Elements are saved in name order, so eAlsoMid comes first although FillList puts it last.
    // Positions come from FillList and do not depend on this order.
    EXPECT_EQ(
        0u,
        text.find(
            R"(<PSTestEnum dwDefault="1" dwDescrSID="0" dwNameSID="0" dwUserChoice="2" hrChangeable="0" hrVisible="0" sDescr="" sName=""><eAlsoMid )"))
        << text;
    std::unique_ptr<PSTestEnum> loaded = LoadAs<PSTestEnum>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(2, loaded->GetChoice());
    EXPECT_EQ(25, loaded->FindByValue(25)
                      ? static_cast<PROP_ENUM_ENTRY*>(loaded->FindByValue(25))->lValue
                      : 0);
    // Loading fills the entries that the constructor has already listed, so the count stays 4.
    EXPECT_EQ(4u, loaded->GetCount());
    EXPECT_EQ(text, SaveText(*loaded));
}

} // namespace
