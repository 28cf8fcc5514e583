// The nine option groups into which the structured profile divides the encoder's options. A
// group embeds one member property per option (ranged numbers, booleans, texts, a GUID and
// settings enumerations), carries a description of its own and lists its members. The members,
// their texts, values, defaults, ranges and steps are tabled in option_groups.def.
//
// Code outside a group reaches a member by its name, which is also its key in documents. Only
// the members' own setters test ranges; loading a document assigns every field as it stands.
#pragma once

#include "encoder_settings/settings_enums.h"
#include "encoder_settings/settings_list.h"
#include "props/value_properties.h"

// The order of a group's description and list bases, by shape.
template <int kShape> struct KorvanGroupShape;
template <> struct KorvanGroupShape<1> {
    using First = CPSCommonPropertyInfoImpl;
    using Second = CPSStaticListBaseImpl;
};
template <> struct KorvanGroupShape<2> {
    using First = CPSStaticListBaseImpl;
    using Second = CPSCommonPropertyInfoImpl;
};
// The value operations of an enumerator list find nothing in a group: its members are no
// enumeration entries.
template <> struct KorvanGroupShape<3> {
    using First = CPSStaticEnumertorList;
    using Second = CPSCommonPropertyInfoImpl;
};

// Kind -1; GetStaticList and GetCommonInfo answer NULL (code that needs them holds the concrete
// type); SetDefault past the end keeps the old default.
template <class Derived, int kShape>
using CKorvanOptionGroup =
    CKorvanSettingsList<Derived, KorvanGroupRules, typename KorvanGroupShape<kShape>::First,
                        typename KorvanGroupShape<kShape>::Second>;

#define KORVAN_GROUP(Class, shape, name)                                                           \
    class Class : public CKorvanOptionGroup<Class, shape> {                                        \
    public:                                                                                        \
        static constexpr char kTypeName[] = #Class;                                                \
        Class();                                                                                   \
        static void DescribeFields(CPSFieldTable<Class>& t);                                       \
        void FillList() override;
#define KORVAN_GROUP_KEYED(key, Class) Class key;
#define KORVAN_GROUP_UNKEYED(key, Class) Class key;
#define KORVAN_GROUP_END(Class)                                                                    \
    }                                                                                              \
    ;
#include "encoder_settings/option_groups.def"
