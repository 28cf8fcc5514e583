// Value properties: fresh values, setters, descriptions and notifications.
#include <cmath>

#include "props_test_support.h"

namespace {

// Counts the notifications a property sends.
class CountingListener : public CPSDependencyListener {
public:
    // Keeps the latest call beside the count, so a test can check how often it was called as well
    // as by whom.
    HRESULT OnNotify(CPSDOM* sender, LONG reason) override {
        ++count;
        lastSender = sender;
        lastReason = reason;
        return S_OK;
    }
    int count = 0;
    CPSDOM* lastSender = nullptr;
    // Starts at -1 because the setters send reason 0; an untouched listener thus differs from a
    // notified one.
    LONG lastReason = -1;
};

// A property joined to its own listener by address, so the pair has to stay where it was built.
template <class Property> struct Listened {
    // The body runs after both members are constructed, so the address is that of a finished
    // listener although it is declared second.
    Listened() { property.SetListener(&listener); }
    Property property;
    CountingListener listener;
};

TEST(PropsValueProperties, FreshValuesAndTypeNames) {
    CPSTemplProp<INT> i;
    CPSTemplProp<double> d;
    PROP_BOOL b;
    PROP_ENUM_ENTRY e;
    PROP_STRING s;
    PROP_WSTRING w;
    PROP_GUID g;
    EXPECT_EQ("CSampleProperty_int", i.GetTypeName());
    EXPECT_EQ("CSampleProperty_double", d.GetTypeName());
    EXPECT_EQ("PROP_BOOL", b.GetTypeName());
    EXPECT_EQ("PROP_ENUM_ENTRY", e.GetTypeName());
    EXPECT_EQ("PROP_STRING", s.GetTypeName());
    EXPECT_EQ("PROP_WSTRING", w.GetTypeName());
    EXPECT_EQ("PROP_GUID", g.GetTypeName());

    // The flags hold HRESULT values, where 0 (S_OK) means yes and 1 (S_FALSE) means no. A fresh
    // numeric property is therefore neither visible nor changeable, while a fresh PROP_BOOL is
    // both.
    EXPECT_EQ(1, i.hrVisible);
    EXPECT_EQ(1, i.hrChangeable);
    EXPECT_EQ(0, i.value + i.defValue + i.maxValue + i.minValue + i.step);
    EXPECT_EQ(0.0, d.value + d.defValue + d.maxValue + d.minValue + d.step);
    EXPECT_EQ(0, b.hrVisible);
    EXPECT_EQ(0, b.hrChangeable);
    EXPECT_TRUE(b.value);
    EXPECT_TRUE(b.defValue);
    EXPECT_EQ(3, b.lType);
    EXPECT_EQ(1, e.hrVisible);
    EXPECT_EQ(0, e.lValue);
    EXPECT_TRUE(s.bCanNullLength);
    EXPECT_TRUE(w.bCanNullLength);
    EXPECT_TRUE(s.value.empty() && w.value.empty());
    EXPECT_EQ(GUID{}, g.value);
    EXPECT_EQ(GUID{}, g.defValue);
    EXPECT_EQ(0, g.hrVisible);
    // The element type is spelled out because the addresses have different types and share only
    // their base class.
    for (CPSCommonPropertyInfo* info :
         std::initializer_list<CPSCommonPropertyInfo*>{&i, &d, &b, &e, &s, &w, &g}) {
        EXPECT_TRUE(info->GetName().empty());
        EXPECT_TRUE(info->GetDescr().empty());
        EXPECT_EQ(0u, info->GetNameSID());
        EXPECT_EQ(0u, info->GetDescrSID());
    }
}

TEST(PropsValueProperties, PartsAndTypeCodes) {
    CPSTemplProp<INT> i;
    PROP_BOOL b;
    PROP_ENUM_ENTRY e;
    PROP_STRING s;
    PROP_WSTRING w;
    PROP_GUID g;
    // PROP_ENUM_ENTRY and PROP_STRING share code 1, so the code alone does not identify the class.
    const std::pair<CPSDOM*, LONG> types[] = {{&i, 0}, {&b, 3}, {&e, 1}, {&s, 1}, {&w, 2}, {&g, 7}};
    for (const auto& [dom, type] : types) {
        // Fatal, since the next line calls through this pointer.
        ASSERT_NE(nullptr, dom->GetCommonInfo()) << dom->GetTypeName();
        EXPECT_EQ(type, dom->GetCommonInfo()->GetType()) << dom->GetTypeName();
        EXPECT_NE(nullptr, dom->GetDependencies());
        EXPECT_EQ(nullptr, dom->GetStaticList());
        EXPECT_EQ(nullptr, dom->GetPropertiesVector());
    }
    // PROP_BOOL answers from its lType field, so a loaded document can change its type code.
    b.lType = 9;
    EXPECT_EQ(9, b.GetType());
}

TEST(PropsValueProperties, RangedSetter) {
    Listened<CPSTemplProp<INT>> fresh;
    // The three results of the ranged setter differ in meaning: S_FALSE means stored with no range
    // to check, S_OK means stored and inside the range, and E_INVALIDARG means refused.
    EXPECT_EQ(S_FALSE, fresh.property.SetValue(12345)); // equal bounds: no range
    EXPECT_EQ(12345, fresh.property.GetValue());
    EXPECT_EQ(1, fresh.listener.count);

    Listened<CPSTemplProp<INT>> ranged;
    ranged.property.minValue = 4;
    ranged.property.maxValue = 64;
    ranged.property.value = 10;
    // Both bounds belong to the range, so 4 and 64 pass while 3 and 65 fail. The repeated 16 shows
    // that this setter notifies even when the value stays the same, unlike the bool, string and
    // GUID setters.
    const std::pair<INT, HRESULT> cases[] = {{3, E_INVALIDARG}, {65, E_INVALIDARG}, {4, S_OK},
                                             {64, S_OK},        {16, S_OK},         {16, S_OK}};
    INT expected = 10;
    int notifications = 0;
    for (const auto& [v, hr] : cases) {
        EXPECT_EQ(hr, ranged.property.SetValue(v)) << v;
        // A refused value must leave the value and the count as they were, so the expectations
        // move only on S_OK.
        if (hr == S_OK) {
            expected = v;
            ++notifications;
        }
        EXPECT_EQ(expected, ranged.property.value);
        EXPECT_EQ(notifications, ranged.listener.count);
    }
    EXPECT_EQ(static_cast<CPSDOM*>(&ranged.property), ranged.listener.lastSender);
    EXPECT_EQ(0, ranged.listener.lastReason);

    // The bounds differ, so the check applies, and with 10 as minimum and 5 as maximum no number
    // meets both: 7 is below 10, and 11 is above 5.
    CPSTemplProp<INT> inverted;
    inverted.minValue = 10;
    inverted.maxValue = 5;
    for (INT v : {4, 5, 7, 10, 11})
        EXPECT_EQ(E_INVALIDARG, inverted.SetValue(v)) << v;
    EXPECT_EQ(0, inverted.value);
}

TEST(PropsValueProperties, RangedDoubleSetter) {
    CPSTemplProp<double> ratio;
    ratio.minValue = 0.0;
    ratio.maxValue = 1.0;
    EXPECT_EQ(S_OK, ratio.SetValue(0.25));
    EXPECT_EQ(E_INVALIDARG, ratio.SetValue(1.0000001));
    EXPECT_EQ(E_INVALIDARG, ratio.SetValue(-0.5));
    // Both refused values left the earlier 0.25 in place.
    EXPECT_EQ(0.25, ratio.GetValue());
    // Unordered comparisons pass the range test.
    EXPECT_EQ(S_OK, ratio.SetValue(std::nan("")));
    // A NaN is not equal to itself, so an equality check could not confirm that it was stored.
    EXPECT_TRUE(std::isnan(ratio.value));
}

TEST(PropsValueProperties, BoolSetterNotifiesOnlyChanges) {
    Listened<PROP_BOOL> b;
    // A fresh PROP_BOOL already holds true, so this is no change. Both calls return S_FALSE, so
    // the count is what shows whether something changed.
    EXPECT_EQ(S_FALSE, b.property.SetValue(true));
    EXPECT_EQ(0, b.listener.count);
    EXPECT_EQ(S_FALSE, b.property.SetValue(false));
    EXPECT_EQ(1, b.listener.count);
    EXPECT_FALSE(b.property.GetValue());
}

TEST(PropsValueProperties, StringSetters) {
    Listened<PROP_STRING> s;
    EXPECT_EQ(S_FALSE, s.property.SetValue("abc"));
    EXPECT_EQ(S_FALSE, s.property.SetValue("abc"));
    EXPECT_EQ(S_FALSE, s.property.SetValue(""));
    // Three calls but two changes: the second "abc" is silent, and the empty text counts as a
    // change because empty is still allowed.
    EXPECT_EQ(2, s.listener.count);
    // With empty text forbidden the setter has a rule to check, and accepted values now return
    // S_OK instead of S_FALSE. The repeated "x" is accepted without a notification, so the total
    // is 3.
    s.property.bCanNullLength = false;
    EXPECT_EQ(E_INVALIDARG, s.property.SetValue(""));
    EXPECT_EQ(S_OK, s.property.SetValue("x"));
    EXPECT_EQ(S_OK, s.property.SetValue("x"));
    EXPECT_EQ("x", s.property.GetValue());
    EXPECT_EQ(3, s.listener.count);

    PROP_WSTRING w;
    w.bCanNullLength = false;
    EXPECT_EQ(E_INVALIDARG, w.SetValue(u""));
    EXPECT_EQ(S_OK, w.SetValue(u"path"));
    EXPECT_EQ(u"path", w.value);

    PROP_STRING fourcc;
    // Sets the current and the default value together.
    EXPECT_EQ(S_OK, fourcc.SetDefaultFourCC());
    EXPECT_EQ("H264", fourcc.value);
    EXPECT_EQ("H264", fourcc.defValue);
}

TEST(PropsValueProperties, GuidSetter) {
    Listened<PROP_GUID> g;
    const GUID other = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    // A fresh PROP_GUID holds the zero GUID, so this succeeds without notifying. S_OK does not
    // reveal whether the value changed.
    EXPECT_EQ(S_OK, g.property.SetValue(GUID{}));
    EXPECT_EQ(0, g.listener.count);
    EXPECT_EQ(S_OK, g.property.SetValue(other));
    EXPECT_EQ(1, g.listener.count);
    EXPECT_EQ(other, g.property.GetValue());
}

TEST(PropsValueProperties, VisibilityAndChangeability) {
    CPSTemplProp<INT> i;
    PROP_BOOL b;
    PROP_ENUM_ENTRY e;
    PROP_STRING s;
    PROP_GUID g;
    // For each class, the result expected from the two setters. S_FALSE marks a flag that the
    // class does not let them change.
    struct Case {
        CPSCommonPropertyInfo* info;
        HRESULT setVisible;
        HRESULT setChangeable;
    } cases[] = {{&i, S_OK, S_OK},
                 {&b, S_OK, S_OK},
                 {&e, S_OK, S_FALSE},
                 {&s, S_FALSE, S_FALSE},
                 {&g, S_FALSE, S_FALSE}};
    for (const Case& c : cases) {
        // Taken before any setter runs, because a class that refuses must still show these values
        // afterwards.
        const LONG visible = c.info->GetVisible();
        const LONG changeable = c.info->GetChangeable();
        EXPECT_EQ(c.setVisible, c.info->SetVisible(false));
        // SetVisible takes a bool but stores an HRESULT, so false becomes 1 and true becomes 0.
        EXPECT_EQ(c.setVisible == S_OK ? 1 : visible, c.info->GetVisible());
        EXPECT_EQ(c.setVisible, c.info->SetVisible(true));
        EXPECT_EQ(c.setVisible == S_OK ? 0 : visible, c.info->GetVisible());
        EXPECT_EQ(c.setChangeable, c.info->SetChangeable(false));
        EXPECT_EQ(c.setChangeable == S_OK ? 1 : changeable, c.info->GetChangeable());
    }
    // An enum entry accepts a change of visibility but keeps its changeable flag at 1.
    EXPECT_EQ(1, e.GetChangeable());
    EXPECT_EQ(0, s.GetVisible());
}

TEST(PropsValueProperties, SetInfoStoresTheFlagsAsGiven) {
    PROP_STRING s;
    // The flags go in as raw HRESULT values: 1 is stored as 1, without the conversion SetVisible
    // makes. SetInfo can set them on a PROP_STRING even though SetVisible and SetChangeable refuse
    // there.
    EXPECT_EQ(S_OK, s.SetInfo("Name", 11, "Description", 12, 1, 1));
    EXPECT_EQ("Name", s.GetName());
    EXPECT_EQ("Description", s.GetDescr());
    EXPECT_EQ(11u, s.GetNameSID());
    EXPECT_EQ(12u, s.GetDescrSID());
    EXPECT_EQ(1, s.GetVisible());
    EXPECT_EQ(1, s.GetChangeable());
    // Null names are accepted and become empty strings.
    EXPECT_EQ(S_OK, s.SetInfo(nullptr, 0, nullptr, 0, 0, 0));
    EXPECT_TRUE(s.sName.empty());

    PROP_ENUM_ENTRY e("Entry", 1, "Text", 2, 0, 42);
    // An enum entry refuses the whole call, so name, ids and value keep what the constructor gave
    // them.
    EXPECT_EQ(S_FALSE, e.SetInfo("Other", 3, "", 4, 1, 1));
    EXPECT_EQ("Entry", e.GetName());
    EXPECT_EQ(2u, e.GetDescrSID());
    EXPECT_EQ(42, e.lValue);
}

TEST(PropsValueProperties, NotifyRules) {
    PROP_BOOL b;
    EXPECT_EQ(S_FALSE, b.Notify(&b)); // no listener
    EXPECT_EQ(S_FALSE, b.NotifyChanged());
    CountingListener listener;
    b.SetListener(&listener);
    // A null sender is an error once a listener is set, and it does not reach the listener: the
    // count of 1 at the end comes from NotifyChanged alone.
    EXPECT_EQ(E_POINTER, b.Notify(nullptr));
    EXPECT_EQ(S_OK, b.NotifyChanged());
    EXPECT_EQ(static_cast<CPSDOM*>(&b), listener.lastSender);

    PROP_ENUM_ENTRY e;
    e.SetListener(&listener);
    // An enum entry does not pass changes on even with a listener attached.
    EXPECT_EQ(S_FALSE, e.NotifyChanged());
    EXPECT_EQ(1, listener.count);
}

TEST(PropsValueProperties, InterfaceDefaultsDescribeNothing) {
    // Overrides nothing, so the calls below reach the base class defaults.
    class Bare : public CPSCommonPropertyInfo {};
    Bare bare;
    EXPECT_TRUE(bare.GetName().empty());
    // -1 lies outside the codes the value classes report.
    EXPECT_EQ(-1, bare.GetType());
    EXPECT_EQ(1, bare.GetVisible());
    EXPECT_EQ(1, bare.GetChangeable());
    EXPECT_EQ(S_FALSE, bare.SetVisible(true));
    EXPECT_EQ(S_FALSE, bare.SetChangeable(true));
    EXPECT_EQ(S_FALSE, bare.SetInfo("a", 0, "b", 0, 0, 0));
    EXPECT_EQ(1, bare.GetVisible());
}

TEST(PropsValueProperties, EveryValueClassSurvivesSaveLoadSave) {
    RegisterTestClasses();
    CPSTemplProp<INT> i;
    i.SetInfo("Range", 5, "search range", 6, 0, 0);
    i.value = 16;
    i.defValue = 8;
    i.minValue = -4;
    i.maxValue = 64;
    i.step = 4;
    CPSTemplProp<double> d;
    d.value = 0.05;
    d.maxValue = 1e14;
    d.minValue = -1.0 / 3.0;
    PROP_BOOL b;
    b.value = false;
    // Differs from the constructed 3, so it can survive only through the document.
    b.lType = 7;
    PROP_ENUM_ENTRY e("Choice & more", 0, "a \"quoted\" <text>", 0, 0, -70);
    PROP_STRING s;
    // XML parsers may turn a raw line feed or tab in an attribute into a space, so this value
    // shows whether they are kept.
    s.value = "line\nfeed\ttab";
    s.bCanNullLength = false;
    PROP_WSTRING w;
    w.value = u"C:\\Temp\\\u00e9t\u00e9.stats";
    PROP_GUID g;
    g.value = {0x8C77B4BF, 0xB127, 0x48AF, {0x8E, 0x97, 0x1B, 0xF1, 0x0A, 0xF4, 0xEC, 0xBC}};
    // Each object is compared by its two texts. This also holds for doubles such as -1/3, which
    // lose digits in the first save but format the same from then on.
    for (CPSDOM* object : std::initializer_list<CPSDOM*>{&i, &d, &b, &e, &s, &w, &g}) {
        const std::string text = SaveText(*object);
        std::unique_ptr<CPSDOM> loaded = LoadText(text);
        ASSERT_NE(nullptr, loaded) << text;
        EXPECT_EQ(object->GetTypeName(), loaded->GetTypeName());
        EXPECT_EQ(text, SaveText(*loaded));
    }
}

TEST(PropsValueProperties, LoadingAssignsWithoutSettersOrRanges) {
    RegisterTestClasses();
    std::unique_ptr<CPSTemplProp<INT>> i = LoadAs<CPSTemplProp<INT>>(
        R"(<CSampleProperty_int minValue="4" maxValue="64" value="1000" />)");
    ASSERT_NE(nullptr, i);
    // 1000 lies outside 4 to 64, yet it is stored. SetValue would have refused it with
    // E_INVALIDARG.
    EXPECT_EQ(1000, i->value);
    EXPECT_EQ(0, i->hrVisible); // absent: the empty value, not the fresh 1
    std::unique_ptr<PROP_BOOL> b = LoadAs<PROP_BOOL>(R"(<PROP_BOOL lType="12" />)");
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(12, b->GetType());
    EXPECT_FALSE(b->value);
}

} // namespace
