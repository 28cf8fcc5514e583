/*
 * Words the end of an encode: the profile and level from the stream's SPS, the size on disk, and a
 * warning when the stated level is too low. Frame size and rate are judged in macroblocks taken
 * from the SPS; the caller's width and height appear only in the text.
 */
#include "commands/encode_summary.h"

#include <sys/stat.h>

#include "commands/warnings.h"
#include "media/h264_levels.h"

namespace korvan::host {

std::string ProfileAndLevel(const SequenceParameterSet& sps) {
    const H264Level* level = StatedLevel(sps);
    return ProfileName(sps) + " profile, level " +
           (level ? std::string(level->name) : "idc " + std::to_string(sps.levelIdc));
}

int64_t WrittenBytes(const std::string& path, int64_t streamBytes) {
    struct stat st;
    // A pipe, a device or a failed lookup has no useful file size, so the stream's byte count
    // stands in.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? static_cast<int64_t>(st.st_size)
                                                               : streamBytes;
}

void WarnAboutLevel(const std::string& output, const SequenceParameterSet& sps, LONG width,
                    LONG height, int rateNum, int rateDen) {
    const H264Level* stated = StatedLevel(sps);
    const int w = WidthInMacroblocks(sps), h = HeightInMacroblocks(sps);
    // An unrecognised level gives no limits to compare with, so nothing is said.
    if (!stated || (FrameFits(*stated, w, h) && RateFits(*stated, w, h, rateNum, rateDen)))
        return;
    const H264Level* needed = LowestLevelFor(w, h, rateNum, rateDen);
    std::string limits;
    if (!FrameFits(*stated, w, h))
        limits = std::to_string(static_cast<int64_t>(w) * h) + " macroblocks a picture (" +
                 std::to_string(w) + "x" + std::to_string(h) + "), where it allows " +
                 std::to_string(stated->maxFrameMacroblocks);
    // Example: 120x68 macroblocks at 30/1 are 120 * 68 * 30 = 244800 a second. Both limits may be
    // exceeded, and are then joined by "; ".
    if (!RateFits(*stated, w, h, rateNum, rateDen) && rateDen > 0)
        limits += (limits.empty() ? "" : "; ") +
                  std::to_string(static_cast<int64_t>(w) * h * rateNum / rateDen) +
                  " macroblocks a second, where it allows " +
                  std::to_string(stated->maxMacroblocksPerSecond);
    PrintWarning(output + ": the stream states level " + stated->name + ", below what " +
                 std::to_string(width) + "x" + std::to_string(height) + " at " +
                 std::to_string(rateNum) + "/" + std::to_string(rateDen) + " fps needs (" +
                 (needed ? "level " + std::string(needed->name) : "more than any level") +
                 "): " + limits);
}

} // namespace korvan::host
