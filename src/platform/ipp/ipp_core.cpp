#include "platform/ipp/ipp_core.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "platform/ipp/cpu_features.h"
#include "platform/ipp/primitive_table.h"

namespace {

std::atomic<int> g_initCalls{0};

// A sysfs value of the form "32K", "1024K", "30M" (or a plain number of bytes).
long long ReadSize(const std::string& path) {
    std::ifstream in(path);
    long long value = 0;
    char unit = 0;
    // A missing file fails here too and gives 0, which callers take as unknown.
    if (!(in >> value) || value <= 0)
        return 0;
    in >> unit;
    // "32K" gives 32 * 1024 = 32768. With no suffix unit stays 0 and the value is taken as bytes.
    if (unit == 'K')
        value *= 1024;
    else if (unit == 'M')
        value *= 1024 * 1024;
    else if (unit == 'G')
        value *= 1024 * 1024 * 1024;
    return value;
}

int ReadInt(const std::string& path, int fallback) {
    std::ifstream in(path);
    int value = fallback;
    // A failed extraction can overwrite value with 0, so the fallback is returned explicitly.
    return (in >> value) ? value : fallback;
}

long long CacheSizeFromSysfs() {
    long long largest = 0;
    // Absent indexes read as 0 and cannot win, so gaps in the numbering do no harm.
    for (int index = 0; index < 16; ++index) {
        const long long size =
            ReadSize("/sys/devices/system/cpu/cpu0/cache/index" + std::to_string(index) + "/size");
        if (size > largest)
            largest = size;
    }
    return largest;
}

// Distinct cores of the package that processor 0 belongs to.
int CoresFromSysfs() {
    const int package = ReadInt("/sys/devices/system/cpu/cpu0/topology/physical_package_id", -1);
    if (package < 0)
        return 0;
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    std::set<int> cores;
    for (long cpu = 0; cpu < configured && cpu < 4096; ++cpu) {
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        // The fallback -2 can never equal package, which is at least 0 here, so processors without
        // topology data are passed over.
        if (ReadInt(base + "physical_package_id", -2) != package)
            continue;
        // Hardware threads of one core share a core_id, and the set counts them once: ids 0, 0, 1,
        // 1 make 2 cores.
        const int core = ReadInt(base + "core_id", -1);
        if (core >= 0)
            cores.insert(core);
    }
    return static_cast<int>(cores.size());
}

} // namespace

IppStatus ippStaticInit() {
    ++g_initCalls;
    const korvan_ipp::CpuFeatures& f = korvan_ipp::Features();
    korvan_ipp::SelectPath(f);
    return f.x86 && !f.intel ? ippStsNonIntelCpu : ippStsNoErr;
}

IppCpuType ippGetCpuType() {
    const korvan_ipp::CpuFeatures& f = korvan_ipp::Features();
    if (!f.x86)
        return ippCpuUnknown;
    // Tested from newest to oldest, so the first hit is the best match. A processor with AVX2 also
    // has SSSE3 and is reported as that, the highest kind tested here.
    if (f.ssse3)
        return ippCpuSSSE3;
    if (f.sse3)
        return ippCpuSSE3;
    if (f.longMode)
        return ippCpuX8664;
    if (f.sse2)
        return ippCpuSSE2;
    if (f.sse)
        return ippCpuSSE;
    return ippCpuUnknown;
}

IppStatus ippGetMaxCacheSizeB(int* size) {
    if (!size)
        return ippStsNullPtrErr;
    long long bytes = CacheSizeFromSysfs();
    if (bytes <= 0)
        bytes = korvan_ipp::Features().cacheBytesFromCpuid;
    if (bytes <= 0 || bytes > 0x7FFFFFFF)
        return ippStsErr;
    *size = static_cast<int>(bytes);
    return ippStsNoErr;
}

int ippGetNumCoresOnDie() {
    int cores = CoresFromSysfs();
    if (cores <= 0)
        cores = korvan_ipp::Features().coresFromCpuid;
    // The last source counts logical processors, not cores, and may itself return 0, hence the
    // floor of 1 below.
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return cores > 0 ? cores : 1;
}

int KorvanIppStaticInitCalls() {
    return g_initCalls.load();
}

const char* KorvanIppCodePath() {
    return korvan_ipp::Path().name;
}

KorvanIppPathLevel KorvanIppSelectedPathLevel() {
    return korvan_ipp::Path().level;
}
