#include "encoder_settings/settings_enums.h"

// The field tables: the description, both positions and one nested entry element per key.
#define KORVAN_ENUM(Class, name, descr)                                                            \
    void Class::DescribeFields(CPSFieldTable<Class>& t) {                                          \
        using Self = Class;                                                                        \
        PSAddDescriptionFields(t);                                                                 \
        DescribePositionFields(t);
#define KORVAN_ENUM_ENTRY(key, value, name, descr, hidden) t.Add(#key, &Self::key);
#define KORVAN_ENUM_END(Class) }
#include "encoder_settings/settings_enums.def"

// The lists: every entry in position order, the first one chosen and default.
#define KORVAN_ENUM(Class, name, descr) void Class::FillList() {
#define KORVAN_ENUM_ENTRY(key, value, name, descr, hidden) AppendMember(&key);
#define KORVAN_ENUM_END(Class)                                                                     \
    dwDefault = dwUserChoice = 0;                                                                  \
    }
#include "encoder_settings/settings_enums.def"
