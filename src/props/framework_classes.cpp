/*
 * Registers the framework's classes as a side effect: StaticProperties builds a class's field
 * table, which registers it, and EnsureRegistered does so directly for the other two.
 */
#include "props/framework_classes.h"

#include "props/object_container.h"
#include "props/properties_vector.h"
#include "props/value_properties.h"

void PSRegisterFrameworkClasses() {
    CPSTemplProp<INT>::StaticProperties();
    CPSTemplProp<double>::StaticProperties();
    PROP_BOOL::StaticProperties();
    PROP_ENUM_ENTRY::StaticProperties();
    PROP_STRING::StaticProperties();
    PROP_WSTRING::StaticProperties();
    PROP_GUID::StaticProperties();
    CPSPropertiesVectorImpl::EnsureRegistered();
    CEMBPSObjectContainer::EnsureRegistered();
}
