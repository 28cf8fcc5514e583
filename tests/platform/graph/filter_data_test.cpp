/*
 * Tests the binary FilterData form of a filter's registration record. EncodeFilterData turns a
 * FilterRecord into a header, then per-pin and per-type entries, then a pool of GUIDs that the
 * entries refer to by byte offset; DecodeFilterData reverses this. One sample record feeds the
 * round trip, the truncation test and the corruption test, so the fixed offsets used below depend
 * on its exact shape. The last test covers the step before encoding, from REGFILTER2 to
 * FilterRecord.
 */
#include "platform/graph/filter_data.h"

#include "platform/dshow/dshow_guids.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using korvan::graph::DecodeFilterData;
using korvan::graph::EncodeFilterData;
using korvan::graph::FilterRecord;
using korvan::graph::PinRecord;

// Two input types share a major type to exercise pooling, while the output pin carries the
// optional parts: an instance count, a medium and a category. Adding a type or pin ahead of others
// moves the offsets that the tests address by number.
FilterRecord SampleRecord() {
    FilterRecord record;
    record.merit = MERIT_PREFERRED;
    PinRecord in;
    in.flags = REG_PINFLAG_B_RENDERER;
    in.types = {{MEDIATYPE_Video, MEDIASUBTYPE_H264}, {MEDIATYPE_Video, MEDIASUBTYPE_AVC1}};
    PinRecord out;
    out.flags = REG_PINFLAG_B_OUTPUT;
    out.instances = 1;
    out.types = {{MEDIATYPE_Video, MEDIASUBTYPE_YV12}};
    out.mediums = {REGPINMEDIUM{MEDIATYPE_Stream, 7, 9}};
    out.hasCategory = true;
    out.category = FORMAT_VideoInfo;
    record.pins = {in, out};
    return record;
}

DWORD DwordAt(const std::vector<BYTE>& data, size_t at) {
    // Copied with memcpy because a byte offset into the vector gives no promise of DWORD
    // alignment.
    DWORD v;
    std::memcpy(&v, data.data() + at, 4);
    return v;
}

TEST(FilterData, RoundTripsAndUsesTheMappersLayout) {
    const FilterRecord record = SampleRecord();
    const std::vector<BYTE> data = EncodeFilterData(record);
    EXPECT_EQ(DwordAt(data, 0), 2u);
    EXPECT_EQ(DwordAt(data, 4), MERIT_PREFERRED);
    EXPECT_EQ(DwordAt(data, 8), 2u);
    // The offsets follow from the entry sizes: the header takes 16 bytes, a pin 24 and a type 16.
    // Pin 0 starts at 16, its types at 40 and 56, and pin 1 at 40 + 2 * 16 = 72. The first
    // character of a signature is the index, counted from '0' within its own list.
    EXPECT_EQ(std::memcmp(data.data() + 16, "0pi3", 4), 0);
    EXPECT_EQ(std::memcmp(data.data() + 40, "0ty3", 4), 0);
    EXPECT_EQ(std::memcmp(data.data() + 56, "1ty3", 4), 0);
    EXPECT_EQ(std::memcmp(data.data() + 72, "1pi3", 4), 0);
    // The shared video major type is stored once.
    const DWORD major0 = DwordAt(data, 48);
    // These are the pool offsets held 8 bytes into each type entry (40 + 8 and 56 + 8), so equal
    // values mean one shared GUID, not merely two equal copies.
    const DWORD major1 = DwordAt(data, 64);
    EXPECT_EQ(major0, major1);

    FilterRecord decoded;
    ASSERT_EQ(DecodeFilterData(data.data(), data.size(), decoded), S_OK);
    EXPECT_EQ(decoded.merit, record.merit);
    ASSERT_EQ(decoded.pins.size(), 2u);
    EXPECT_EQ(decoded.pins[0].flags, REG_PINFLAG_B_RENDERER);
    ASSERT_EQ(decoded.pins[0].types.size(), 2u);
    EXPECT_TRUE(IsEqualGUID(decoded.pins[0].types[1].minor, MEDIASUBTYPE_AVC1));
    EXPECT_EQ(decoded.pins[1].instances, 1u);
    ASSERT_EQ(decoded.pins[1].mediums.size(), 1u);
    EXPECT_EQ(decoded.pins[1].mediums[0].dw2, 9u);
    EXPECT_TRUE(decoded.pins[1].hasCategory);
    EXPECT_TRUE(IsEqualGUID(decoded.pins[1].category, FORMAT_VideoInfo));
}

