// The x86 vector rows of yuv_to_rgb.h (internal to the kit). Each file builds its routines for
// its own instruction set by function attributes, so the rest of the module keeps the baseline
// one and a processor runs only what the selected code path allows.
#pragma once

#include "platform/umc/yuv_to_rgb.h"

#if defined(__x86_64__) || defined(__i386__)
#define KORVAN_YUV_TO_RGB_X86 1
#else
#define KORVAN_YUV_TO_RGB_X86 0
#endif

namespace UMC {

#if KORVAN_YUV_TO_RGB_X86
// 16 pixels a step; B, G, R rows through 32-bit ones (no byte shuffle in SSE2).
const YuvToRgbRows& Sse2YuvToRgbRows();
// 32 pixels a step.
const YuvToRgbRows& Avx2YuvToRgbRows();
#endif

} // namespace UMC
