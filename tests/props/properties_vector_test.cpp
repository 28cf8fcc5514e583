// The owning list and the single-object container.
#include "props_test_support.h"

namespace {

// Drives the owning list CPSPropertiesVectorImpl and the single-object CEMBPSObjectContainer
// through direct calls and through saved text. AddItem forms an element name from position and
// type name, and the tests compare the places where it shows up: GetItemName, m_vsItemsName and
// the field table. Loading goes the other way, from names in the text to new objects, which is why
// SetUp registers the test classes first. An accepted raw pointer belongs to the list, while a
// refused one stays with the caller.
class PropsVector : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }

    // The list's field table keys that name items.
    static std::vector<std::string> ItemKeys(CPSPropertiesVectorImpl& list) {
        std::vector<std::string> keys;
        // The fixed keys start with 'm' or 's', so the first letter is enough to pick out items.
        // An empty key would read '\0' here and be skipped.
        for (const std::string& key : KeysOf(*list.GetReadProperties()))
            if (key[0] == 'v')
                keys.push_back(key);
        return keys;
    }
};

// A persistable class that reports whatever type name it is given.
class PSNamedAs : public CPSPersistable<PSNamedAs> {
public:
    static constexpr char kTypeName[] = "PSNamedAs";
    explicit PSNamedAs(std::string name = "PSNamedAs") : m_name(std::move(name)) {}
    // AddItem builds the element name from this virtual call, not from kTypeName, so a test can
    // choose the name's length or make it clash.
    std::string GetTypeName() const override { return m_name; }
    static void DescribeFields(CPSFieldTable<PSNamedAs>&) {}

private:
    std::string m_name;
};

TEST_F(PropsVector, FreshList) {
    CPSPropertiesVectorImpl list;
    EXPECT_EQ(0u, list.GetCount());
    // -1 stands for "no position"; 0 would already mean the first item.
    EXPECT_EQ(-1, list.GetChoice());
    EXPECT_EQ(-1, list.GetDefault());
    EXPECT_EQ(&list, list.GetPropertiesVector());
    EXPECT_EQ(nullptr, list.GetStaticList());
    // The empty list shows an "st" key beside its three fields, yet the saved text below has
    // nothing for it.
    EXPECT_EQ((std::vector<std::string>{"m_lChoice", "m_lDefChoice", "m_vsItemsName", "st"}),
              KeysOf(*list.GetReadProperties()));
    EXPECT_EQ(R"(<CPSPropertiesVectorImpl m_lChoice="-1" m_lDefChoice="-1" m_vsItemsName="" />)",
              SaveText(list));
}

TEST_F(PropsVector, AddItemNamesItemsByPositionAndType) {
    CPSPropertiesVectorImpl list;
    EXPECT_EQ(S_OK, list.AddItem(new PROP_BOOL));
    EXPECT_EQ(S_OK, list.AddItem(new PSTestGroup));
    EXPECT_EQ(2u, list.GetCount());
    // The name is 'v', the position in four digits, then the type name: position 1 and PSTestGroup
    // give "v0001PSTestGroup".
    EXPECT_EQ("v0000PROP_BOOL", list.GetItemName(0));
    EXPECT_EQ("v0001PSTestGroup", list.GetItemName(1));
    // A position past the end gives an empty name, not an error.
    EXPECT_EQ("", list.GetItemName(2));
    EXPECT_EQ((std::vector<std::string>{"v0000PROP_BOOL", "v0001PSTestGroup"}),
              list.m_vsItemsName.items);
    EXPECT_EQ((std::vector<std::string>{"v0000PROP_BOOL", "v0001PSTestGroup"}), ItemKeys(list));
    // "st" is in the table of an empty list and is gone once there are items.
    EXPECT_EQ(0u, list.GetReadProperties()->count("st"));
}

TEST_F(PropsVector, AddItemFailuresLeaveTheObjectWithTheCaller) {
    CPSPropertiesVectorImpl list;
    auto held = new PROP_STRING;
    ASSERT_EQ(S_OK, list.AddItem(held));
    // Taking the same pointer twice would give one object two owning entries.
    EXPECT_EQ(E_INVALIDARG, list.AddItem(held));
    EXPECT_EQ(E_POINTER, list.AddItem(nullptr));
    // A list that held itself would be its own owner; the nested case below is the same ring with
    // one more step.
    EXPECT_EQ(E_INVALIDARG, list.AddItem(&list));

    // A list that holds this one, at any depth.
    auto outer = std::make_unique<CPSPropertiesVectorImpl>();
    auto* inner = new CPSPropertiesVectorImpl;
    ASSERT_EQ(S_OK, outer->AddItem(inner));
    EXPECT_EQ(E_INVALIDARG, inner->AddItem(outer.get()));

    // Each refused object is still the caller's: unique_ptr frees it (checked by ASan).
    std::unique_ptr<CPSDOM> tooLong(new PSNamedAs(std::string(75, 'L')));
    // 'v', four digits and 75 letters make 80 characters, which is refused. With 74 letters the
    // name has 79 and is accepted.
    EXPECT_EQ(STRSAFE_E_INSUFFICIENT_BUFFER, list.AddItem(tooLong.get()));
    std::unique_ptr<CPSDOM> fits(new PSNamedAs(std::string(74, 'L')));
    EXPECT_EQ(S_OK, list.AddItem(fits.release()));
    EXPECT_EQ(2u, list.GetCount());
    // held sits at position 0 with another item behind it, so the duplicate check covers more than
    // the newest item.
    EXPECT_EQ(E_INVALIDARG, list.AddItem(held));
}

