// What an H.264 stream's SPS says of its profile and level, and the level limits of the
// standard's table A-1 that a stream of a picture size and rate needs: the frame size (MaxFS, in
// macroblocks, each side at most sqrt(8 * MaxFS)) and the macroblock rate (MaxMBPS).
#pragma once

#include <cstdint>
#include <string>

#include "media/h264_parameter_sets.h"

namespace korvan::host {

struct H264Level {
    const char* name; // "1b", "1.3", "4"
    int64_t maxMacroblocksPerSecond;
    int64_t maxFrameMacroblocks;
};

// The profile the SPS states by its name ("High", "Constrained Baseline"; "profile N" for one
// without a name here).
std::string ProfileName(const SequenceParameterSet& sps);
// The level the SPS states, or NULL for a level_idc the table does not hold.
const H264Level* StatedLevel(const SequenceParameterSet& sps);
// The lowest level of the table that holds pictures of widthMbs x heightMbs macroblocks at
// rateNum / rateDen pictures a second; NULL when none does.
const H264Level* LowestLevelFor(int widthMbs, int heightMbs, int rateNum, int rateDen);

// Whether pictures of widthMbs x heightMbs fit the level's frame size, and their rate its
// macroblock rate.
bool FrameFits(const H264Level& level, int widthMbs, int heightMbs);
bool RateFits(const H264Level& level, int widthMbs, int heightMbs, int rateNum, int rateDen);

// The picture size in macroblocks that the SPS codes (frames of two fields count whole).
int WidthInMacroblocks(const SequenceParameterSet& sps);
int HeightInMacroblocks(const SequenceParameterSet& sps);

} // namespace korvan::host
