// The start of an H.264 slice header (ITU-T H.264, 7.3.3), read straight from a slice NAL unit
// as it stands in the stream, emulation prevention bytes included: enough to tell what kind of
// slice opens a picture without decoding it.
#pragma once

#include <cstddef>

#include "platform/win32/windows.h"

// slice_type (0 to 9) of the slice NAL unit of n bytes at unit, its header byte first; -1 when
// the unit is no coded slice (types 1 and 5) or too short or malformed to tell.
int H264SliceType(const BYTE* unit, size_t n);

// Whether slice_type is I or SI: a slice whose macroblocks refer to no other picture.
bool IsH264IntraSliceType(int sliceType);
