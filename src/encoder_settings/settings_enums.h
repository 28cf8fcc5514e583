// The nine settings enumerations: for one encoder option each, a fixed, ordered set of named
// choices (PROP_ENUM_ENTRY members, addressed by position and by value) with a chosen and a
// default entry. Their entries and texts are tabled in settings_enums.def.
//
// A fresh enumeration has its first entry chosen and as default. Loading a document assigns the
// positions and the entries' fields without any check, so a document can carry a position past
// the end or give an entry another value; the value operations then work on what was read.
#pragma once

#include "encoder_settings/settings_list.h"
#include "props/value_properties.h"

// Bases in declaration order: CPSDOM, the enumerator list, the description part. Kind 2; the list
// and the description are handed out through CPSDOM; a refused default resets to position 0.
template <class Derived>
using CKorvanSettingsEnum = CKorvanSettingsList<Derived, KorvanEnumerationRules,
                                                CPSStaticEnumertorList, CPSCommonPropertyInfoImpl>;

#define KORVAN_ENUM(Class, name, descr)                                                            \
    class Class : public CKorvanSettingsEnum<Class> {                                              \
    public:                                                                                        \
        static constexpr char kTypeName[] = #Class;                                                \
        Class() {                                                                                  \
            sName = name;                                                                          \
            sDescr = descr;                                                                        \
            Class::FillList();                                                                     \
        }                                                                                          \
        static void DescribeFields(CPSFieldTable<Class>& t);                                       \
        void FillList() override;
#define KORVAN_ENUM_ENTRY(key, value, name, descr, hidden)                                         \
    PROP_ENUM_ENTRY key{name, 0, descr, 0, hidden, value};
#define KORVAN_ENUM_END(Class)                                                                     \
    }                                                                                              \
    ;
#include "encoder_settings/settings_enums.def"
