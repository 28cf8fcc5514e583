/*
 * Checks the processor information class in two ways: its code-to-text table against a fixed list
 * of codes, and a constructed object against direct calls to the IPP library, so the second check
 * holds on any machine.
 */
#include "filterbase/ipp_cpu_info.h"

#include "platform/ipp/ipp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

TEST(IppCpuInfoTest, EveryCodeIppDoesNotListIsUnknown) {
    const int listed[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,
                          16, 17, 32, 33, 34, 38, 64, 65, 66, 67, 96};
    int listedCount = 0;
    for (int code = -300; code <= 300; ++code) {
        const bool isListed =
            std::find(std::begin(listed), std::end(listed), code) != std::end(listed);
        const std::string text = CVeltoIPPCpuInfo::CpuTypeText(code);
        EXPECT_EQ(text == "Unknown", !isListed) << code;
        listedCount += isListed;
    }
    // Proves that the loop met each listed code once; a code outside -300 to 300 would otherwise
    // go untested.
    EXPECT_EQ(listedCount, 22);
    EXPECT_STREQ(CVeltoIPPCpuInfo::CpuTypeText(38), "Next");
    EXPECT_STREQ(CVeltoIPPCpuInfo::CpuTypeText(1), "Intel(R) Pentium(R) processor");
    EXPECT_STREQ(CVeltoIPPCpuInfo::CpuTypeText(96), "Processor supports 64 bit extension");
    EXPECT_STREQ(CVeltoIPPCpuInfo::CpuTypeText(INT32_MIN), "Unknown");
}

TEST(IppCpuInfoTest, GathersWhatTheLibraryAndTheSystemReport) {
    const CVeltoIPPCpuInfo info;
    EXPECT_EQ(info.GetCpuType(), static_cast<int>(ippGetCpuType()));
    EXPECT_EQ(info.GetCpuTypeText(), CVeltoIPPCpuInfo::CpuTypeText(info.GetCpuType()));
    EXPECT_EQ(info.GetCoreCount(), ippGetNumCoresOnDie());
    int cache = 0;
    // A failed cache query is a valid outcome on some processors, and the object must then report
    // 0.
    const bool found = ippGetMaxCacheSizeB(&cache) == ippStsNoErr;
    EXPECT_EQ(info.GetCacheSize(), found ? cache : 0);
    EXPECT_GT(info.GetSystemInfoRecord().dwNumberOfProcessors, 0u);
    EXPECT_GT(info.GetSystemInfoRecord().dwPageSize, 0u);
}

} // namespace
