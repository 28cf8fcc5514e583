// IPP signal primitives on bytes.
#pragma once

#include "platform/ipp/ipp_types.h"

// Copies len bytes (overlapping ranges are allowed). ippStsNullPtrErr for a NULL pointer,
// ippStsSizeErr for len <= 0.
IppStatus ippsCopy_8u(const Ipp8u* src, Ipp8u* dst, int len);
// Sets len bytes to value (ippsZero_8u: to 0), with the same errors.
IppStatus ippsSet_8u(Ipp8u value, Ipp8u* dst, int len);
IppStatus ippsZero_8u(Ipp8u* dst, int len);
