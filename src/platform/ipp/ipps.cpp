/*
 * Checks the arguments of byte copy and set calls, then runs them through a table of function
 * pointers reached by one shared atomic pointer. SelectPath swaps that pointer to suit the CPU's
 * features; a call loads it once, so a later swap leaves a running call on its old table. Zeroing
 * is a set with value 0.
 */
#include "platform/ipp/ipps.h"

#include <atomic>
#include <cstring>

#include "platform/ipp/primitive_table.h"

namespace korvan_ipp {

namespace {

void PlainCopy(const uint8_t* src, uint8_t* dst, size_t len) {
    if (dst <= src || dst >= src + len) {
        for (size_t i = 0; i < len; ++i)
            dst[i] = src[i];
    } else {
        // The destination starts inside the source, where a forward pass would overwrite bytes not
        // yet read: with dst = src + 1 and len 3, bytes 2, 1 and 0 move in that order.
        for (size_t i = len; i > 0; --i)
            dst[i - 1] = src[i - 1];
    }
}

void PlainSet(uint8_t value, uint8_t* dst, size_t len) {
    for (size_t i = 0; i < len; ++i)
        dst[i] = value;
}

// The C library's routines pick their own vector width inside; every SIMD level uses them.
void VectorCopy(const uint8_t* src, uint8_t* dst, size_t len) {
    std::memmove(dst, src, len);
}

void VectorSet(uint8_t value, uint8_t* dst, size_t len) {
    std::memset(dst, value, len);
}

constexpr PrimitiveTable kPlain{"px", korvanIppPathPx, PlainCopy, PlainSet};
constexpr PrimitiveTable kPaths[] = {
    {"w7", korvanIppPathW7, VectorCopy, VectorSet}, {"v8", korvanIppPathV8, VectorCopy, VectorSet},
    {"p8", korvanIppPathP8, VectorCopy, VectorSet}, {"e9", korvanIppPathE9, VectorCopy, VectorSet},
    {"l9", korvanIppPathL9, VectorCopy, VectorSet},
};

std::atomic<const PrimitiveTable*> g_path{&kPlain};

} // namespace

const PrimitiveTable& PlainPath() {
    return kPlain;
}

const PrimitiveTable& Path() {
    return *g_path.load(std::memory_order_acquire);
}

void SelectPath(const CpuFeatures& f) {
    const PrimitiveTable* path = &kPlain;
    // Tested from the highest level down, since a CPU with AVX2 has the older sets too; the
    // indexes depend on the order of kPaths.
    if (f.avx2)
        path = &kPaths[4];
    else if (f.avx)
        path = &kPaths[3];
    else if (f.sse42)
        path = &kPaths[2];
    else if (f.ssse3)
        path = &kPaths[1];
    else if (f.sse2)
        path = &kPaths[0];
    g_path.store(path, std::memory_order_release);
}

} // namespace korvan_ipp

IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len) {
    if (!src || !dst)
        return ippStsNullPtrErr;
    // Has to precede the cast to size_t, which would turn -1 into a huge length.
    if (len <= 0)
        return ippStsSizeErr;
    korvan_ipp::Path().copy(src, dst, static_cast<size_t>(len));
    return ippStsNoErr;
}

IppStatus ippsSet_8u(Ipp8u value, Ipp8u* dst, int len) {
    if (!dst)
        return ippStsNullPtrErr;
    if (len <= 0)
        return ippStsSizeErr;
    korvan_ipp::Path().set(value, dst, static_cast<size_t>(len));
    return ippStsNoErr;
}

IppStatus ippsZero_8u(Ipp8u* dst, int len) {
    return ippsSet_8u(0, dst, len);
}
