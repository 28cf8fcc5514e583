// YUV to RGB by the matrix's own equations, in fixed point: for every matrix and both ranges,
// every input value (super-white, super-black and chroma beyond 16..240 included) comes out
// within one level of
//   R = Y' + 2(1 - Kr) Cr,   B = Y' + 2(1 - Kb) Cb,   G = (Y' - Kr R - Kb B) / (1 - Kr - Kb),
// rounded and clamped to 0..255, where Y' = (Y - 16) * 255/219, Cb = (U - 128) * 255/224 (and
// Cr likewise) for limited range, Y' = Y, Cb = U - 128 for full range. Nothing is clamped before
// the sum, so values outside the nominal range keep their meaning.
//
// The picture converter takes this path where libyuv's constants cannot hold the coefficients
// (libyuv keeps chroma gains in signed bytes of 1/64, which limited-range BT.709 and BT.2020
// blue, 2.112 and 2.142, and SMPTE 240M exceed); libyuv's own BT.601 and full-range paths stay
// within three levels of the equations.
#pragma once

#include "platform/umc/umc_types.h"

namespace UMC {

// The equations' gains in 1/8192 (the sum of luma and chroma terms stays far inside 32 bits,
// every gain fits 16 bits).
struct RgbCoefficients {
    Ipp32s lumaOffset; // 16 for limited range, 0 for full range
    Ipp32s lumaGain;   // Y' per unit of Y - lumaOffset
    Ipp32s redFromV;   // R per unit of V - 128
    Ipp32s greenFromU; // G per unit of U - 128 (negative)
    Ipp32s greenFromV; // G per unit of V - 128 (negative)
    Ipp32s blueFromU;  // B per unit of U - 128
};

RgbCoefficients RgbCoefficientsFor(ColorMatrix matrix, ColorRange range);

// One row of 4:2:0 pixels into B, G, R, 255 bytes: width luma samples, the chroma samples of
// that row (pixel x takes chroma x / 2). The fast path (SSE2 where the target has it).
void YuvRowToBgra(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* bgra, Ipp32s width,
                  const RgbCoefficients& k);
// The same, a pixel at a time: the plain twin the fast path must equal byte for byte.
void YuvRowToBgraPlain(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* bgra, Ipp32s width,
                       const RgbCoefficients& k);

} // namespace UMC