TEST_F(PropsVector, ElementNameAlreadyInTheTableIsRefused) {
    // A listed name of an unregistered class keeps its key in the table without an item.
    std::unique_ptr<CPSPropertiesVectorImpl> list = LoadAs<CPSPropertiesVectorImpl>(
        R"(<CPSPropertiesVectorImpl m_vsItemsName="v0000PSGhost;A_Z" />)");
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0u, list->GetCount());
    std::unique_ptr<CPSDOM> ghost(new PSNamedAs("PSGhost"));
    // The count is 0, so the new name would again be "v0000PSGhost", a key the table already has.
    // A name clash gives E_FAIL, unlike the E_INVALIDARG for a duplicate pointer.
    EXPECT_EQ(E_FAIL, list->AddItem(ghost.get()));
    EXPECT_EQ(0u, list->GetCount());
    // The same position with another type gives "v0000PROP_BOOL", which is free.
    EXPECT_EQ(S_OK, list->AddItem(new PROP_BOOL));
}

TEST_F(PropsVector, RemoveAtRenamesTheItemsBehind) {
    CPSPropertiesVectorImpl list;
    auto* a = new PROP_BOOL;
    auto* b = new PROP_GUID;
    list.AddItem(a);
    list.AddItem(b);
    ASSERT_EQ(S_OK, list.SetChoice(1));
    EXPECT_EQ(S_OK, list.RemoveAt(0));
    EXPECT_EQ(1u, list.GetCount());
    EXPECT_EQ(b, list.GetAt(0));
    // b moves from position 1 to 0, so its name changes from "v0001PROP_GUID" to "v0000PROP_GUID"
    // in the name list and the table as well.
    EXPECT_EQ("v0000PROP_GUID", list.GetItemName(0));
    EXPECT_EQ((std::vector<std::string>{"v0000PROP_GUID"}), list.m_vsItemsName.items);
    EXPECT_EQ((std::vector<std::string>{"v0000PROP_GUID"}), ItemKeys(list));
    // Choice 1 meant b before the removal and 0 means b now, so the same item stays chosen.
    EXPECT_EQ(0, list.GetChoice());
    EXPECT_EQ(E_INVALIDARG, list.RemoveAt(1));
}

TEST_F(PropsVector, RemoveAtNeedsTheListedName) {
    CPSPropertiesVectorImpl list;
    list.AddItem(new PROP_BOOL);
    list.m_vsItemsName.items.clear();
    // Without its name in m_vsItemsName the item cannot be removed, and the failed call leaves the
    // count as it was.
    EXPECT_EQ(E_FAIL, list.RemoveAt(0));
    EXPECT_EQ(1u, list.GetCount());
}

TEST_F(PropsVector, Positions) {
    CPSPropertiesVectorImpl list;
    list.AddItem(new PROP_BOOL);
    list.AddItem(new PROP_BOOL);
    EXPECT_EQ(E_INVALIDARG, list.SetChoice(5));
    EXPECT_EQ(-1, list.m_lChoice);
    EXPECT_EQ(S_OK, list.SetChoice(1));
    // The cast gives 0xFFFFFFFF, which is out of range, so SetChoice cannot be used to go back to
    // "no choice".
    EXPECT_EQ(E_INVALIDARG, list.SetChoice(static_cast<DWORD>(-1)));
    EXPECT_EQ(1, list.GetChoice());
    EXPECT_EQ(S_OK, list.SetDefault(1));
    // A refused default drops the stored 1 and leaves -1, whereas a refused choice keeps the old
    // position.
    EXPECT_EQ(E_FAIL, list.SetDefault(5));
    EXPECT_EQ(-1, list.GetDefault());
    list.m_lDefChoice = 7;
    // Reading a default beyond the end also repairs the field: 7 becomes -1.
    EXPECT_EQ(-1, list.GetDefault());
    EXPECT_EQ(-1, list.m_lDefChoice);
    list.m_lChoice = 9;
    // GetChoice reports -1 for a position beyond the end but leaves the 9 in the field, so the two
    // can differ.
    EXPECT_EQ(-1, list.GetChoice());
    EXPECT_EQ(9, list.m_lChoice);
    list.m_lChoice = -5;
    // Only positions that are too high turn into -1. A negative field comes back unchanged, so a
    // result below zero need not be -1.
    EXPECT_EQ(-5, list.GetChoice());
}

