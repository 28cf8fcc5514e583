// CDisplayOrder: the display position of every access unit of an H.264 stream that arrives in
// decoding order, for writing presentation times.
//
// Each picture's order count comes from its first slice header (decoding of picture order
// counts, types 0, 1 and 2). Positions are handed out as a decoder's output process hands out
// pictures: the pictures not yet shown are held, and whenever more of them are held than the
// stream's reorder depth (SequenceParameterSet::ReorderDepth of the first SPS), the one of the
// lowest order count is shown next; an IDR picture, and the end of the stream, show all held
// pictures first. A picture decoded as the n-th is therefore shown at position
// n - depth or later, so position + depth is never below n.
//
// Not handled: order counts reset by memory_management_control_operation 5 (which the encoder
// never writes) and access units of two field pictures (the first field's count is taken).
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "media/h264_parameter_sets.h"

namespace korvan::host {

class CDisplayOrder {
public:
    // Takes the next access unit in decoding order (Annex-B bytes). false with *error (one
    // line) when it holds no slice, or its parameter sets or slice header cannot be read.
    bool Add(const BYTE* data, size_t size, std::string* error);
    // The stream ended: every held picture is shown.
    void Finish();

    // Whether the display position of the oldest access unit not yet popped is known; then
    // *position is it (counted from 0 over the whole stream).
    bool FrontReady(int64_t* position) const;
    // Drops the front once its position is known (nothing otherwise).
    void PopFront();

    // The depth taken from the first SPS (0 before it).
    int ReorderDepth() const { return m_depth; }

private:
    struct Held {
        int64_t poc;
        int64_t decodeIndex;
    };
    int64_t PictureOrderCount(const SliceHeader& slice, const SequenceParameterSet& sps, bool idr,
                              int refIdc);
    void ShowLowest();
    void ShowAll();

    CParameterSets m_sets;
    bool m_haveDepth = false;
    int m_depth = 0;
    // Decoding state carried from picture to picture.
    int64_t m_prevPocMsb = 0;
    int64_t m_prevPocLsb = 0;
    int64_t m_prevFrameNumOffset = 0;
    int m_prevFrameNum = 0;

    std::vector<Held> m_held;
    int64_t m_nextShown = 0;         // the next display position
    int64_t m_decoded = 0;           // access units added
    int64_t m_firstPending = 0;      // decode index of the front
    std::deque<int64_t> m_positions; // of the access units from m_firstPending on; -1 unknown
};

} // namespace korvan::host
