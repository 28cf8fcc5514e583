// The colour descriptions a stream can give: each matrix in both ranges.
#pragma once

#include "platform/umc/umc_types.h"

namespace umc_test {

struct ColourDescription {
    UMC::ColorMatrix matrix;
    UMC::ColorRange range;
};

inline constexpr ColourDescription kEveryDescription[] = {
    {UMC::COLOR_MATRIX_BT601, UMC::COLOR_RANGE_LIMITED},
    {UMC::COLOR_MATRIX_BT601, UMC::COLOR_RANGE_FULL},
    {UMC::COLOR_MATRIX_BT709, UMC::COLOR_RANGE_LIMITED},
    {UMC::COLOR_MATRIX_BT709, UMC::COLOR_RANGE_FULL},
    {UMC::COLOR_MATRIX_BT2020, UMC::COLOR_RANGE_LIMITED},
    {UMC::COLOR_MATRIX_BT2020, UMC::COLOR_RANGE_FULL},
    {UMC::COLOR_MATRIX_SMPTE240M, UMC::COLOR_RANGE_LIMITED},
    {UMC::COLOR_MATRIX_SMPTE240M, UMC::COLOR_RANGE_FULL},
};

} // namespace umc_test
