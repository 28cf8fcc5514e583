// The code path of the byte primitives: chosen once by ippStaticInit, plain until then (internal
// to the IPP stand-in).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/ipp/cpu_features.h"
#include "platform/ipp/ipp_core.h"

namespace korvan_ipp {

struct PrimitiveTable {
    const char* name;
    KorvanIppPathLevel level;
    void (*copy)(const uint8_t* src, uint8_t* dst, size_t len);
    void (*set)(uint8_t value, uint8_t* dst, size_t len);
};

// The plain path: byte loops, the reference the fast paths are tested against.
const PrimitiveTable& PlainPath();
const PrimitiveTable& Path();
void SelectPath(const CpuFeatures& features);

} // namespace korvan_ipp
