#include "platform/umc/yuv_to_rgb_x86.h"

#if KORVAN_YUV_TO_RGB_X86

#include <immintrin.h>

#define KORVAN_AVX2 __attribute__((target("avx2")))
#define KORVAN_AVX2_INLINE KORVAN_AVX2 __attribute__((always_inline)) inline

namespace UMC {
namespace {

// The 32 pixels of a step are held in 16-bit lanes in the order that the byte interleave at the
// end turns into memory order without a move across the 128-bit halves: the "low" vector holds
// pixels 0-3 and 8-11 in its lower half, 4-7 and 12-15 in its upper half, the "high" vector the
// same sixteen pixels later. Each sample byte is spread to its lanes twice over (s * 257).
//
// Luma of pixels 0-15 (both halves load the same 16 bytes).
KORVAN_AVX2_INLINE __m256i LumaOrder() {
    return _mm256_setr_epi8(0, 0, 1, 1, 2, 2, 3, 3, 8, 8, 9, 9, 10, 10, 11, 11, //
                            4, 4, 5, 5, 6, 6, 7, 7, 12, 12, 13, 13, 14, 14, 15, 15);
}
// Chroma of the low vector's pixels (samples 0-7 serve pixels 0-15), each sample for two pixels.
KORVAN_AVX2_INLINE __m256i ChromaLowOrder() {
    return _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 4, 4, 4, 4, 5, 5, 5, 5, //
                            2, 2, 2, 2, 3, 3, 3, 3, 6, 6, 6, 6, 7, 7, 7, 7);
}
// The same for the high vector (samples 8-15).
KORVAN_AVX2_INLINE __m256i ChromaHighOrder() {
    return _mm256_setr_epi8(8, 8, 8, 8, 9, 9, 9, 9, 12, 12, 12, 12, 13, 13, 13, 13, //
                            10, 10, 10, 10, 11, 11, 11, 11, 14, 14, 14, 14, 15, 15, 15, 15);
}

struct Gains {
    __m256i luma, blueFromU, greenFromU, greenFromV, redFromV, blue, green, red;
    __m256i lumaOrder, chromaLowOrder, chromaHighOrder, alpha;
};

KORVAN_AVX2_INLINE Gains GainsOf(const RgbCoefficients& k) {
    return {_mm256_set1_epi16(static_cast<short>(k.lumaGain)),
            _mm256_set1_epi16(static_cast<short>(k.blueFromU)),
            _mm256_set1_epi16(static_cast<short>(k.greenFromU)),
            _mm256_set1_epi16(static_cast<short>(k.greenFromV)),
            _mm256_set1_epi16(static_cast<short>(k.redFromV)),
            _mm256_set1_epi16(k.blueOffset),
            _mm256_set1_epi16(k.greenOffset),
            _mm256_set1_epi16(k.redOffset),
            LumaOrder(),
            ChromaLowOrder(),
            ChromaHighOrder(),
            _mm256_set1_epi8(static_cast<char>(0xFF))};
}

KORVAN_AVX2_INLINE __m256i Broadcast16(const Ipp8u* p) {
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// The three colours of one vector of 16 pixels, before the shift: luma term plus chroma part
// (wrapping inside the chroma part, which fits 16 signed bits; saturating at the sum, which
// the clamp makes exact).
struct Sums {
    __m256i blue, green, red;
};

KORVAN_AVX2_INLINE Sums SumsOf(__m256i luma, __m256i cu, __m256i cv, const Gains& g) {
    const __m256i l = _mm256_mulhi_epu16(luma, g.luma);
    const __m256i blue = _mm256_add_epi16(_mm256_mulhi_epu16(cu, g.blueFromU), g.blue);
    const __m256i green =
        _mm256_sub_epi16(_mm256_sub_epi16(g.green, _mm256_mulhi_epu16(cu, g.greenFromU)),
                         _mm256_mulhi_epu16(cv, g.greenFromV));
    const __m256i red = _mm256_add_epi16(_mm256_mulhi_epu16(cv, g.redFromV), g.red);
    return {_mm256_adds_epi16(l, blue), _mm256_adds_epi16(l, green), _mm256_adds_epi16(l, red)};
}

KORVAN_AVX2_INLINE __m256i Clamped(__m256i lo, __m256i hi) {
    return _mm256_packus_epi16(_mm256_srai_epi16(lo, 6), _mm256_srai_epi16(hi, 6));
}

// Pixels x .. x + 31 of a row (x even) as four vectors of eight B, G, R, 255 pixels in memory
// order.
KORVAN_AVX2_INLINE void ThirtyTwoPixels(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v,
                                        const Gains& g, __m256i out[4]) {
    const __m256i lumaLo = _mm256_shuffle_epi8(Broadcast16(y), g.lumaOrder);
    const __m256i lumaHi = _mm256_shuffle_epi8(Broadcast16(y + 16), g.lumaOrder);
    const __m256i cu = Broadcast16(u), cv = Broadcast16(v);
    const Sums lo = SumsOf(lumaLo, _mm256_shuffle_epi8(cu, g.chromaLowOrder),
                           _mm256_shuffle_epi8(cv, g.chromaLowOrder), g);
    const Sums hi = SumsOf(lumaHi, _mm256_shuffle_epi8(cu, g.chromaHighOrder),
                           _mm256_shuffle_epi8(cv, g.chromaHighOrder), g);
    // Bytes: lower half pixels 0-3, 8-11, 16-19, 24-27; upper half 4-7, 12-15, 20-23, 28-31.
    const __m256i b = Clamped(lo.blue, hi.blue);
    const __m256i gr = Clamped(lo.green, hi.green);
    const __m256i r = Clamped(lo.red, hi.red);
    const __m256i bgLo = _mm256_unpacklo_epi8(b, gr), bgHi = _mm256_unpackhi_epi8(b, gr);
    const __m256i raLo = _mm256_unpacklo_epi8(r, g.alpha), raHi = _mm256_unpackhi_epi8(r, g.alpha);
    out[0] = _mm256_unpacklo_epi16(bgLo, raLo);
    out[1] = _mm256_unpackhi_epi16(bgLo, raLo);
    out[2] = _mm256_unpacklo_epi16(bgHi, raHi);
    out[3] = _mm256_unpackhi_epi16(bgHi, raHi);
}

// Eight B, G, R, A pixels to their 24 B, G, R bytes, at the bottom of the vector.
KORVAN_AVX2_INLINE __m256i DropAlpha(__m256i bgra) {
    const __m256i pack = _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, //
                                          0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    return _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(bgra, pack),
                                       _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
}

// Thirty-two B, G, R pixels: each 32-byte store's last 8 bytes are overwritten by the next; the
// last store is whole only where the row has those 8 bytes to spare.
KORVAN_AVX2_INLINE void StoreBgr(const __m256i pixels[4], Ipp8u* at, bool roomBehind) {
    for (int i = 0; i < 3; ++i)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 24 * i), DropAlpha(pixels[i]));
    const __m256i last = DropAlpha(pixels[3]);
    if (roomBehind) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 72), last);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at + 72), _mm256_castsi256_si128(last));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at + 88), _mm256_extracti128_si256(last, 1));
    }
}

template <int kBytes>
KORVAN_AVX2 void Avx2Row(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* out, Ipp32s width,
                         const RgbCoefficients& k) {
    const Gains g = GainsOf(k);
    Ipp32s x = 0;
    for (; x + 32 <= width; x += 32) {
        __m256i pixels[4];
        ThirtyTwoPixels(y + x, u + x / 2, v + x / 2, g, pixels);
        Ipp8u* at = out + kBytes * x;
        if (kBytes == 4) {
            for (int i = 0; i < 4; ++i)
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(at + 32 * i), pixels[i]);
        } else {
            StoreBgr(pixels, at, 3 * (width - x - 32) >= 8);
        }
    }
    // The pixels behind the last whole step (x is even, so chroma x / 2 starts a sample).
    const YuvToRgbRows& plain = PlainYuvToRgbRows();
    (kBytes == 4 ? plain.bgra : plain.bgr)(y + x, u + x / 2, v + x / 2, out + kBytes * x, width - x,
                                           k);
}

constexpr YuvToRgbRows kAvx2Rows{"avx2", Avx2Row<4>, Avx2Row<3>};

} // namespace

const YuvToRgbRows& Avx2YuvToRgbRows() {
    return kAvx2Rows;
}

} // namespace UMC

#endif