TEST(FilterData, EveryTruncationIsRefused) {
    const std::vector<BYTE> data = EncodeFilterData(SampleRecord());
    // The full size is left out because it is the one length that must decode.
    for (size_t size = 0; size < data.size(); ++size) {
        FilterRecord decoded;
        // The pool sits at the end: cutting it leaves offsets pointing past it.
        EXPECT_EQ(DecodeFilterData(data.data(), size, decoded), E_INVALIDARG) << size;
    }
}

TEST(FilterData, CorruptFieldsAreRefused) {
    const std::vector<BYTE> good = EncodeFilterData(SampleRecord());
    // Each case overwrites one DWORD of a valid record. The pin signature becomes "1pi3" in
    // little-endian order, a well-formed tag with the wrong index for pin 0. Major offset
    // 0xFFFFFFF0 plus the 16 bytes of a GUID wraps to 0 in 32 bits, so a bounds check by plain
    // addition would miss it. The minor offset lies inside the data but leaves only 8 of the 16
    // bytes.
    struct Case {
        const char* what;
        size_t at;
        DWORD value;
    } cases[] = {
        {"version", 0, 1},
        {"pin count", 8, 0xFFFFFFFF},
        {"pin signature", 16, 0x33697031},
        {"type count", 28, 100000},
        {"major offset", 48, 0xFFFFFFF0},
        {"minor offset", 52, static_cast<DWORD>(good.size() - 8)},
        {"category offset", 92, 0x7FFFFFFF},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> data = good;
        std::memcpy(data.data() + c.at, &c.value, 4);
        FilterRecord decoded;
        EXPECT_EQ(DecodeFilterData(data.data(), data.size(), decoded), E_INVALIDARG) << c.what;
    }
}

TEST(FilterData, VersionOnePinsTakeTheirFlagsFromTheFlags) {
    const REGPINTYPES types[] = {{&MEDIATYPE_Video, nullptr}};
    // The four booleans are rendered, output, zero and many, in that order. "In" sets the first
    // and third, "Out" the second and fourth, so between them each one is seen both on and off.
    // The null minor type must come out as GUID_NULL.
    const REGFILTERPINS pins[] = {
        {u"In", TRUE, FALSE, TRUE, FALSE, nullptr, nullptr, 1, types},
        {u"Out", FALSE, TRUE, FALSE, TRUE, nullptr, nullptr, 0, nullptr},
    };
    REGFILTER2 rf2{};
    rf2.dwVersion = 1;
    rf2.dwMerit = MERIT_NORMAL;
    rf2.cPins = 2;
    rf2.rgPins = pins;
    FilterRecord record;
    ASSERT_EQ(korvan::graph::RecordFromRegFilter2(rf2, record), S_OK);
    EXPECT_EQ(record.pins[0].flags, REG_PINFLAG_B_RENDERER | REG_PINFLAG_B_ZERO);
    EXPECT_EQ(record.pins[1].flags, REG_PINFLAG_B_OUTPUT | REG_PINFLAG_B_MANY);
    EXPECT_TRUE(IsEqualGUID(record.pins[0].types[0].minor, GUID_NULL));
    rf2.rgPins = nullptr;
    EXPECT_EQ(korvan::graph::RecordFromRegFilter2(rf2, record), E_INVALIDARG);
    rf2.dwVersion = 3;
    EXPECT_EQ(korvan::graph::RecordFromRegFilter2(rf2, record), E_INVALIDARG);
}

} // namespace
