// What CPUID says about the processor (internal to the IPP stand-in).
#pragma once

#include <string>

namespace korvan_ipp {

struct CpuFeatures {
    bool x86 = false;
    bool intel = false;
    bool longMode = false;
    bool sse = false, sse2 = false, sse3 = false, ssse3 = false, sse42 = false;
    bool avx = false, avx2 = false;
    int cacheBytesFromCpuid = 0; // the largest cache CPUID describes, 0 when it says nothing
    int coresFromCpuid = 0;      // cores per package CPUID states, 0 when it says nothing
};

// Read once per process.
const CpuFeatures& Features();

} // namespace korvan_ipp
