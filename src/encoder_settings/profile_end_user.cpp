/*
 * Instantiates the cell template for six value types and enters every tabled cell in the field
 * table under its member name.
 */
#include "encoder_settings/profile_end_user.h"

template class VP<LONG>;
template class VP<bool>;
template class VP<double>;
template class VP<std::string>;
template class VP<std::u16string>;
template class VP<GUID>;

void KorvanAVCEncoderEUProfile::DescribeFields(CPSFieldTable<KorvanAVCEncoderEUProfile>& t) {
    using Self = KorvanAVCEncoderEUProfile;
#define KORVAN_EU_CELL(key, T) t.Add(#key, &Self::key);
#include "encoder_settings/profile_end_user.def"
}
