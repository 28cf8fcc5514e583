// The host program's reader against what libavformat says of the fixtures: where decoding can
// start, which packets are decoded but not shown, and how the pictures' fields were sampled.
#include <algorithm>

#include "e2e_support.h"

namespace {

using korvan::host::CAvFormatPacketReader;
using korvan::host::CompressedPacket;
using korvan::host::FieldOrder;
using korvan::host::H264StreamInfo;

// One letter per packet: 'S' sync point, 'p' preroll, 'P' both, '.' neither.
std::string PacketFlags(const std::string& fixture, H264StreamInfo* info,
                        std::vector<CompressedPacket>* packets) {
    CAvFormatPacketReader reader;
    std::string error;
    EXPECT_TRUE(reader.Open(e2e::FixturePath(fixture), info, &error)) << error;
    std::string flags;
    CompressedPacket packet;
    while (reader.Next(&packet) == S_OK) {
        flags += packet.syncPoint ? (packet.preroll ? 'P' : 'S') : (packet.preroll ? 'p' : '.');
        packets->push_back(packet);
    }
    return flags;
}

TEST(PacketReader, MarksSyncPointsAndPrerollAsLibavformatDoes) {
    const struct {
        const char* fixture;
        const char* flags;
        FieldOrder fieldOrder;
    } cases[] = {
        {"high_qcif.264", "S.........", FieldOrder::Progressive},
        {"high_qcif.mp4", "S.........", FieldOrder::Progressive},
        {"second_idr_qcif.264", "S...S...", FieldOrder::Progressive},
        // Recovery points, no IDR: an open GOP's I pictures, intra refresh on P pictures.
        {"open_gop_cut_qcif.264", "S.......S........", FieldOrder::Progressive},
        {"intra_refresh_cut_qcif.264", "S.......S.......", FieldOrder::Progressive},
        // The edit list shows pictures from the fourth on in display order: the sync sample and
        // the two B pictures before the cut are decoded for the pictures after it only.
        {"edit_list_qcif.mp4", "P.pp........", FieldOrder::Progressive},
        // Cut later in the same group: only the last two pictures are shown.
        {"edit_list_end_qcif.mp4", "Pppppppppp..", FieldOrder::Progressive},
        {"interlaced_qcif.264", "S...", FieldOrder::TopFirst},
        {"interlaced_bff_qcif.264", "S.", FieldOrder::BottomFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        H264StreamInfo info;
        std::vector<CompressedPacket> packets;
        EXPECT_EQ(PacketFlags(c.fixture, &info, &packets), c.flags);
        EXPECT_EQ(info.fieldOrder, c.fieldOrder);
        // Shown pictures are timed from 0: an edit list's start, whatever the preroll before it.
        REFERENCE_TIME first = INT64_MAX;
        for (const CompressedPacket& packet : packets)
            if (!packet.preroll)
                first = std::min(first, packet.start);
        EXPECT_EQ(first, 0);
    }
}

} // namespace
