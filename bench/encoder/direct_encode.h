// libx264 called directly, as the encoder's baseline: the engine parameter set the encoder opens
// for a connection, made the encoder's way, and an encode of the same pictures with it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <x264.h>

#include "bench_pictures.h"
#include "platform/win32/windows.h"

namespace encoder_bench {

// The set the encoder opens the engine with for pictures of size from the source's type: the
// default settings through CKorvanAVCSettings::ToCoreParams, the picture size, and the frame rate
// the encoder derives from the type's frame duration (kFrameDuration). The settings' own names
// are released (the defaults hold none).
HRESULT EncoderEngineParams(PictureSize size, x264_param_t* params);

struct DirectOutcome {
    bool ok = false;
    std::string error;
    int64_t pictures = 0; // coded pictures that came out, the drained ones included
    int64_t bytes = 0;
    std::vector<uint8_t> stream; // with keepStream
    // The engine's option text of the set it opened with (x264_param2string without the size),
    // the text the encoder's identifying message carries.
    std::string options;
    // CPU seconds of the calling thread from the engine's opening to its closing.
    double cpuSeconds = 0;
};

// Opens an engine with params, encodes count pictures of i420 (cycling) handed over the way the
// encoder hands them (in place, x264_picture_init, automatic type, time stamp 0), drains every
// picture the engine holds and closes it.
DirectOutcome EncodeDirect(const x264_param_t& params, const PictureSet& i420, PictureSize size,
                           int count, bool keepStream);

} // namespace encoder_bench
