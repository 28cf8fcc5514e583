// The fields of H.264 sequence and picture parameter sets and of slice headers that picture
// order and the MP4/Matroska decoder configuration depend on, read from their NAL units.
#pragma once

#include <map>
#include <vector>

#include "media/h264_nal_units.h"

namespace korvan::host {

struct SequenceParameterSet {
    int profileIdc = 0;
    int constraintFlags = 0; // the byte after profile_idc
    int levelIdc = 0;
    int id = 0;
    int chromaFormatIdc = 1;
    bool separateColourPlane = false;
    int bitDepthLuma = 8;
    int bitDepthChroma = 8;
    int log2MaxFrameNum = 4;
    int pocType = 0;
    int log2MaxPocLsb = 4;
    bool deltaPicOrderAlwaysZero = false;
    int offsetForNonRefPic = 0;
    int offsetForTopToBottomField = 0;
    std::vector<int> offsetsForRefFrame; // of one picture order count cycle
    int maxNumRefFrames = 0;
    int widthInMbs = 0;
    int heightInMapUnits = 0;
    bool frameMbsOnly = true;
    // The VUI's bitstream restriction, when the stream states one.
    bool hasReorderBound = false;
    int maxNumReorderFrames = 0;
    int maxDecFrameBuffering = 0;

    // The most pictures that can precede a picture in decoding order and follow it in display
    // order: the stated bound, else 0 for picture order type 2 (display order is decoding
    // order), else the decoded picture buffer's size for the level and picture size (at most 16).
    int ReorderDepth() const;
};

struct PictureParameterSet {
    int id = 0;
    int spsId = 0;
    bool bottomFieldPicOrderInFramePresent = false;
};

struct SliceHeader {
    int ppsId = 0;
    int frameNum = 0;
    bool fieldPic = false;
    bool bottomField = false;
    int pocLsb = 0;
    int deltaPocBottom = 0;
    int deltaPoc[2] = {0, 0};
};

// false when the unit is cut short or a value lies outside the range H.264 allows.
bool ParseSequenceParameterSet(const NalUnit& unit, SequenceParameterSet* sps);
bool ParsePictureParameterSet(const NalUnit& unit, PictureParameterSet* pps);

// The parameter sets of a stream so far, by id; later sets replace earlier ones of the same id.
class CParameterSets {
public:
    // Keeps an SPS or PPS unit (other units are ignored). false for one that cannot be read.
    bool Take(const NalUnit& unit);
    const PictureParameterSet* Pps(int id) const;
    const SequenceParameterSet* Sps(int id) const;
    // The SPS the PPS of id refers to, or NULL.
    const SequenceParameterSet* SpsOfPps(int id) const;

private:
    std::map<int, SequenceParameterSet> m_sps;
    std::map<int, PictureParameterSet> m_pps;
};

// Reads a slice header (a unit of type 1 or 5) up to its picture order fields. false when the
// unit is cut short or names a parameter set the stream has not given.
bool ParseSliceHeader(const NalUnit& unit, const CParameterSets& sets, SliceHeader* slice,
                      const SequenceParameterSet** sps);

} // namespace korvan::host
