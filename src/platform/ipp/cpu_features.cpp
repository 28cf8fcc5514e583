/*
 * Queries CPUID for the maker, the instruction sets, the largest cache and the core count. Read
 * gathers it all in one pass, and Features keeps that result for the life of the process. A leaf
 * the processor lacks leaves its fields at their defaults, as does a build for another
 * architecture.
 */
#include "platform/ipp/cpu_features.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace korvan_ipp {

namespace {

#if defined(__x86_64__) || defined(__i386__)
// AVX needs the operating system to save the wide registers too (XCR0 bits 1 and 2).
bool OsSavesAvxState() {
    unsigned low = 0, high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    (void)high;
    // Both bits must be set, SSE and AVX state: 0x7 passes, 0x3 does not.
    return (low & 0x6) == 0x6;
}

CpuFeatures Read() {
    CpuFeatures f;
    f.x86 = true;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx))
        return f;
    const unsigned maxLeaf = eax;
    char vendor[13] = {};
    // CPUID returns the maker's name in the order EBX, EDX, ECX. The thirteenth byte stays zero
    // and ends the string for strcmp.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    f.intel = std::strcmp(vendor, "GenuineIntel") == 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx)) {
        f.sse = edx & bit_SSE;
        f.sse2 = edx & bit_SSE2;
        f.sse3 = ecx & bit_SSE3;
        f.ssse3 = ecx & bit_SSSE3;
        f.sse42 = ecx & bit_SSE4_2;
        // The order matters: xgetbv is an invalid instruction unless OSXSAVE is set, so that bit
        // is tested before the call.
        f.avx = (ecx & bit_AVX) && (ecx & bit_OSXSAVE) && OsSavesAvxState();
    }
    if (maxLeaf >= 7 && __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx))
        f.avx2 = f.avx && (ebx & bit_AVX2);
    if (__get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx))
        f.longMode = edx & bit_LM;
    // Intel's deterministic cache leaf: one sub-leaf per cache, and the core count.
    if (f.intel && maxLeaf >= 4) {
        for (unsigned index = 0; index < 16; ++index) {
            if (!__get_cpuid_count(4, index, &eax, &ebx, &ecx, &edx) || (eax & 0x1F) == 0)
                break;
            // The fields hold each value minus one. Raw values 7, 0, 63 and 63 mean 8 ways * 1
            // partition * 64 bytes * 64 sets = 32768 bytes.
            const unsigned long long ways = ((ebx >> 22) & 0x3FF) + 1;
            const unsigned long long partitions = ((ebx >> 12) & 0x3FF) + 1;
            const unsigned long long line = (ebx & 0xFFF) + 1;
            const unsigned long long sets = static_cast<unsigned long long>(ecx) + 1;
            const unsigned long long bytes = ways * partitions * line * sets;
            if (bytes <= 0x7FFFFFFF && static_cast<int>(bytes) > f.cacheBytesFromCpuid)
                f.cacheBytesFromCpuid = static_cast<int>(bytes);
            if (index == 0)
                f.coresFromCpuid = static_cast<int>(((eax >> 26) & 0x3F) + 1);
        }
    } else if (__get_cpuid(0x80000000, &eax, &ebx, &ecx, &edx) && eax >= 0x80000006) {
        // Other makers state the L2 (and L3) sizes in the extended leaf.
        __get_cpuid(0x80000006, &eax, &ebx, &ecx, &edx);
        const long long l2 = static_cast<long long>(ecx >> 16) * 1024;
        // L3 is stated in units of 512 KB, so a field of 64 means 32 MB; L2 above is in KB.
        const long long l3 = static_cast<long long>(edx >> 18) * 512 * 1024;
        const long long largest = l3 > l2 ? l3 : l2;
        if (largest <= 0x7FFFFFFF)
            f.cacheBytesFromCpuid = static_cast<int>(largest);
    }
    return f;
}
#else
CpuFeatures Read() {
    return CpuFeatures{};
}
#endif

} // namespace

const CpuFeatures& Features() {
    // Initialisation of a function-local static is thread-safe, so concurrent first callers share
    // one Read.
    static const CpuFeatures features = Read();
    return features;
}

} // namespace korvan_ipp
