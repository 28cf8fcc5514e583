/*
 * Checks how an AcceptedFormat turns a name or a number into its pair of FourCC codes, and how
 * FindAcceptedFormat then picks a record from a list by such a code.
 */
#include "filterbase/accepted_format.h"
#include "platform/dshow/dshow_guids.h"

#include <gtest/gtest.h>

namespace {

TEST(AcceptedFormatTest, NamesBecomeLowerAndUpperFourCCs) {
    const AcceptedFormat h264(1, 0, "H264", "H264 encoder", "");
    // The first character is the lowest byte: 'H' is 0x48 and ends the number. Lower case adds
    // 0x20 to a letter, giving 0x68, and leaves digits alone.
    EXPECT_EQ(h264.dwUpperFourCC, 0x34363248u); // "H264"
    EXPECT_EQ(h264.dwLowerFourCC, 0x34363268u); // "h264"
    const AcceptedFormat avc1(1, 8, "avc1", "H264 encoder", "");
    EXPECT_EQ(avc1.dwUpperFourCC, 0x31435641u);
    EXPECT_EQ(avc1.dwLowerFourCC, 0x31637661u);
    EXPECT_EQ(avc1.dwFlags, 8u);
    // Three characters make no FourCC, so both codes stay 0.
    const AcceptedFormat odd(1, 0, "H26", "", "");
    EXPECT_EQ(odd.dwUpperFourCC, 0u);
    EXPECT_EQ(odd.dwLowerFourCC, 0u);
    // A numeric code goes into both fields unchanged, without case conversion.
    const AcceptedFormat raw(1, 0, 0x8D2D71CBu, "H264 stream", "from a splitter");
    EXPECT_EQ(raw.sName, "name");
    EXPECT_EQ(raw.dwLowerFourCC, 0x8D2D71CBu);
    EXPECT_EQ(raw.dwUpperFourCC, 0x8D2D71CBu);
}

TEST(AcceptedFormatTest, FindReturnsTheFirstMatchingRecord) {
    const std::vector<AcceptedFormat> list = {
        AcceptedFormat(1, 0, "H264", "first", ""),
        AcceptedFormat(1, 0, "VSSH", "second", ""),
        AcceptedFormat(1, 0, "h264", "again", ""),
    };
    // The third record matches too, but the earliest one wins; comparing addresses tells them
    // apart.
    EXPECT_EQ(FindAcceptedFormat(list, MakeFourCC('h', '2', '6', '4')), &list[0]);
    EXPECT_EQ(FindAcceptedFormat(list, MakeFourCC('v', 's', 's', 'h')), &list[1]);
    EXPECT_EQ(FindAcceptedFormat(list, MakeFourCC('x', '2', '6', '4')), nullptr);
    EXPECT_EQ(FindAcceptedFormat({}, 0), nullptr);
}

} // namespace
