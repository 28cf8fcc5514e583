/*
 * Frees a field table allocated with new; null does nothing.
 */
#include "props/property_impl.h"

void PSDeletePropertyMap(PSPropertyMap* table) {
    delete table;
}
