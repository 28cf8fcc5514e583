// The parameters of the kit's H.264 decoder.
#pragma once

#include "platform/umc/base_codec.h"
#include "platform/umc/media_data.h"

namespace UMC {

// The kit's memory-allocator interface. This layer allocates for itself and takes none.
class MemoryAllocator;

enum VideoStreamType : Ipp32s {
    UNDEF_VIDEO = 0,
    H264_VIDEO = 384,
};

// Decoder flags.
enum : Ipp32u {
    // Pictures leave in display order. This decoder always works so.
    FLAG_VDEC_REORDER = 4,
};

// Forms of compressed input.
enum InputForm : Ipp32s {
    INPUT_START_CODES = 0,     // Annex B byte stream: NAL units behind 00 00 01 start codes
    INPUT_LENGTH_PREFIXED = 8, // NAL units behind big-endian lengths (not taken here)
};

// What the caller knows of the stream. The decoder reads only the stream type; the rest
// describes the stream to whoever holds the parameters.
struct VideoStreamInfo {
    VideoStreamType streamType = UNDEF_VIDEO; // H264_VIDEO, or UNDEF_VIDEO for "unstated"
    Ipp32s width = 0;
    Ipp32s height = 0;
    Ipp32s aspectWidth = 0;
    Ipp32s aspectHeight = 0;
    Ipp64f framerate = 0.0; // pictures per second; -1.0 when unknown
    Ipp32s bitrate = 0;
};

class VideoDecoderParams : public BaseCodecParams {
public:
    VideoStreamInfo info;
    Ipp32u flags = 0;
    Ipp64f playbackRate = 0.0;
    // Start-code bytes decoded ahead of the first input (typically the parameter sets), or
    // NULL. The bytes are copied by Init: the container may go away afterwards.
    MediaDataEx* initialData = nullptr;
    MemoryAllocator* memoryAllocator = nullptr; // must be NULL
};

// The system fills: numThreads 2, info.streamType H264_VIDEO (384), info.width/height,
// info.framerate, info.aspectWidth = info.aspectHeight = 1, flags FLAG_VDEC_REORDER (4),
// playbackRate 1.0, inputForm INPUT_START_CODES, initialData or none.
class H264VideoDecoderParams : public VideoDecoderParams {
public:
    InputForm inputForm = INPUT_START_CODES;
};

} // namespace UMC
