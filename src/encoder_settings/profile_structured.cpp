#include "encoder_settings/profile_structured.h"

#include "encoder_settings/profile_end_user.h"

KorvanPropertyAVCProfile2::KorvanPropertyAVCProfile2() {
    // Documents name the groups and the end-user profile (in the page-control document's list)
    // by type; requesting their tables registers them. That needs no instance, so none is built.
    // The enumerations are not registered here: they become known when a group or profile that
    // holds them is first written or read.
#define KORVAN_GROUP(Class, shape, name) Class::StaticProperties();
#include "encoder_settings/option_groups.def"
    KorvanAVCEncoderEUProfile::StaticProperties();
    KorvanPropertyAVCProfile2::FillList();
}

void KorvanPropertyAVCProfile2::DescribeFields(CPSFieldTable<KorvanPropertyAVCProfile2>& t) {
    PSAddDescriptionFields(t);
    DescribePositionFields(t);
#define KORVAN_PROFILE2_FIELD(Class, key) PS_FIELD(t, key);
    KORVAN_PROFILE2_MEMBERS(KORVAN_PROFILE2_FIELD, KORVAN_PROFILE2_FIELD)
#undef KORVAN_PROFILE2_FIELD
}

void KorvanPropertyAVCProfile2::FillList() {
#define KORVAN_PROFILE2_APPEND(Class, key) AppendMember(&key);
#define KORVAN_PROFILE2_SKIP(Class, key)
    KORVAN_PROFILE2_MEMBERS(KORVAN_PROFILE2_APPEND, KORVAN_PROFILE2_SKIP)
#undef KORVAN_PROFILE2_APPEND
#undef KORVAN_PROFILE2_SKIP
    dwUserChoice = dwDefault = 0;
}
