#include "platform/umc/yuv_to_rgb_x86.h"

#if KORVAN_YUV_TO_RGB_X86

#include <emmintrin.h>

#include <algorithm>

#include <libyuv.h>

#define KORVAN_SSE2 __attribute__((target("sse2")))
#define KORVAN_SSE2_INLINE KORVAN_SSE2 __attribute__((always_inline)) inline

namespace UMC {
namespace {

struct Gains {
    __m128i luma, blueFromU, greenFromU, greenFromV, redFromV, blue, green, red;
};

KORVAN_SSE2_INLINE Gains GainsOf(const RgbCoefficients& k) {
    return {_mm_set1_epi16(static_cast<short>(k.lumaGain)),
            _mm_set1_epi16(static_cast<short>(k.blueFromU)),
            _mm_set1_epi16(static_cast<short>(k.greenFromU)),
            _mm_set1_epi16(static_cast<short>(k.greenFromV)),
            _mm_set1_epi16(static_cast<short>(k.redFromV)),
            _mm_set1_epi16(k.blueOffset),
            _mm_set1_epi16(k.greenOffset),
            _mm_set1_epi16(k.redOffset)};
}

// Luma term plus chroma part, down to clamped bytes: the low 8 of lo's pixels, then hi's.
KORVAN_SSE2_INLINE __m128i Colour(__m128i lumaLo, __m128i lumaHi, __m128i chromaLo,
                                  __m128i chromaHi) {
    return _mm_packus_epi16(_mm_srai_epi16(_mm_adds_epi16(lumaLo, chromaLo), 6),
                            _mm_srai_epi16(_mm_adds_epi16(lumaHi, chromaHi), 6));
}

// Pixels x .. x + 15 of a row (x even) as four vectors of four B, G, R, 255 pixels.
KORVAN_SSE2_INLINE void SixteenPixels(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v,
                                      const Gains& g, __m128i out[4]) {
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    // A byte beside itself is the sample times 257.
    const __m128i lumaLo = _mm_mulhi_epu16(_mm_unpacklo_epi8(luma, luma), g.luma);
    const __m128i lumaHi = _mm_mulhi_epu16(_mm_unpackhi_epi8(luma, luma), g.luma);
    const __m128i cu = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(u));
    const __m128i cv = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(v));
    const __m128i u16 = _mm_unpacklo_epi8(cu, cu);
    const __m128i v16 = _mm_unpacklo_epi8(cv, cv);
    // The chroma parts at chroma resolution (wrapping sums: each fits 16 signed bits), then
    // doubled out to the pixels.
    const __m128i blue = _mm_add_epi16(_mm_mulhi_epu16(u16, g.blueFromU), g.blue);
    const __m128i green = _mm_sub_epi16(_mm_sub_epi16(g.green, _mm_mulhi_epu16(u16, g.greenFromU)),
                                        _mm_mulhi_epu16(v16, g.greenFromV));
    const __m128i red = _mm_add_epi16(_mm_mulhi_epu16(v16, g.redFromV), g.red);
    const __m128i b =
        Colour(lumaLo, lumaHi, _mm_unpacklo_epi16(blue, blue), _mm_unpackhi_epi16(blue, blue));
    const __m128i gr =
        Colour(lumaLo, lumaHi, _mm_unpacklo_epi16(green, green), _mm_unpackhi_epi16(green, green));
    const __m128i r =
        Colour(lumaLo, lumaHi, _mm_unpacklo_epi16(red, red), _mm_unpackhi_epi16(red, red));
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));
    const __m128i bgLo = _mm_unpacklo_epi8(b, gr), bgHi = _mm_unpackhi_epi8(b, gr);
    const __m128i raLo = _mm_unpacklo_epi8(r, alpha), raHi = _mm_unpackhi_epi8(r, alpha);
    out[0] = _mm_unpacklo_epi16(bgLo, raLo);
    out[1] = _mm_unpackhi_epi16(bgLo, raLo);
    out[2] = _mm_unpacklo_epi16(bgHi, raHi);
    out[3] = _mm_unpackhi_epi16(bgHi, raHi);
}

KORVAN_SSE2 void Sse2Bgra(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* out, Ipp32s width,
                          const RgbCoefficients& k) {
    const Gains g = GainsOf(k);
    Ipp32s x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i pixels[4];
        SixteenPixels(y + x, u + x / 2, v + x / 2, g, pixels);
        for (int i = 0; i < 4; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x + 16 * i), pixels[i]);
    }
    // The pixels behind the last whole step (x is even, so chroma x / 2 starts a sample).
    PlainYuvToRgbRows().bgra(y + x, u + x / 2, v + x / 2, out + 4 * x, width - x, k);
}

// Through 32-bit pixels on the stack, packed by libyuv a piece at a time.
KORVAN_SSE2 void Sse2Bgr(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* out, Ipp32s width,
                         const RgbCoefficients& k) {
    constexpr Ipp32s kPiece = 256; // even, so each piece starts on a chroma sample
    alignas(16) Ipp8u bgra[4 * kPiece];
    for (Ipp32s x = 0; x < width; x += kPiece) {
        const Ipp32s n = std::min(kPiece, width - x);
        Sse2Bgra(y + x, u + x / 2, v + x / 2, bgra, n, k);
        libyuv::ARGBToRGB24(bgra, 4 * n, out + 3 * x, 3 * n, n, 1);
    }
}

constexpr YuvToRgbRows kSse2Rows{"sse2", Sse2Bgra, Sse2Bgr};

} // namespace

const YuvToRgbRows& Sse2YuvToRgbRows() {
    return kSse2Rows;
}

} // namespace UMC

#endif
