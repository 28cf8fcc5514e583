/*
 * Converts rows of YUV with half-wide chroma into B, G, R, 255 bytes using 13-bit fixed-point
 * integers. RgbCoefficientsFor derives the gains from a matrix and a range, and the row functions
 * then take them as input. YuvRowToBgra gives whole groups of eight pixels to the SSE2 loop where
 * that is compiled in and leaves the rest to the plain loop. Both use the same gains, rounding and
 * shift, so a change to the arithmetic of one must be made in the other.
 */
#include "platform/umc/yuv_to_rgb.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace UMC {
namespace {

// Gains must fit the signed 16-bit lanes of the SSE2 path. The largest, BT.2020 blue in limited
// range, is about 2.142, or 17545 at 13 bits; at 14 bits it would be 35091 and overflow.
constexpr int kShift = 13;
constexpr Ipp32s kOne = 1 << kShift;
constexpr Ipp32s kHalf = 1 << (kShift - 1);

// The shares of red and blue in luma; green has the remainder, so the three add up to 1.
struct MatrixWeights {
    double kr, kb;
};

MatrixWeights WeightsOf(ColorMatrix matrix) {
    switch (matrix) {
    case COLOR_MATRIX_BT709:
        return {0.2126, 0.0722};
    case COLOR_MATRIX_BT2020:
        return {0.2627, 0.0593};
    case COLOR_MATRIX_SMPTE240M:
        return {0.212, 0.087};
    case COLOR_MATRIX_BT601:
        // Leaves the switch for the BT.601 weights below, which also serve a value outside the
        // enum.
        break;
    }
    return {0.299, 0.114};
}

Ipp32s Fixed(double gain) {
    return static_cast<Ipp32s>(std::lround(gain * kOne));
}

Ipp8u Clamp(Ipp32s v) {
    return static_cast<Ipp8u>(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Pixel x of the row, as the fast path computes it.
void PixelToBgra(Ipp32s y, Ipp32s cb, Ipp32s cr, Ipp8u* out, const RgbCoefficients& k) {
    // The half added here rounds all three colours, as each sum starts from luma. Limited-range
    // white, Y 235 with neutral chroma: 219 * 9539 + 4096 = 2093137, which shifts down to 255.
    const Ipp32s luma = (y - k.lumaOffset) * k.lumaGain + kHalf;
    out[0] = Clamp((luma + cb * k.blueFromU) >> kShift);
    out[1] = Clamp((luma + cb * k.greenFromU + cr * k.greenFromV) >> kShift);
    out[2] = Clamp((luma + cr * k.redFromV) >> kShift);
    out[3] = 255;
}

#if defined(__SSE2__)
// The set intrinsic takes the highest lane first, so first lands in the even lanes. That matches
// the unpacks below, which put luma or Cb in the even lanes and 1 or Cr in the odd ones.
__m128i Gains(Ipp32s first, Ipp32s second) {
    return _mm_set_epi16(static_cast<short>(second), static_cast<short>(first),
                         static_cast<short>(second), static_cast<short>(first),
                         static_cast<short>(second), static_cast<short>(first),
                         static_cast<short>(second), static_cast<short>(first));
}

// Eight pixels at a time: 16-bit samples, products summed in 32 bits by pmaddwd (a luma sample
// paired with 1 adds the rounding; a chroma pair (Cb, Cr) meets the gains of one colour), each
// chroma term doubled for the two pixels of its sample, and saturating packs for the clamp.
// The pixels it wrote.
Ipp32s RowToBgraSse2(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* bgra, Ipp32s width,
                     const RgbCoefficients& k) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(1);
    const __m128i lumaOffset = _mm_set1_epi16(static_cast<short>(k.lumaOffset));
    const __m128i chromaOffset = _mm_set1_epi16(128);
    const __m128i lumaGain = Gains(k.lumaGain, kHalf);
    const __m128i blue = Gains(k.blueFromU, 0);
    const __m128i green = Gains(k.greenFromU, k.greenFromV);
    const __m128i red = Gains(0, k.redFromV);
    const __m128i alpha = _mm_set1_epi8(static_cast<char>(0xFF));

    Ipp32s x = 0;
    for (; x + 8 <= width; x += 8) {
        int u4 = 0, v4 = 0; // the 4 chroma samples of the 8 pixels
        // Copies exactly four bytes, so the load needs no alignment and does not read past the
        // chroma of these eight pixels.
        std::memcpy(&u4, u + x / 2, 4);
        std::memcpy(&v4, v + x / 2, 4);
        const __m128i luma = _mm_sub_epi16(
            _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y + x)), zero),
            lumaOffset);
        const __m128i lumaLo = _mm_madd_epi16(_mm_unpacklo_epi16(luma, one), lumaGain);
        const __m128i lumaHi = _mm_madd_epi16(_mm_unpackhi_epi16(luma, one), lumaGain);
        const __m128i cb =
            _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(u4), zero), chromaOffset);
        const __m128i cr =
            _mm_sub_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v4), zero), chromaOffset);
        const __m128i chroma = _mm_unpacklo_epi16(cb, cr);

        // One colour of the 8 pixels as clamped bytes (the low 8 of the 16).
        auto colour = [&](const __m128i& gains) {
            const __m128i terms = _mm_madd_epi16(chroma, gains);
            // Terms holds one 32-bit sum per chroma sample. This shuffle gives samples 0, 0, 1, 1
            // to pixels 0 to 3, and the next gives 2, 2, 3, 3 to pixels 4 to 7.
            const __m128i lo =
                _mm_add_epi32(lumaLo, _mm_shuffle_epi32(terms, _MM_SHUFFLE(1, 1, 0, 0)));
            const __m128i hi =
                _mm_add_epi32(lumaHi, _mm_shuffle_epi32(terms, _MM_SHUFFLE(3, 3, 2, 2)));
            // Signed saturation keeps a value below 0 or above 255 on its side of the range, so
            // the unsigned pack after it ends at the same 0 or 255 as Clamp.
            const __m128i words =
                _mm_packs_epi32(_mm_srai_epi32(lo, kShift), _mm_srai_epi32(hi, kShift));
            return _mm_packus_epi16(words, words);
        };
        // Bytes interleave to B G and R 255 pairs; interleaving those as 16-bit units then yields
        // whole B G R 255 pixels.
        const __m128i bg = _mm_unpacklo_epi8(colour(blue), colour(green));
        const __m128i ra = _mm_unpacklo_epi8(colour(red), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + 4 * x), _mm_unpacklo_epi16(bg, ra));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(bgra + 4 * x + 16), _mm_unpackhi_epi16(bg, ra));
    }
    return x;
}
#endif

} // namespace

