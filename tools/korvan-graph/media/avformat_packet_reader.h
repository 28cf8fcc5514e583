// CAvFormatPacketReader: reads the H.264 video stream of a file with libavformat, one access
// unit per packet: Annex-B files (.264, .h264) split by libavformat's H.264 parser, MP4 and
// Matroska files as the length-prefixed samples they store.
#pragma once

#include <memory>
#include <string>

#include "media/compressed_stream.h"

namespace korvan::host {

class CAvFormatPacketReader : public IPacketReader {
public:
    CAvFormatPacketReader();
    ~CAvFormatPacketReader() override;
    CAvFormatPacketReader(const CAvFormatPacketReader&) = delete;
    CAvFormatPacketReader& operator=(const CAvFormatPacketReader&) = delete;

    // Opens path and describes its first H.264 video stream in *info. false with *error (one
    // line) when the file cannot be opened or read, holds no H.264 video, or its picture size or
    // decoder configuration cannot be told.
    bool Open(const std::string& path, H264StreamInfo* info, std::string* error);

    // Times run from 0: the container's presentation times, or one frame duration per packet
    // where it has none (Annex-B files). Sync points and preroll packets as libavformat marks
    // them: IDR access units and recovery points in Annex-B files, the container's sync samples
    // otherwise; packets before the start of an edit list are preroll. E_FAIL when the file
    // cannot be read on, or ends inside a packet the container marks as cut short (a truncated
    // MP4 file).
    HRESULT Next(CompressedPacket* packet) override;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace korvan::host
