// KorvanAVCEncoderEUProfile: the end-user profile, a named encoder configuration as the settings
// page keeps it: one value cell per option (cells tabled in profile_end_user.def), no texts,
// ranges or lists. In a document it is an element without attributes holding one element per
// cell.
#pragma once

#include <string>

#include "encoder_settings/value_cell.h"
#include "props/persistable.h"

class KorvanAVCEncoderEUProfile : public CPSPersistable<KorvanAVCEncoderEUProfile> {
public:
    static constexpr char kTypeName[] = "KorvanAVCEncoderEUProfile";

    static void DescribeFields(CPSFieldTable<KorvanAVCEncoderEUProfile>& t);

#define KORVAN_EU_CELL(key, T) VP<T> key;
#include "encoder_settings/profile_end_user.def"
};