TEST_F(PropsVector, ClearKeepsPositionsUntilTheNextWrite) {
    CPSPropertiesVectorImpl list;
    list.AddItem(new PROP_BOOL);
    list.AddItem(new PROP_BOOL);
    list.SetChoice(1);
    EXPECT_EQ(S_OK, list.Clear());
    EXPECT_EQ(0u, list.GetCount());
    // Clear leaves the raw field at 1; GetChoice hides it because no item has that position any
    // more.
    EXPECT_EQ(1, list.m_lChoice);
    EXPECT_EQ(-1, list.GetChoice());
    EXPECT_TRUE(ItemKeys(list).empty());
    // Saving writes -1 in place of the stale 1, so the text equals that of a fresh list.
    EXPECT_EQ(R"(<CPSPropertiesVectorImpl m_lChoice="-1" m_lDefChoice="-1" m_vsItemsName="" />)",
              SaveText(list));
}

TEST_F(PropsVector, NameOperationsOverItems) {
    CPSPropertiesVectorImpl list;
    auto* first = new PROP_BOOL;
    auto* second = new PROP_BOOL;
    second->sName = "Second";
    list.AddItem(first);
    list.AddItem(new PROP_STRING);
    list.AddItem(second);
    // The index counts matches, not positions: the PROP_BOOL items sit at 0 and 2, so match 1 is
    // position 2. A last argument of 0 compares type names, 1 compares display names.
    EXPECT_EQ(second, list.FindItem("PROP_BOOL", 1, 0));
    EXPECT_EQ(S_OK, list.SelectItemByName("Second", 0, 1));
    EXPECT_EQ(2, list.GetChoice());
    EXPECT_EQ(E_POINTER, list.SelectItemByName(nullptr, 0, 0));
    EXPECT_EQ(S_OK, list.SetVisibleByName("PROP_BOOL", false, 0));
    // By type name both matches change, and hrVisible 1 means hidden.
    EXPECT_EQ(1, first->hrVisible);
    EXPECT_EQ(1, second->hrVisible);
}

