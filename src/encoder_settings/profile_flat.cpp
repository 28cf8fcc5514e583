/*
 * Expands one settings table twice, first to name the persisted fields, then to fill the list
 * during construction.
 */
#include "encoder_settings/profile_flat.h"

namespace {

constexpr char kEncoderName[] = "H264 Video Encoder";

} // namespace

KorvanPropertyAVCProfile::KorvanPropertyAVCProfile() {
    sName = kEncoderName;
    sDescr = kEncoderName;
    KorvanPropertyAVCProfile::FillList();
}

void KorvanPropertyAVCProfile::DescribeFields(CPSFieldTable<KorvanPropertyAVCProfile>& t) {
    using Self = KorvanPropertyAVCProfile;
#define KORVAN_FLAT(key, Class) t.Add(#key, &Self::key);
// Unlisted settings and buffers are persisted too, though FillList never appends them.
#define KORVAN_FLAT_UNLISTED(key, Class) t.Add(#key, &Self::key);
#define KORVAN_FLAT_BUFFER(key) t.Add(#key, &Self::key);
#include "encoder_settings/profile_flat.def"
    PSAddDescriptionFields(t);
}

void KorvanPropertyAVCProfile::FillList() {
// The list receives member addresses in table order, so reordering rows shifts positions.
#define KORVAN_FLAT(key, Class) AppendMember(&key);
#include "encoder_settings/profile_flat.def"
    dwDefault = dwUserChoice = 0;
}
