// The corrector's parameter-set cache: one set per kind and id, read through emulation
// prevention, replaced by the newest, in id order in the bytes put into the stream.
#include "decoder/stream_header_cache.h"

#include <gtest/gtest.h>

#include "h264_test_streams.h"

namespace {

using decoder_test::AnnexB;
using decoder_test::Bytes;

HRESULT Take(StreamHeaderCache& cache, const Bytes& unit) {
    return cache.Take(unit.data(), unit.size());
}

Bytes Buffer(const CDSFSimpleBuffer& b) {
    return Bytes(b.GetData(), b.GetData() + b.GetSize());
}

// SPS ids behind profile, constraints and level; PPS ids first. 010 is 1, 00101 is 4.
const Bytes kSps0 = {0x67, 0x42, 0x00, 0x1E, 0x95, 0xA8};
const Bytes kSps1 = {0x67, 0x42, 0x00, 0x1E, 0x5A, 0xA8};
const Bytes kSps4 = {0x67, 0x64, 0x00, 0x28, 0x2A, 0xA8};
const Bytes kPps0 = {0x68, 0xCE, 0x3C, 0x80};
const Bytes kPps1 = {0x68, 0x4B, 0x8F, 0x20};

TEST(StreamHeaderCacheTest, OneSetPerKindAndIdInIdOrder) {
    StreamHeaderCache cache;
    EXPECT_TRUE(cache.IsEmpty());
    for (const Bytes* unit : {&kPps1, &kSps4, &kSps1, &kPps0, &kSps0})
        EXPECT_EQ(Take(cache, *unit), S_OK);
    EXPECT_EQ(cache.SpsCount(), 3u);
    EXPECT_EQ(cache.PpsCount(), 2u);
    EXPECT_EQ(Buffer(cache.sps), AnnexB({kSps0, kSps1, kSps4}));
    EXPECT_EQ(Buffer(cache.pps), AnnexB({kPps0, kPps1}));
    EXPECT_EQ(Buffer(cache.both), AnnexB({kSps0, kSps1, kSps4, kPps0, kPps1}));

    // The same set again changes nothing, trailing zeros or not; another of its id replaces it.
    Bytes padded = kSps1;
    padded.insert(padded.end(), {0, 0});
    EXPECT_EQ(Take(cache, padded), S_FALSE);
    Bytes newer = kSps1;
    newer.back() = 0xB8;
    EXPECT_EQ(Take(cache, newer), S_OK);
    EXPECT_EQ(Buffer(cache.sps), AnnexB({kSps0, newer, kSps4}));

    cache.state = StreamHeaderCache::kFromStream;
    cache.Reset();
    EXPECT_TRUE(cache.IsEmpty());
    EXPECT_EQ(cache.SpsCount(), 0u);
    EXPECT_EQ(cache.state, StreamHeaderCache::kNone);
    EXPECT_EQ(cache.both.GetSize(), 0u);
}

TEST(StreamHeaderCacheTest, IdsAreReadPastEmulationPrevention) {
    StreamHeaderCache cache;
    // Level 0 and constraints 0 put 00 00 03 in front of the id's byte (010: id 1).
    const Bytes escaped = {0x67, 0x42, 0x00, 0x00, 0x03, 0x5A, 0xA8};
    ASSERT_EQ(Take(cache, kSps1), S_OK);
    EXPECT_EQ(Take(cache, escaped), S_OK);
    EXPECT_EQ(cache.SpsCount(), 1u);
    EXPECT_EQ(Buffer(cache.sps), AnnexB({escaped}));
}

TEST(StreamHeaderCacheTest, UnitsThatAreNoSetsAndUnreadableIds) {
    StreamHeaderCache cache;
    for (const Bytes& none :
         {Bytes{0x67}, Bytes{0x68, 0x00}, Bytes{0x65, 0x88, 0x84}, Bytes{0x06, 0x05}, Bytes{}})
        EXPECT_EQ(Take(cache, none), S_FALSE) << ::testing::PrintToString(none);
    EXPECT_EQ(cache.Take(nullptr, 4), S_FALSE);
    EXPECT_TRUE(cache.IsEmpty());

    // PPS 255 is an id; 256 is none, and such a set is kept after every real id, one at a time.
    const Bytes pps255 = {0x68, 0x00, 0x80, 0x00, 0x80};
    const Bytes pps256 = {0x68, 0x00, 0x80, 0x80};
    const Bytes truncatedSps = {0x67, 0x42, 0x01};
    for (const Bytes* unit : {&pps256, &pps255, &kPps0, &truncatedSps, &kSps0})
        EXPECT_EQ(Take(cache, *unit), S_OK);
    EXPECT_EQ(Buffer(cache.both), AnnexB({kSps0, truncatedSps, kPps0, pps255, pps256}));
    const Bytes otherUnreadable = {0x68, 0x00, 0x00, 0x01};
    EXPECT_EQ(Take(cache, otherUnreadable), S_OK);
    EXPECT_EQ(Buffer(cache.pps), AnnexB({kPps0, pps255, otherUnreadable}));
}

} // namespace
