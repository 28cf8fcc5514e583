#include "decoder/h264_slice_header.h"

#include <cstdint>

#include "decoder/h264_payload_bits.h"

namespace {

constexpr int kNalSlice = 1;
constexpr int kNalIdrSlice = 5;
constexpr uint32_t kMaxSliceType = 9;

} // namespace

int H264SliceType(const BYTE* unit, size_t n) {
    if (!unit || n < 2)
        return -1;
    const int type = unit[0] & 0x1F;
    if (type != kNalSlice && type != kNalIdrSlice)
        return -1;
    H264PayloadBits bits(unit + 1, n - 1);
    uint32_t firstMb = 0, sliceType = 0;
    if (!bits.UnsignedExpGolomb(&firstMb) || !bits.UnsignedExpGolomb(&sliceType) ||
        sliceType > kMaxSliceType)
        return -1;
    return static_cast<int>(sliceType);
}

bool IsH264IntraSliceType(int sliceType) {
    // 2 and 7 are I, 4 and 9 SI; the upper five say every slice of the picture is of that type.
    return sliceType >= 0 && (sliceType % 5 == 2 || sliceType % 5 == 4);
}