TEST_F(PropsVector, MixedListSurvivesSaveLoadSave) {
    CPSPropertiesVectorImpl list;
    auto* flag = new PROP_BOOL;
    // The values set here differ from those of new objects, so a load that merely created the
    // items would not pass.
    flag->value = false;
    auto* group = new PSTestGroup;
    group->iCount.value = 32;
    group->eMode.SelectByValue(30);
    auto* inner = new CPSPropertiesVectorImpl;
    inner->AddItem(new PROP_WSTRING);
    list.AddItem(flag);
    list.AddItem(group);
    list.AddItem(inner);
    list.SetChoice(2);
    list.SetDefault(1);

    const std::string text = SaveText(list);
    // Finding the text at offset 0 checks the start only. ";A_Z" closes each listed name,
    // including the last.
    EXPECT_EQ(
        0u,
        text.find(
            R"(<CPSPropertiesVectorImpl m_lChoice="2" m_lDefChoice="1" )"
            R"(m_vsItemsName="v0000PROP_BOOL;A_Zv0001PSTestGroup;A_Zv0002CPSPropertiesVectorImpl;A_Z">)"
            R"(<v0000PROP_BOOL )"))
        << text;
    std::unique_ptr<CPSPropertiesVectorImpl> loaded = LoadAs<CPSPropertiesVectorImpl>(text);
    ASSERT_NE(nullptr, loaded);
    ASSERT_EQ(3u, loaded->GetCount());
    EXPECT_EQ("PROP_BOOL", loaded->GetAt(0)->GetTypeName());
    EXPECT_EQ("v0001PSTestGroup", loaded->GetItemName(1));
    auto* loadedGroup = dynamic_cast<PSTestGroup*>(loaded->GetAt(1));
    ASSERT_NE(nullptr, loadedGroup);
    EXPECT_EQ(32, loadedGroup->iCount.value);
    // Value 30 belongs to eHigh, the third entry, hence choice 2.
    EXPECT_EQ(2, loadedGroup->eMode.GetChoice());
    auto* loadedInner = dynamic_cast<CPSPropertiesVectorImpl*>(loaded->GetAt(2));
    ASSERT_NE(nullptr, loadedInner);
    EXPECT_EQ(1u, loadedInner->GetCount());
    EXPECT_EQ(2, loaded->GetChoice());
    EXPECT_EQ(1, loaded->GetDefault());
    // Comparing a second save covers the fields not checked one by one, those of the inner list
    // too.
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST_F(PropsVector, ListedNamesWithoutElementsOrClasses) {
    std::unique_ptr<CPSPropertiesVectorImpl> list = LoadAs<CPSPropertiesVectorImpl>(
        R"(<CPSPropertiesVectorImpl m_lChoice="0" m_lDefChoice="0" )"
        R"(m_vsItemsName="v0000PROP_BOOL;A_Zv0001Unregistered;A_Zabc;A_Zv01;A_Z" />)");
    // No class is registered as "Unregistered", and "abc" and "v01" are too short for 'v' plus
    // four digits.
    ASSERT_NE(nullptr, list);
    // The listed PROP_BOOL without element is a fresh one; the others give no item.
    ASSERT_EQ(1u, list->GetCount());
    auto* fresh = dynamic_cast<PROP_BOOL*>(list->GetAt(0));
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(3, fresh->lType);
    // The listed names stay even where no item came of them, so after loading this count can
    // exceed GetCount.
    EXPECT_EQ(4u, list->m_vsItemsName.items.size());
}

TEST_F(PropsVector, ListAsAMemberOfADocument) {
    PSTestDocument document;
    document.wsTitle = u"profiles";
    document.vItems.AddItem(new PSTestScalars);
    const std::string text = SaveText(document);
    std::unique_ptr<PSTestDocument> loaded = LoadAs<PSTestDocument>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1u, loaded->vItems.GetCount());
    EXPECT_EQ(u"profiles", loaded->wsTitle);
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST_F(PropsVector, ContainerReadsTheChildItNames) {
    CEMBPSObjectContainer fresh;
    EXPECT_EQ((std::vector<std::string>{"AATypeName", "AB"}), KeysOf(*fresh.GetReadProperties()));
    EXPECT_EQ(R"(<CEMBPSObjectContainer AATypeName="" />)", SaveText(fresh));

    // The attributes stand in the order in which saving writes them, because the saved text is
    // compared with this one character by character.
    const std::string text =
        R"(<CEMBPSObjectContainer AATypeName="PROP_BOOL">)"
        R"(<PROP_BOOL defValue="true" dwDescrSID="0" dwNameSID="0" hrChangeable="0" )"
        R"(hrVisible="0" lType="3" sDescr="" sName="child" value="false" /></CEMBPSObjectContainer>)";
    std::unique_ptr<CEMBPSObjectContainer> container = LoadAs<CEMBPSObjectContainer>(text);
    ASSERT_NE(nullptr, container);
    auto* child = dynamic_cast<PROP_BOOL*>(container->GetChild());
    ASSERT_NE(nullptr, child);
    EXPECT_EQ("child", child->sName);
    EXPECT_FALSE(child->value);
    EXPECT_EQ(text, SaveText(*container));

    std::unique_ptr<CEMBPSObjectContainer> empty = LoadAs<CEMBPSObjectContainer>(
        R"(<CEMBPSObjectContainer AATypeName=""><PROP_BOOL /></CEMBPSObjectContainer>)");
    ASSERT_NE(nullptr, empty);
    // The type name decides, not the element: with an empty name the PROP_BOOL element is passed
    // over.
    EXPECT_EQ(nullptr, empty->GetChild());

    std::unique_ptr<CEMBPSObjectContainer> unknown = LoadAs<CEMBPSObjectContainer>(
        R"(<CEMBPSObjectContainer AATypeName="Nope"><Nope /></CEMBPSObjectContainer>)");
    ASSERT_NE(nullptr, unknown);
    EXPECT_EQ(nullptr, unknown->GetChild());
    // An unknown class does not fail the load. The name is kept and written again, but the child
    // element is lost.
    EXPECT_EQ(R"(<CEMBPSObjectContainer AATypeName="Nope" />)", SaveText(*unknown));
}

TEST_F(PropsVector, ContainerWithoutChildElementHoldsAFreshChild) {
    std::unique_ptr<CEMBPSObjectContainer> container =
        LoadAs<CEMBPSObjectContainer>(R"(<CEMBPSObjectContainer AATypeName="PROP_GUID" />)");
    ASSERT_NE(nullptr, container);
    // The type name alone is enough to create the child, just as a listed name without an element
    // gives the list a fresh item.
    EXPECT_NE(nullptr, dynamic_cast<PROP_GUID*>(container->GetChild()));
}

} // namespace
