/*
 * Takes a snapshot of the processor at construction, partly from the IPP library and partly from
 * the system, and translates the library's numeric type into text through a fixed table. Nothing
 * here refreshes the values later.
 */
#include "filterbase/ipp_cpu_info.h"

#include <cstring>

#include "platform/ipp/ipp.h"

namespace {

struct CpuTypeName {
    int code;
    const char* text;
};

// The codes have gaps, for instance from 0x0B to 0x10, so a code cannot serve as an index and each
// entry carries its own.
const CpuTypeName kCpuTypeNames[] = {
    {0x01, "Intel(R) Pentium(R) processor"},
    {0x02, "Pentium(R) processor with MMX(TM) technology"},
    {0x03, "Pentium(R) Pro processor"},
    {0x04, "Pentium(R) II processor"},
    {0x05, "Pentium(R) III processor and Pentium(R) III Xeon(R) processor"},
    {0x06, "Pentium(R) 4 processor and Intel(R) Xeon(R) processor"},
    {0x07, "Pentium(R) 4 Processor with HT Technology"},
    {0x08, "Pentium(R) 4 processor with Streaming SIMD Extensions 3"},
    {0x09, "Intel(R) Centrino(TM) mobile technology"},
    {0x0A, "Intel(R) Core(TM) Solo processor"},
    {0x0B, "Intel(R) Core(TM) Duo processor"},
    {0x10, "Intel(R) Itanium(R) processor"},
    {0x11, "Intel(R) Itanium(R) 2 processor"},
    {0x20, "Intel(R) 64 Instruction Set Architecture (ISA)"},
    {0x21, "Intel(R) Core(TM) 2 Duo processor"},
    {0x22, "Intel(R) Core(TM) 2 Quad processor"},
    {0x26, "Next"},
    {0x40, "Processor supports Streaming SIMD Extensions instruction set(Pentium(R) III "
           "instruction set)"},
    {0x41, "Processor supports Streaming SIMD Extensions 2 instruction set"},
    {0x42, "Processor supports Streaming SIMD Extensions 3 instruction set"},
    {0x43, "Processor supports Supplemental Streaming SIMD Extension 3 instruction set"},
    {0x60, "Processor supports 64 bit extension"},
};

} // namespace

// Searches the table in order: 0x21 gives the Core 2 Duo text, 0x0C finds nothing and falls
// through. The result points to a string literal, so callers must not free it.
const char* CVeltoIPPCpuInfo::CpuTypeText(int code) {
    for (const CpuTypeName& name : kCpuTypeNames)
        if (name.code == code)
            return name.text;
    return "Unknown";
}

CVeltoIPPCpuInfo::CVeltoIPPCpuInfo() {
    // Must come before the text lookup, which reads this member.
    m_iCpuType = static_cast<int>(ippGetCpuType());
    m_sCpuType = CpuTypeText(m_iCpuType);
    // Its status is of no interest: without a cache size found the field stays 0.
    ippGetMaxCacheSizeB(&m_iCacheSize);
    m_iCoreCount = ippGetNumCoresOnDie();
    // The record has no initialiser in the class, so it is zeroed before the system fills it.
    std::memset(&m_systemInfo, 0, sizeof(m_systemInfo));
    GetSystemInfo(&m_systemInfo);
}
