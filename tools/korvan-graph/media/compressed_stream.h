// What a compressed H.264 source hands the graph: the stream's description and its packets, one
// access unit each, in decoding order.
#pragma once

#include <cstdint>
#include <vector>

#include "media/colour_range.h"
#include "media/field_order.h"
#include "platform/dshow/dshow.h"

namespace korvan::host {

// How the stream's NAL units are framed.
enum class NalFraming {
    StartCodes,     // Annex B: 00 00 01 before every unit
    LengthPrefixed, // MP4/Matroska: a big-endian length of nalLengthSize bytes before every unit
};

struct H264StreamInfo {
    LONG width = 0;
    LONG height = 0;
    REFERENCE_TIME frameDuration = 0; // 100-ns units; 0 when unknown
    LONG aspectX = 0;                 // picture aspect, 0 when unknown
    LONG aspectY = 0;
    // The pixel aspect the stream states (the container's, else the SPS's); 0:0 when none.
    int sarNum = 0;
    int sarDen = 0;
    ColourRange range = ColourRange::Unstated;
    // The samples as the stream codes them: bits and chroma format (0 4:0:0, 1 4:2:0, 2 4:2:2,
    // 3 4:4:4). The decoder delivers 8-bit 4:2:0 and converts anything else.
    int bitDepth = 8;
    int chromaFormat = 1;
    // The pictures the container lists (where it lists none, as Matroska, an estimate from its
    // duration), for progress; 0 when it tells neither (Annex-B files).
    int64_t pictures = 0;
    FieldOrder fieldOrder = FieldOrder::Progressive; // of the pictures, as the stream states it
    NalFraming framing = NalFraming::StartCodes;
    // Length-prefixed streams: the width of the length fields and every SPS and PPS of the
    // decoder configuration, in its order (a stream may use several ids), with its profile and
    // level.
    int nalLengthSize = 4;
    std::vector<std::vector<BYTE>> sps;
    std::vector<std::vector<BYTE>> pps;
    DWORD profile = 0;
    DWORD level = 0;
};

struct CompressedPacket {
    std::vector<BYTE> data;
    bool hasTime = false;
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    bool syncPoint = false;
    // Decoded only so that later pictures can be: its picture is not shown (the part of a cut
    // before its first shown picture).
    bool preroll = false;
};

// A source of packets, read on the source filter's streaming thread.
class IPacketReader {
public:
    virtual ~IPacketReader() = default;
    // The next packet into *packet: S_OK; S_FALSE at the end of the stream; an error when the
    // input cannot be read (the stream then ends).
    virtual HRESULT Next(CompressedPacket* packet) = 0;
};

// Packets held in memory, handed out in order (benchmarks and tests).
class CMemoryPacketReader : public IPacketReader {
public:
    explicit CMemoryPacketReader(const std::vector<CompressedPacket>* packets)
        : m_packets(packets) {}
    HRESULT Next(CompressedPacket* packet) override {
        if (m_next >= m_packets->size())
            return S_FALSE;
        *packet = (*m_packets)[m_next++];
        return S_OK;
    }

private:
    const std::vector<CompressedPacket>* m_packets;
    size_t m_next = 0;
};

} // namespace korvan::host
