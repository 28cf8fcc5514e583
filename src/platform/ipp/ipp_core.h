// IPP's core services: code-path selection and processor information.
#pragma once

#include "platform/ipp/ipp_types.h"

// Processor kinds as IPP numbers them. Processors newer than IPP's own list are reported by the
// newest instruction set they support (the 64..67 codes, or 96 for 64-bit without SSE3).
enum IppCpuType : int {
    ippCpuUnknown = 0x00,
    ippCpuPP = 0x01,
    ippCpuPMX = 0x02,
    ippCpuPPR = 0x03,
    ippCpuPII = 0x04,
    ippCpuPIII = 0x05,
    ippCpuP4 = 0x06,
    ippCpuP4HT = 0x07,
    ippCpuP4HT2 = 0x08,
    ippCpuCentrino = 0x09,
    ippCpuCoreSolo = 0x0A,
    ippCpuCoreDuo = 0x0B,
    ippCpuITP = 0x10,
    ippCpuITP2 = 0x11,
    ippCpuEM64T = 0x20,
    ippCpuC2D = 0x21,
    ippCpuC2Q = 0x22,
    ippCpuNext = 0x26,
    ippCpuSSE = 0x40,
    ippCpuSSE2 = 0x41,
    ippCpuSSE3 = 0x42,
    ippCpuSSSE3 = 0x43,
    ippCpuX8664 = 0x60,
};

// Selects the code path of the primitives from the processor's instruction sets (CPUID). Until
// it runs the primitives use the plain path. ippStsNoErr, or ippStsNonIntelCpu (a warning) on
// processors of other makers; the path is chosen either way.
IppStatus ippStaticInit();
// The processor kind, from CPUID.
IppCpuType ippGetCpuType();
// *size := the largest cache of the processor in bytes (sysfs, else CPUID). ippStsNullPtrErr for
// NULL; ippStsErr, with *size untouched, when no cache size can be found.
IppStatus ippGetMaxCacheSizeB(int* size);
// The number of cores of the processor package the calling process runs on (at least 1).
int ippGetNumCoresOnDie();

// For tests: how often ippStaticInit ran, and the name of the selected path ("px" plain, "w7"
// SSE2, "v8" SSSE3, "p8" SSE4.2, "e9" AVX, "l9" AVX2).
int KorvanIppStaticInitCalls();
const char* KorvanIppCodePath();

// The selected path as a level, each including the instruction sets of those before it. The
// decoding kit's own fast routines follow it, so that the module chooses its code once.
enum KorvanIppPathLevel : int {
    korvanIppPathPx = 0, // plain C: before ippStaticInit, or no SSE2
    korvanIppPathW7,     // SSE2
    korvanIppPathV8,     // SSSE3
    korvanIppPathP8,     // SSE4.2
    korvanIppPathE9,     // AVX
    korvanIppPathL9,     // AVX2
};
KorvanIppPathLevel KorvanIppSelectedPathLevel();
