// What the encode summary says of the stream written: its profile and level as its SPS states
// them, the size of the file, and, as the x264 tool does, a warning when the stated level is
// below what the pictures' size and rate need (the settings ask for a level whatever the size).
#pragma once

#include <cstdint>
#include <string>

#include "media/h264_parameter_sets.h"

namespace korvan::host {

// "High profile, level 1.3".
std::string ProfileAndLevel(const SequenceParameterSet& sps);

// The size of the file at path when it is a regular file, else streamBytes (a device, a pipe).
int64_t WrittenBytes(const std::string& path, int64_t streamBytes);

// One warning line (naming output) when the level sps states does not hold width x height
// pictures at rateNum / rateDen a second, with the level they need and the limits passed.
void WarnAboutLevel(const std::string& output, const SequenceParameterSet& sps, LONG width,
                    LONG height, int rateNum, int rateDen);

} // namespace korvan::host
