// Field tables (key order, one shared table per class) and the class registry.
#include <algorithm>
#include <thread>

#include "props_test_support.h"

namespace {

// Keys chosen to cross every boundary of byte order: digits, capitals, "_", small letters and
// a key that begins another.
class PSOrderProbe : public CPSPersistable<PSOrderProbe> {
public:
    static constexpr char kTypeName[] = "PSOrderProbe";
    static void DescribeFields(CPSFieldTable<PSOrderProbe>& t) {
        // The keys go in unsorted and share one member, since the test looks only at their order.
        t.Add("b", &PSOrderProbe::a);
        t.Add("B", &PSOrderProbe::a);
        t.Add("_x", &PSOrderProbe::a);
        t.Add("1a", &PSOrderProbe::a);
        t.Add("ab", &PSOrderProbe::a);
        t.Add("a", &PSOrderProbe::a);
    }
    LONG a = 0;
};

// Used by the lazy-registration test only, so nothing else requests its table first.
class PSLateClass : public CPSPersistable<PSLateClass> {
public:
    static constexpr char kTypeName[] = "PSLateClass";
    static void DescribeFields(CPSFieldTable<PSLateClass>& t) { PS_FIELD(t, lValue); }
    LONG lValue = 0;
};

// Shares its type name with PSSecondOwner, so the two compete for one registry entry and the order
// in which their tables are requested decides which is created.
class PSFirstOwner : public CPSPersistable<PSFirstOwner> {
public:
    static constexpr char kTypeName[] = "PSSharedName";
    static void DescribeFields(CPSFieldTable<PSFirstOwner>&) {}
};

class PSSecondOwner : public CPSPersistable<PSSecondOwner> {
public:
    static constexpr char kTypeName[] = "PSSharedName";
    static void DescribeFields(CPSFieldTable<PSSecondOwner>&) {}
};

// The concurrent test should be the first to request this table and that of PSRaceB; an earlier
// request would register the class and leave nothing to race.
struct PSRaceA : CPSPersistable<PSRaceA> {
    static constexpr char kTypeName[] = "PSRaceA";
    static void DescribeFields(CPSFieldTable<PSRaceA>&) {}
};

struct PSRaceB : CPSPersistable<PSRaceB> {
    static constexpr char kTypeName[] = "PSRaceB";
    static void DescribeFields(CPSFieldTable<PSRaceB>&) {}
};

// Overrides only the table and the type name, as a minimal persistable class.
class PSBareObject : public CPSDOM {
public:
    std::string GetTypeName() const override { return "PSBareObject"; }
    PSPropertyMap* GetReadProperties() override { return &table; }
    PSPropertyMap* GetWriteProperties() override { return &table; }
    PSPropertyMap table;
};

TEST(PropsFieldTable, KeysIterateInByteOrder) {
    // By byte value '1' is 0x31, 'B' 0x42, '_' 0x5F and 'a' 0x61, and a key comes before a longer
    // one that begins with it, so "a" precedes "ab". An order that ignored case would put "B" next
    // to "b".
    EXPECT_EQ((std::vector<std::string>{"1a", "B", "_x", "a", "ab", "b"}),
              KeysOf(*PSOrderProbe::StaticProperties()));
}

TEST(PropsFieldTable, SystemKeysSortAsDocumentsList) {
    // Pairs from the settings documents; each first key sorts before the second.
    const std::pair<std::string, std::string> pairs[] = {
        {"AATypeName", "AB"},
        {"dwDescrSID", "dwNameSID"},
        {"m_lChoice", "m_lDefChoice"},
        {"m_lDefChoice", "m_vsItemsName"},
        {"m_vsItemsName", "st"},
        {"st", "v0000PROP_BOOL"},
        {"oBFRames", "oInput"},
        {"oInput", "oMBPatitions"},
        {"oMBPatitions", "oMotionEstimation"},
    };
    for (const auto& [first, second] : pairs)
        EXPECT_TRUE(PSPropertyMap::key_compare()(first, second)) << first << " < " << second;
}

TEST(PropsFieldTable, ValuePropertiesPersistTheirKeysInOrder) {
    // The whole list is compared, so an added, renamed or dropped field fails here. Against the
    // numeric property, PROP_BOOL lacks maxValue, minValue and step but has lType, and
    // PROP_ENUM_ENTRY has lValue in place of value and neither defValue nor hrChangeable.
    EXPECT_EQ((std::vector<std::string>{"defValue", "dwDescrSID", "dwNameSID", "hrChangeable",
                                        "hrVisible", "maxValue", "minValue", "sDescr", "sName",
                                        "step", "value"}),
              KeysOf(*CPSTemplProp<INT>::StaticProperties()));
    EXPECT_EQ(11u, CPSTemplProp<double>::StaticProperties()->size());
    EXPECT_EQ((std::vector<std::string>{"defValue", "dwDescrSID", "dwNameSID", "hrChangeable",
                                        "hrVisible", "lType", "sDescr", "sName", "value"}),
              KeysOf(*PROP_BOOL::StaticProperties()));
    EXPECT_EQ((std::vector<std::string>{"dwDescrSID", "dwNameSID", "hrVisible", "lValue", "sDescr",
                                        "sName"}),
              KeysOf(*PROP_ENUM_ENTRY::StaticProperties()));
    EXPECT_EQ((std::vector<std::string>{"bCanNullLength", "defValue", "dwDescrSID", "dwNameSID",
                                        "hrChangeable", "hrVisible", "sDescr", "sName", "value"}),
              KeysOf(*PROP_STRING::StaticProperties()));
    EXPECT_EQ(9u, PROP_WSTRING::StaticProperties()->size());
    EXPECT_EQ(8u, PROP_GUID::StaticProperties()->size());
}

TEST(PropsFieldTable, OneTableSharedByEveryInstance) {
    PROP_BOOL a;
    PROP_BOOL b;
    // Pointer equality shows that reading, writing and the static accessor reach the same table,
    // so a change made through one object would hold for the whole class.
    EXPECT_EQ(a.GetReadProperties(), a.GetWriteProperties());
    EXPECT_EQ(a.GetReadProperties(), b.GetWriteProperties());
    EXPECT_EQ(PROP_BOOL::StaticProperties(), b.GetReadProperties());
}

TEST(PropsClassRegistry, ClassBecomesCreatableWhenItsTableIsFirstRequested) {
    // This must be the first use of the table in the process; an earlier request would already
    // have registered the class.
    EXPECT_EQ(nullptr, PSCreateObject("PSLateClass"));
    PSLateClass instance; // constructing does not register
    EXPECT_EQ(nullptr, PSCreateObject("PSLateClass"));
    // The returned table is not needed: building it on this first request is what registers the
    // class.
    instance.GetWriteProperties();
    std::unique_ptr<CPSDOM> created(PSCreateObject("PSLateClass"));
    ASSERT_NE(nullptr, created);
    EXPECT_EQ("PSLateClass", created->GetTypeName());
    EXPECT_NE(nullptr, dynamic_cast<PSLateClass*>(created.get()));
}

TEST(PropsClassRegistry, FirstRegistrationOfANameWins) {
    // The order matters: the first call claims the name, and the second finds it taken and leaves
    // the entry alone.
    PSFirstOwner::StaticProperties();
    PSSecondOwner::StaticProperties();
    std::unique_ptr<CPSDOM> created(PSCreateObject("PSSharedName"));
    EXPECT_NE(nullptr, dynamic_cast<PSFirstOwner*>(created.get()));
}

TEST(PropsClassRegistry, UnknownNamesCreateNothing) {
    // Fills the registry first, so the null results below come from the names and not from an
    // empty registry; the last check confirms that PROP_BOOL is there. Names match exactly,
    // including case and a trailing space.
    RegisterTestClasses();
    EXPECT_EQ(nullptr, PSCreateObject(""));
    EXPECT_EQ(nullptr, PSCreateObject("PROP_bool"));
    EXPECT_EQ(nullptr, PSCreateObject("PROP_BOOL "));
    EXPECT_NE(PSGetClassRegistry().end(), PSGetClassRegistry().find("PROP_BOOL"));
}

TEST(PropsClassRegistry, RegistersTheFrameworkTypeNames) {
    RegisterTestClasses();
    for (const char* name : {"CSampleProperty_int", "CSampleProperty_double", "PROP_BOOL",
                             "PROP_ENUM_ENTRY", "PROP_STRING", "PROP_WSTRING", "PROP_GUID",
                             "CPSPropertiesVectorImpl", "CEMBPSObjectContainer"}) {
        std::unique_ptr<CPSDOM> created(PSCreateObject(name));
        ASSERT_NE(nullptr, created) << name;
        // Compares what the object reports with the name it was created by, since a class
        // registered under a wrong name would still create something.
        EXPECT_EQ(name, created->GetTypeName());
    }
}

TEST(PropsClassRegistry, TablesBuiltConcurrentlyRegisterEveryClass) {
    // Two settings holders built on two threads request tables at the same time.
    std::thread first([] { PSRaceA::StaticProperties(); });
    std::thread second([] { PSRaceB::StaticProperties(); });
    // Both joins come before the lookups, so the registry is read after both registrations are
    // done; a lost insertion would show as a null object.
    first.join();
    second.join();
    std::unique_ptr<CPSDOM> a(PSCreateObject("PSRaceA"));
    std::unique_ptr<CPSDOM> b(PSCreateObject("PSRaceB"));
    EXPECT_NE(nullptr, a);
    EXPECT_NE(nullptr, b);
}

TEST(PropsDom, DefaultPartsAreAbsent) {
    PSBareObject bare;
    // The base reference makes the calls go through CPSDOM, whose defaults answer for what
    // PSBareObject does not override.
    CPSDOM& dom = bare;
    EXPECT_EQ(nullptr, dom.GetPropertiesVector());
    EXPECT_EQ(nullptr, dom.GetStaticList());
    EXPECT_EQ(nullptr, dom.GetCommonInfo());
    EXPECT_EQ(nullptr, dom.GetDependencies());
    EXPECT_EQ(-1, dom.GetKind());
}

TEST(PropsDom, KindCodes) {
    PROP_BOOL boolean;
    PROP_ENUM_ENTRY entry;
    CPSTemplProp<double> number;
    PSTestEnum enumeration;
    CPSPropertiesVectorImpl list;
    CEMBPSObjectContainer container;
    // Single values answer 0, an enumeration 2 and an enumeration entry 3; the list and the
    // container answer -1, the same as a class that does not override GetKind.
    EXPECT_EQ(0, boolean.GetKind());
    EXPECT_EQ(0, number.GetKind());
    EXPECT_EQ(3, entry.GetKind());
    EXPECT_EQ(2, enumeration.GetKind());
    EXPECT_EQ(-1, list.GetKind());
    EXPECT_EQ(-1, container.GetKind());
}

} // namespace
