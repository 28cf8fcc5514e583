// The property framework in one include: persistable objects and their field tables, the class
// registry, value properties, lists, containers and the XML writer and reader.
#pragma once

#include "props/byte_buffer.h"
#include "props/class_registry.h"
#include "props/dom.h"
#include "props/dom_walk.h"
#include "props/dom_xml.h"
#include "props/enumerator_list.h"
#include "props/framework_classes.h"
#include "props/object_container.h"
#include "props/persistable.h"
#include "props/properties_vector.h"
#include "props/property_impl.h"
#include "props/property_info.h"
#include "props/static_list.h"
#include "props/string_list.h"
#include "props/text_codec.h"
#include "props/text_value.h"
#include "props/value_io.h"
#include "props/value_properties.h"
#include "props/wide_text.h"
