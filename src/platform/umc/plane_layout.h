// Where the planes of a picture lie in its buffer, for every colour format of the kit.
#pragma once

#include <cstddef>

#include "platform/umc/umc_types.h"

namespace UMC {

constexpr Ipp32s kMaxPlanes = 3;

struct PlaneGeometry {
    size_t offset = 0; // from the buffer's start
    size_t pitch = 0;  // bytes from one row to the next
    Ipp32s rows = 0;
};

struct PlaneLayout {
    Ipp32s planeCount = 0;
    PlaneGeometry planes[kMaxPlanes];
    size_t size = 0; // bytes the whole picture occupies
};

// Lays out a width x height picture of format, planes back to back with the pitches of the
// Windows format of that name: planar chroma rounded up (half of an odd width is the larger
// half), packed 4:2:2 rows in whole pixel pairs, RGB rows padded to a DWORD. All arithmetic is
// 64-bit and checked: UMC_ERR_INVALID_PARAMS for a size below 1 or a layout that would not fit
// in memory, UMC_ERR_UNSUPPORTED for an unknown format.
Status ComputePlaneLayout(ColorFormat format, Ipp32s width, Ipp32s height, PlaneLayout* layout);

// The largest width or height a picture may have.
constexpr Ipp32s kMaxPictureSide = 1 << 16;

} // namespace UMC
