// KorvanPropertyAVCProfile: the flat form of an encoder configuration, every setting a value
// property of its own without option groups (settings tabled in profile_flat.def). It is one of
// the document types the encoder accepts, the form the built-in defaults are written in, and the
// object an in-process caller may hand to the encoder; it reaches the settings block only through
// its conversion into the structured profile.
//
// Unlike the option groups it hands out its list and description through CPSDOM and reports kind
// 4. Its positions are not persisted.
#pragma once

#include "encoder_settings/settings_list.h"
#include "props/byte_buffer.h"
#include "props/value_properties.h"

// Bases in declaration order: CPSDOM, the description part, the enumerator list. The value
// operations of the list consider only its enumeration-entry settings.
class KorvanPropertyAVCProfile
    : public CKorvanSettingsList<KorvanPropertyAVCProfile, KorvanFlatProfileRules,
                                 CPSCommonPropertyInfoImpl, CPSStaticEnumertorList> {
public:
    static constexpr char kTypeName[] = "KorvanPropertyAVCProfile";

    // Display name and description "H264 Video Encoder"; every setting fresh; 64 listed settings.
    KorvanPropertyAVCProfile();

    static void DescribeFields(CPSFieldTable<KorvanPropertyAVCProfile>& t);
    void FillList() override;

#define KORVAN_FLAT(key, Class) Class key;
#define KORVAN_FLAT_UNLISTED(key, Class) Class key;
#define KORVAN_FLAT_BUFFER(key) CPSByteBuffer key;
#define KORVAN_FLAT_UNKEYED(key, Class) Class key;
#include "encoder_settings/profile_flat.def"
};
