// The decoding kit's status codes, colour-format codes and frame types, over the fixed-width
// types of IPP, on which the kit runs.
#pragma once

#include "platform/ipp/ipp_types.h"

namespace UMC {

// Every kit operation answers a Status: 0 is success, negative values are the errors below.
typedef Ipp32s Status;

enum : Status {
    UMC_OK = 0,
    UMC_ERR_FAILED = -999,
    UMC_ERR_NOT_INITIALIZED = -998,
    // The decoder needs more input before it can hand out a picture. Not a failure.
    UMC_ERR_NOT_ENOUGH_DATA = -996,
    UMC_ERR_NULL_PTR = -995,
    UMC_ERR_INIT = -899,
    UMC_ERR_NOT_ENOUGH_BUFFER = -896,
    // A drained decoder holds no more pictures.
    UMC_ERR_END_OF_STREAM = -895,
    UMC_ERR_ALLOC = -883,
    UMC_ERR_INVALID_STREAM = -882,
    UMC_ERR_UNSUPPORTED = -879,
    UMC_ERR_NOT_IMPLEMENTED = -878,
    UMC_ERR_INVALID_PARAMS = -876,
};

// Colour-format codes of pictures. The plane layouts are those of the Windows formats of the
// same names (see plane_layout.h).
enum ColorFormat : Ipp32s {
    NONE = -1,
    YV12 = 0,   // planar 4:2:0: Y, V, U
    NV12 = 1,   // Y, then interleaved U/V at half height
    YUY2 = 2,   // packed 4:2:2: Y0 U Y1 V
    UYVY = 3,   // packed 4:2:2: U Y0 V Y1
    YUV411 = 4, // planar 4:1:1: Y, U, V, chroma a quarter wide, full height
    YUV420 = 5, // planar 4:2:0: Y, U, V (I420)
    YUV422 = 6, // planar 4:2:2: Y, U, V, chroma half wide, full height
    RGB32 = 11, // B, G, R, X bytes; rows top-down
    RGB24 = 12, // B, G, R bytes; rows DWORD-aligned, top-down
    RGB565 = 13,
    RGB555 = 14,
    YVU9 = 20, // planar: Y, V, U, chroma a quarter wide and a quarter high
    YVYU = 21, // packed 4:2:2: Y0 V Y1 U (this layer's own code; the kit had none)
};

// Frame types of compressed input and decoded pictures. Input uses 1 for a sync sample and 2
// for any other.
enum FrameType : Ipp32s {
    NONE_PICTURE = 0,
    I_PICTURE = 1,
    P_PICTURE = 2,
    B_PICTURE = 3,
};

// The colour description a picture carries from the stream to the colour conversion.
enum ColorMatrix : Ipp32s {
    COLOR_MATRIX_BT601 = 0, // also the reading of an unspecified stream
    COLOR_MATRIX_BT709 = 1,
    COLOR_MATRIX_BT2020 = 2,
    COLOR_MATRIX_SMPTE240M = 3,
};

enum ColorRange : Ipp32s {
    COLOR_RANGE_LIMITED = 0, // Y 16..235, chroma 16..240
    COLOR_RANGE_FULL = 1,
};

} // namespace UMC
