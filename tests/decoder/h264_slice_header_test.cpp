// The slice type read from the start of a slice NAL unit, and which slice types are intra.
#include "decoder/h264_slice_header.h"

#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(H264SliceHeader, SliceTypesAsTheHeaderStatesThem) {
    const struct {
        const char* what;
        std::vector<BYTE> unit;
        int sliceType;
        bool intra;
    } cases[] = {
        {"IDR slice of x264: first_mb 0, type 7", {0x65, 0x88, 0x84, 0x21}, 7, true},
        {"P slice of x264: type 5", {0x41, 0x9A, 0x02, 0x1F}, 5, false},
        {"B slice, type 6", {0x01, 0x9C}, 6, false},
        {"I slice of a non-reference picture, type 2", {0x01, 0xB0}, 2, true},
        {"SI slice, type 4", {0x21, 0x94}, 4, true},
        {"SI slice, type 9", {0x21, 0x8A}, 9, true},
        {"first_mb 3, then type 7", {0x21, 0x20, 0x80}, 7, true},
        // first_mb of 24 leading zero bits: the 00 00 00 it starts with stands escaped as
        // 00 00 03 00, and the 03 is no part of the header.
        {"an emulation prevention byte inside the header",
         {0x21, 0x00, 0x00, 0x03, 0x00, 0x80, 0x00, 0x00, 0x08},
         7,
         true},
        {"slice type 10 does not exist", {0x21, 0x8B}, -1, false},
        {"an SPS is no slice", {0x67, 0x88, 0x84}, -1, false},
        {"nor is an SEI", {0x06, 0x88}, -1, false},
        {"a header byte alone", {0x65}, -1, false},
        {"bits run out inside first_mb", {0x65, 0x00}, -1, false},
        {"bits run out inside the slice type", {0x65, 0x80}, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(H264SliceType(c.unit.data(), c.unit.size()), c.sliceType) << c.what;
        EXPECT_EQ(IsH264IntraSliceType(H264SliceType(c.unit.data(), c.unit.size())), c.intra)
            << c.what;
    }
    EXPECT_EQ(H264SliceType(nullptr, 4), -1);
}

} // namespace
