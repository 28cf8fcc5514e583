// Intel IPP's basic types and status codes.
#pragma once

#include <cstdint>

// The decoding kit takes its fixed-width types from here too.
typedef uint8_t Ipp8u;
typedef int8_t Ipp8s;
typedef uint16_t Ipp16u;
typedef int16_t Ipp16s;
typedef uint32_t Ipp32u;
typedef int32_t Ipp32s;
typedef uint64_t Ipp64u;
typedef int64_t Ipp64s;
typedef float Ipp32f;
typedef double Ipp64f;

// Negative values are errors, positive ones warnings.
enum IppStatus : int {
    ippStsNullPtrErr = -8,
    ippStsSizeErr = -6,
    ippStsErr = -2,
    ippStsNoErr = 0,
    ippStsNonIntelCpu = 20,
};
