#include "encoder_settings/settings_registration.h"

#include <mutex>

#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "encoder_settings/profile_flat.h"
#include "encoder_settings/profile_structured.h"
#include "props/object_container.h"
#include "props/properties_vector.h"

namespace {

// Requesting a class's field table registers it; no instance is needed. The enumerations are
// requested as well, which otherwise become known only when a profile holding them is first
// written or read.
void RegisterAll() {
    CEMBPSObjectContainer::EnsureRegistered();
    CPSPropertiesVectorImpl::EnsureRegistered();
    KorvanPropertyAVCProfile::StaticProperties();
    KorvanPropertyAVCProfile2::StaticProperties();
#define KORVAN_GROUP(Class, shape, name) Class::StaticProperties();
#include "encoder_settings/option_groups.def"
#define KORVAN_ENUM(Class, name, descr) Class::StaticProperties();
#include "encoder_settings/settings_enums.def"
    KorvanAVCEncoderEUProfile::StaticProperties();
    KorvaEncoderState::StaticProperties();
    KorvanEncoderPropertyPageControl::StaticProperties();
}

} // namespace

void KorvanRegisterSettingsClasses() {
    static std::once_flag once;
    std::call_once(once, RegisterAll);
}
