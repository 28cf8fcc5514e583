/*
 * Checks the processor detection and the byte primitives that are chosen by it. The chosen code
 * path and the count of ippStaticInit calls belong to the process, so the first test must see them
 * before anything else initialises the library. The primitives are tested twice over: the selected
 * table against the plain table on random data, and the public functions on small arrays for
 * results and error codes.
 */
#include "platform/ipp/ipp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ipp/primitive_table.h"

namespace {

// These run in one process, in order: the first checks the state before ippStaticInit.
TEST(IppStaticInit, SelectsTheCodePathOnceAndCountsItsCalls) {
    EXPECT_EQ(KorvanIppStaticInitCalls(), 0);
    EXPECT_STREQ(KorvanIppCodePath(), "px") << "the plain path until ippStaticInit runs";
    const IppStatus status = ippStaticInit();
    EXPECT_TRUE(status == ippStsNoErr || status == ippStsNonIntelCpu);
    EXPECT_EQ(KorvanIppStaticInitCalls(), 1);
    const std::string path = KorvanIppCodePath();
#if defined(__x86_64__)
    EXPECT_NE(path, "px") << "every 64-bit x86 processor has SSE2";
#endif
    // A second call is allowed: it raises the counter but must leave the selected path alone.
    ippStaticInit();
    EXPECT_EQ(KorvanIppStaticInitCalls(), 2);
    EXPECT_EQ(std::string(KorvanIppCodePath()), path) << "the same processor, the same path";
}

TEST(IppProcessorInformation, IsPlausible) {
    const IppCpuType type = ippGetCpuType();
#if defined(__x86_64__)
    EXPECT_TRUE(type == ippCpuSSSE3 || type == ippCpuSSE3 || type == ippCpuX8664) << type;
#endif
    // The value -1 can't be a real size, so it reveals whether a failing call wrote to its output.
    int cache = -1;
    const IppStatus status = ippGetMaxCacheSizeB(&cache);
    if (status == ippStsNoErr) {
        EXPECT_GE(cache, 4096);
    } else {
        EXPECT_EQ(status, ippStsErr);
        EXPECT_EQ(cache, -1) << "untouched when unknown";
    }
    EXPECT_EQ(ippGetMaxCacheSizeB(nullptr), ippStsNullPtrErr);
    EXPECT_GE(ippGetNumCoresOnDie(), 1);
}

// Each fast path against the plain one, on random lengths, offsets and overlaps.
TEST(IppBytePrimitives, FastPathsMatchThePlainOne) {
    // Makes sure the fast table is selected even when this test is run alone.
    ippStaticInit();
    const korvan_ipp::PrimitiveTable& fast = korvan_ipp::Path();
    const korvan_ipp::PrimitiveTable& plain = korvan_ipp::PlainPath();
    // A fixed seed makes a failing round repeat exactly.
    std::mt19937 random(3);
    for (int round = 0; round < 500; ++round) {
        const size_t size = 1 + random() % 4096;
        // Offsets reach at most 31 and the length at most `size`, so an access ends by size + 31.
        // At least 33 bytes remain behind it, and comparing the whole vectors exposes a fast path
        // that writes too far.
        std::vector<uint8_t> a(size + 64), b;
        for (auto& byte : a)
            byte = static_cast<uint8_t>(random());
        // Both paths must start from identical bytes, since each overlapping copy changes its own
        // source.
        b = a;
        const size_t from = random() % 32, to = random() % 32, len = 1 + random() % size;
        fast.copy(a.data() + from, a.data() + to, len); // overlapping on purpose
        plain.copy(b.data() + from, b.data() + to, len);
        ASSERT_EQ(a, b) << "copy " << from << "->" << to << " x" << len;
        const auto value = static_cast<uint8_t>(random());
        fast.set(value, a.data() + from, len);
        plain.set(value, b.data() + from, len);
        ASSERT_EQ(a, b);
    }
}

TEST(IppBytePrimitives, CheckTheirArguments) {
    Ipp8u src[4] = {1, 2, 3, 4}, dst[4] = {};
    EXPECT_EQ(ippsCopy_8u(src, dst, 4), ippStsNoErr);
    EXPECT_EQ(std::memcmp(src, dst, 4), 0);
    // Setting three of four bytes leaves 9, 9, 9, 4, so the last element shows that the length is
    // respected.
    EXPECT_EQ(ippsSet_8u(9, dst, 3), ippStsNoErr);
    EXPECT_EQ(dst[2], 9);
    EXPECT_EQ(dst[3], 4);
    EXPECT_EQ(ippsZero_8u(dst, 4), ippStsNoErr);
    EXPECT_EQ(dst[3], 0);
    EXPECT_EQ(ippsCopy_8u(nullptr, dst, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(src, nullptr, 4), ippStsNullPtrErr);
    EXPECT_EQ(ippsCopy_8u(src, dst, 0), ippStsSizeErr);
    EXPECT_EQ(ippsSet_8u(1, dst, -1), ippStsSizeErr);
    EXPECT_EQ(ippsZero_8u(nullptr, 1), ippStsNullPtrErr);
}

} // namespace
