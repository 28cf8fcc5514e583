/*
 * Turns a colour matrix and range into fixed-point gains and constants, converts rows one pixel at
 * a time with them, and picks the row routines for a code path. The coefficients are computed once
 * and passed to each row call. The vector rows hand the pixels behind their last whole step to the
 * plain rows here, so both must use the same arithmetic.
 */
#include "platform/umc/yuv_to_rgb.h"

#include <cmath>

#include "platform/umc/yuv_to_rgb_x86.h"

namespace UMC {
namespace {

// Colours in 1/64 of a level; a widened sample s * 257 times a gain G, high half kept, is
// s * G * 257 / 65536 of them.
constexpr int kFractionBits = 6;
constexpr double kGainScale = (1 << kFractionBits) * 65536.0 / 257.0;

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
        break;
    }
    // BT.601 and any value without a case of its own end here.
    return {0.299, 0.114};
}

Ipp16u Gain(double gain) {
    // Limited-range BT.2020 blue, about 2.142, becomes about 34954: above 32767, so gains must
    // stay unsigned.
    return static_cast<Ipp16u>(std::lround(gain * kGainScale));
}

// What a gain's term comes to at a sample value, before the high half is cut.
double TermAt(Ipp32s sample, Ipp16u gain) {
    return sample * 257.0 * gain / 65536.0;
}

Ipp32s Term(Ipp8u sample, Ipp16u gain) {
    // The unsigned 257u matters: 255 * 257 * 34954 passes the signed 32-bit range but fits the
    // unsigned one.
    return static_cast<Ipp32s>((sample * 257u * gain) >> 16);
}

Ipp8u Level(Ipp32s sum) {
    // A negative sum stays negative through the shift and so clamps to 0.
    const Ipp32s v = sum >> kFractionBits;
    return static_cast<Ipp8u>(v < 0 ? 0 : v > 255 ? 255 : v);
}

template <int kBytes>
void PlainRow(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* out, Ipp32s width,
              const RgbCoefficients& k) {
    for (Ipp32s x = 0; x < width; ++x, out += kBytes) {
        const Ipp32s luma = Term(y[x], k.lumaGain);
        // Pixels 0 and 1 share sample 0; a width of 5 reads three chroma samples.
        const Ipp8u cu = u[x / 2], cv = v[x / 2];
        out[0] = Level(luma + Term(cu, k.blueFromU) + k.blueOffset);
        out[1] = Level(luma + k.greenOffset - Term(cu, k.greenFromU) - Term(cv, k.greenFromV));
        out[2] = Level(luma + Term(cv, k.redFromV) + k.redOffset);
        if (kBytes == 4)
            out[3] = 255;
    }
}

constexpr YuvToRgbRows kPlainRows{"plain", PlainRow<4>, PlainRow<3>};

} // namespace

RgbCoefficients RgbCoefficientsFor(ColorMatrix matrix, ColorRange range) {
    const MatrixWeights w = WeightsOf(matrix);
    const bool full = range == COLOR_RANGE_FULL;
    const double luma = full ? 1.0 : 255.0 / 219.0;
    const double chroma = full ? 1.0 : 255.0 / 224.0;
    const double kg = 1.0 - w.kr - w.kb;
    RgbCoefficients k;
    k.lumaGain = Gain(luma);
    k.blueFromU = Gain(2 * (1 - w.kb) * chroma);
    k.greenFromU = Gain(2 * w.kb * (1 - w.kb) / kg * chroma);
    k.greenFromV = Gain(2 * w.kr * (1 - w.kr) / kg * chroma);
    k.redFromV = Gain(2 * (1 - w.kr) * chroma);
    // The constants cancel the terms of black and of grey chroma as the gains compute them.
    const double black = TermAt(full ? 0 : 16, k.lumaGain);
    // Half a level is 32, which makes the truncating shift in Level round to nearest.
    const double half = 1 << (kFractionBits - 1);
    k.blueOffset = static_cast<Ipp16s>(std::lround(half - black - TermAt(128, k.blueFromU)));
    // Green's chroma terms are subtracted per pixel, so their grey values are added back here.
    k.greenOffset = static_cast<Ipp16s>(
        std::lround(half - black + TermAt(128, k.greenFromU) + TermAt(128, k.greenFromV)));
    k.redOffset = static_cast<Ipp16s>(std::lround(half - black - TermAt(128, k.redFromV)));
    return k;
}

const YuvToRgbRows& PlainYuvToRgbRows() {
    return kPlainRows;
}

const YuvToRgbRows& YuvToRgbRowsFor(KorvanIppPathLevel level) {
#if KORVAN_YUV_TO_RGB_X86
    // Highest level first, since an L9 level would also pass the W7 test.
    if (level >= korvanIppPathL9)
        return Avx2YuvToRgbRows();
    if (level >= korvanIppPathW7)
        return Sse2YuvToRgbRows();
#else
    (void)level;
#endif
    return kPlainRows;
}

const YuvToRgbRows& SelectedYuvToRgbRows() {
    return YuvToRgbRowsFor(KorvanIppSelectedPathLevel());
}

} // namespace UMC
