/*
 * Names the profile and level an SPS states, and tests picture sizes and rates against a table of
 * level limits. StatedLevel and LowestLevelFor scan the same constant table and return pointers
 * into it, so a result stays valid for the whole program and is not freed. LowestLevelFor takes
 * the first row that passes both FrameFits and RateFits, so it relies on the order of the rows.
 */
#include "media/h264_levels.h"

namespace korvan::host {
namespace {

struct LevelRow {
    int idc;
    H264Level level;
};

// Table A-1, in rising order; level 1b sits between 1 and 1.1.
const LevelRow kLevels[] = {
    {10, {"1", 1485, 99}},          {9, {"1b", 1485, 99}},           {11, {"1.1", 3000, 396}},
    {12, {"1.2", 6000, 396}},       {13, {"1.3", 11880, 396}},       {20, {"2", 11880, 396}},
    {21, {"2.1", 19800, 792}},      {22, {"2.2", 20250, 1620}},      {30, {"3", 40500, 1620}},
    {31, {"3.1", 108000, 3600}},    {32, {"3.2", 216000, 5120}},     {40, {"4", 245760, 8192}},
    {41, {"4.1", 245760, 8192}},    {42, {"4.2", 522240, 8704}},     {50, {"5", 589824, 22080}},
    {51, {"5.1", 983040, 36864}},   {52, {"5.2", 2073600, 36864}},   {60, {"6", 4177920, 139264}},
    {61, {"6.1", 8355840, 139264}}, {62, {"6.2", 16711680, 139264}},
};

constexpr int kConstraintSet1 = 0x40;
constexpr int kConstraintSet3 = 0x10;

} // namespace

std::string ProfileName(const SequenceParameterSet& sps) {
    switch (sps.profileIdc) {
    case 66:
        return sps.constraintFlags & kConstraintSet1 ? "Constrained Baseline" : "Baseline";
    case 77:
        return "Main";
    case 88:
        return "Extended";
    case 100:
        return "High";
    case 110:
        return sps.constraintFlags & kConstraintSet3 ? "High 10 Intra" : "High 10";
    case 122:
        return sps.constraintFlags & kConstraintSet3 ? "High 4:2:2 Intra" : "High 4:2:2";
    case 244:
        return sps.constraintFlags & kConstraintSet3 ? "High 4:4:4 Intra" : "High 4:4:4 Predictive";
    case 44:
        return "CAVLC 4:4:4 Intra";
    default:
        return "profile " + std::to_string(sps.profileIdc);
    }
}

const H264Level* StatedLevel(const SequenceParameterSet& sps) {
    // Level 1b of the Baseline, Main and Extended profiles is level_idc 11 with constraint_set3.
    const bool oneB = sps.levelIdc == 9 ||
                      (sps.levelIdc == 11 && sps.constraintFlags & kConstraintSet3 &&
                       (sps.profileIdc == 66 || sps.profileIdc == 77 || sps.profileIdc == 88));
    for (const LevelRow& row : kLevels)
        if (oneB ? row.idc == 9 : row.idc == sps.levelIdc)
            return &row.level;
    return nullptr;
}

bool FrameFits(const H264Level& level, int widthMbs, int heightMbs) {
    // 64-bit operands keep the products from overflowing int. Comparing squares avoids a root: for
    // level 4, 8 * 8192 = 65536, so a side may have up to 256 macroblocks.
    const int64_t w = widthMbs, h = heightMbs;
    return w * h <= level.maxFrameMacroblocks && w * w <= 8 * level.maxFrameMacroblocks &&
           h * h <= 8 * level.maxFrameMacroblocks;
}

bool RateFits(const H264Level& level, int widthMbs, int heightMbs, int rateNum, int rateDen) {
    // A rate that is not positive sets no limit, so LowestLevelFor then goes by the frame size
    // alone.
    if (rateNum <= 0 || rateDen <= 0)
        return true;
    // frame macroblocks x rateNum / rateDen <= MaxMBPS, in whole numbers.
    return static_cast<int64_t>(widthMbs) * heightMbs * rateNum <=
           level.maxMacroblocksPerSecond * rateDen;
}

// For 120 x 68 macroblocks at 30/1, the frame of 8160 is too large for level 3.2 (5120), while
// level 4 holds it and its 244800 macroblocks a second (at most 245760), so the result is "4".
// Level 1b is never the result, because level 1 has the same limits and comes first.
const H264Level* LowestLevelFor(int widthMbs, int heightMbs, int rateNum, int rateDen) {
    for (const LevelRow& row : kLevels)
        if (FrameFits(row.level, widthMbs, heightMbs) &&
            RateFits(row.level, widthMbs, heightMbs, rateNum, rateDen))
            return &row.level;
    return nullptr;
}

int WidthInMacroblocks(const SequenceParameterSet& sps) {
    return sps.widthInMbs;
}

// Without frameMbsOnly a map unit covers two macroblock rows of the frame, so 34 units make 68
// rows.
int HeightInMacroblocks(const SequenceParameterSet& sps) {
    return sps.heightInMapUnits * (sps.frameMbsOnly ? 1 : 2);
}

} // namespace korvan::host