RgbCoefficients RgbCoefficientsFor(ColorMatrix matrix, ColorRange range) {
    const MatrixWeights w = WeightsOf(matrix);
    const bool full = range == COLOR_RANGE_FULL;
    // Limited range stretches 219 luma steps and 224 chroma steps to 255. The luma gain becomes
    // 255 / 219 * 8192, rounded to 9539; in full range it is exactly 8192.
    const double luma = full ? 1.0 : 255.0 / 219.0;
    const double chroma = full ? 1.0 : 255.0 / 224.0;
    const double kg = 1.0 - w.kr - w.kb;
    RgbCoefficients k;
    k.lumaOffset = full ? 0 : 16;
    k.lumaGain = Fixed(luma);
    k.redFromV = Fixed(2 * (1 - w.kr) * chroma);
    // Green is what remains of luma once red and blue are taken out, so both its gains are
    // negative and divided by green's own share.
    k.greenFromU = -Fixed(2 * w.kb * (1 - w.kb) / kg * chroma);
    k.greenFromV = -Fixed(2 * w.kr * (1 - w.kr) / kg * chroma);
    k.blueFromU = Fixed(2 * (1 - w.kb) * chroma);
    return k;
}

void YuvRowToBgraPlain(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* bgra, Ipp32s width,
                       const RgbCoefficients& k) {
    // Pixels 2n and 2n + 1 share chroma sample n, so an odd width reads the rounded-up count:
    // width 5 uses three samples.
    for (Ipp32s x = 0; x < width; ++x)
        PixelToBgra(y[x], u[x / 2] - 128, v[x / 2] - 128, bgra + 4 * x, k);
}

void YuvRowToBgra(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* bgra, Ipp32s width,
                  const RgbCoefficients& k) {
    Ipp32s x = 0;
#if defined(__SSE2__)
    // Returns a multiple of eight, 0 for a row narrower than that; width 21 gives 16 and leaves
    // five pixels to the plain loop.
    x = RowToBgraSse2(y, u, v, bgra, width, k);
#endif
    // The pixels behind the last whole eight (x is even, so chroma x / 2 starts a sample).
    YuvRowToBgraPlain(y + x, u + x / 2, v + x / 2, bgra + 4 * x, width - x, k);
}

} // namespace UMC
