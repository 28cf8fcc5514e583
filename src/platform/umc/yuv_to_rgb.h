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
//
// The arithmetic is that of 16-bit lanes, so that a vector holds 16 pixels: a sample s widened
// to s * 257 times a 16-bit gain, high half kept, is s times the gain in 1/64 of a level (the
// gain is the real one times 64 * 65536 / 257); a colour is its luma term plus its chroma terms
// plus a constant, shifted down by 6 and clamped. Every term and constant fits 16 signed bits
// and the whole error stays below 0.05 of a level.
#pragma once

#include "platform/ipp/ipp_core.h"
#include "platform/umc/umc_types.h"

namespace UMC {

struct RgbCoefficients {
    Ipp16u lumaGain;   // per Y (the luma term, no offset)
    Ipp16u blueFromU;  // per U, added to blue
    Ipp16u greenFromU; // per U, taken from green
    Ipp16u greenFromV; // per V, taken from green
    Ipp16u redFromV;   // per V, added to red
    // Each colour's constant: minus its terms at Y = 16 (limited) or 0 (full) and U = V = 128,
    // plus half a level for the rounding.
    Ipp16s blueOffset;
    Ipp16s greenOffset;
    Ipp16s redOffset;
};

RgbCoefficients RgbCoefficientsFor(ColorMatrix matrix, ColorRange range);

// One row of 4:2:0 pixels: width luma samples and the chroma samples of that row (pixel x takes
// chroma x / 2), written as B, G, R, 255 bytes (Bgra) or B, G, R bytes (Bgr). Reads exactly
// width luma and (width + 1) / 2 chroma bytes and writes exactly 4 or 3 bytes a pixel, at any
// alignment.
typedef void (*YuvRowToRgb)(const Ipp8u* y, const Ipp8u* u, const Ipp8u* v, Ipp8u* out,
                            Ipp32s width, const RgbCoefficients& k);

// The row routines of one code path; every path gives the same bytes as the plain one.
struct YuvToRgbRows {
    const char* name; // "plain", "sse2", "avx2"
    YuvRowToRgb bgra;
    YuvRowToRgb bgr;
};

// A pixel at a time: the reference every fast path must equal byte for byte.
const YuvToRgbRows& PlainYuvToRgbRows();
// The rows a code path of the IPP stand-in runs: plain for "px", SSE2 from "w7" to "e9", AVX2
// for "l9" (plain where the build has no x86 vectors).
const YuvToRgbRows& YuvToRgbRowsFor(KorvanIppPathLevel level);
// The rows of the path ippStaticInit selected (plain until it ran); read at every call, cheap.
const YuvToRgbRows& SelectedYuvToRgbRows();

} // namespace UMC
