#include "encoder_settings/option_groups.h"

namespace {

// Texts, then every number assigned directly: no range check, no notification.
template <class T>
void InitRanged(CPSTemplProp<T>& member, const char* name, const char* descr, T value, T def,
                T minimum, T maximum, T step) {
    member.SetInfo(name, 0, descr, 0, 0, 0);
    member.value = value;
    member.defValue = def;
    member.minValue = minimum;
    member.maxValue = maximum;
    member.step = step;
}

void InitBool(PROP_BOOL& member, const char* name, const char* descr, bool value, bool def) {
    member.SetInfo(name, 0, descr, 0, 0, 0);
    member.value = value;
    member.defValue = def;
    member.lType = 3;
}

} // namespace

// Constructors: the group's own name, then each member's texts and numbers; enumerations and the
// plain text members keep what their own constructors give them.
#define KORVAN_GROUP(Class, shape, name)                                                           \
    Class::Class() {                                                                               \
        sName = name;
#define KORVAN_GROUP_INT(key, name, descr, value, def, minimum, maximum, step)                     \
    InitRanged<INT>(key, name, descr, value, def, minimum, maximum, step);
#define KORVAN_GROUP_DOUBLE(key, name, descr, value, def, minimum, maximum, step)                  \
    InitRanged<double>(key, name, descr, value, def, minimum, maximum, step);
#define KORVAN_GROUP_BOOL(key, name, descr, value, def) InitBool(key, name, descr, value, def);
#define KORVAN_GROUP_FOURCC(key, name, descr)                                                      \
    key.SetInfo(name, 0, descr, 0, 0, 0);                                                          \
    key.SetDefaultFourCC();
#define KORVAN_GROUP_GUID(key, name, descr) key.SetInfo(name, 0, descr, 0, 0, 0);
#define KORVAN_GROUP_END(Class)                                                                    \
    Class::FillList();                                                                             \
    }
#include "encoder_settings/option_groups.def"

// Field tables: the description, both positions and one nested element per keyed member.
#define KORVAN_GROUP(Class, shape, name)                                                           \
    void Class::DescribeFields(CPSFieldTable<Class>& t) {                                          \
        using Self = Class;                                                                        \
        PSAddDescriptionFields(t);                                                                 \
        DescribePositionFields(t);
#define KORVAN_GROUP_KEYED(key, Class) t.Add(#key, &Self::key);
#define KORVAN_GROUP_END(Class) }
#include "encoder_settings/option_groups.def"

// Lists: every member in member order, the one without key included.
#define KORVAN_GROUP(Class, shape, name) void Class::FillList() {
#define KORVAN_GROUP_KEYED(key, Class) AppendMember(&key);
#define KORVAN_GROUP_UNKEYED(key, Class) AppendMember(&key);
#define KORVAN_GROUP_END(Class)                                                                    \
    dwDefault = dwUserChoice = 0;                                                                  \
    }
#include "encoder_settings/option_groups.def"
