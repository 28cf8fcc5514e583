// KorvanPropertyAVCProfile2: the structured form of a complete encoder configuration, the H.264
// profile and level as two enumerations and the options divided among the nine option groups.
// Every settings form that reaches the packed settings block passes through it, and it is the
// one form that carries the display texts, ranges and flags of every choice for the settings
// page.
#pragma once

#include "encoder_settings/option_groups.h"
#include "encoder_settings/settings_enums.h"
#include "encoder_settings/settings_list.h"

// The members in declaration order: LISTED(Class, key) for the ten the list holds, UNLISTED for
// the parallelization group, which the list leaves out. Every member is persisted under its key.
#define KORVAN_PROFILE2_MEMBERS(LISTED, UNLISTED)                                                  \
    LISTED(KorvanAVCProfileType, eProfileType)                                                     \
    LISTED(KorvanAVCLevel, eLevel)                                                                 \
    LISTED(KorvanAVCMotionEstimation, oMotionEstimation)                                           \
    LISTED(KorvanAVCPreprocessing, oPreprocessing)                                                 \
    LISTED(KorvanAVCMacroblockPartitions, oMBPatitions)                                            \
    LISTED(KorvanAVCRateControl, oRateControl)                                                     \
    LISTED(KorvanAVCBFrames, oBFRames)                                                             \
    LISTED(KorvanAVCStreamControl, oStreamControl)                                                 \
    LISTED(KorvanAVCInputMediaSample, oInput)                                                      \
    LISTED(KorvanAVCOutputMediaSample, oOutput)                                                    \
    UNLISTED(KorvanAVCParallelization, oParallelization)

// Bases in declaration order: CPSDOM, the list, the description part (as the rate-control group).
// Kind -1; the list and the description are reached through the concrete type only.
class KorvanPropertyAVCProfile2
    : public CKorvanSettingsList<KorvanPropertyAVCProfile2, KorvanGroupRules, CPSStaticListBaseImpl,
                                 CPSCommonPropertyInfoImpl> {
public:
    static constexpr char kTypeName[] = "KorvanPropertyAVCProfile2";

    // Every member as its class constructs it, ten listed. Makes the nine group classes and the
    // end-user profile creatable by type name; the profile's own type name becomes known when its
    // field table is first requested.
    KorvanPropertyAVCProfile2();

    static void DescribeFields(CPSFieldTable<KorvanPropertyAVCProfile2>& t);
    void FillList() override;

#define KORVAN_PROFILE2_MEMBER(Class, key) Class key;
    KORVAN_PROFILE2_MEMBERS(KORVAN_PROFILE2_MEMBER, KORVAN_PROFILE2_MEMBER)
#undef KORVAN_PROFILE2_MEMBER
};
