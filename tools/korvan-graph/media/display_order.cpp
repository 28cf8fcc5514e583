/*
 * Finds the display position of each access unit while they arrive in decoding order. Add computes
 * a picture order count from the first slice and holds the picture until more than m_depth are
 * held; the lowest count then gets the next position. m_positions keeps one entry per access unit
 * in decoding order, -1 until its position is known, and the caller takes them from the front with
 * FrontReady and PopFront. Finish must follow the last Add, or the pictures still held get no
 * position.
 */
#include "media/display_order.h"

#include <algorithm>

namespace korvan::host {

bool CDisplayOrder::Add(const BYTE* data, size_t size, std::string* error) {
    const NalUnit* firstSlice = nullptr;
    const std::vector<NalUnit> units = SplitAnnexB(data, size);
    for (const NalUnit& unit : units) {
        // Parameter sets are taken in before the slice header is parsed, since the slice may name
        // a set from its own access unit.
        if (!m_sets.Take(unit)) {
            *error =
                "access unit " + std::to_string(m_decoded) + ": a parameter set cannot be read";
            return false;
        }
        // One slice is enough, as the order count belongs to the whole picture. The pointer stays
        // valid because units does not change afterwards.
        if (!firstSlice && (unit.Type() == kNalSliceIdr || unit.Type() == kNalSliceNonIdr))
            firstSlice = &unit;
    }
    if (!firstSlice) {
        *error = "access unit " + std::to_string(m_decoded) + " holds no slice";
        return false;
    }
    SliceHeader slice;
    const SequenceParameterSet* sps = nullptr;
    if (!ParseSliceHeader(*firstSlice, m_sets, &slice, &sps)) {
        *error = "access unit " + std::to_string(m_decoded) +
                 ": the slice header cannot be read (or names a missing parameter set)";
        return false;
    }
    if (!m_haveDepth) {
        m_haveDepth = true;
        m_depth = sps->ReorderDepth();
    }
    const bool idr = firstSlice->Type() == kNalSliceIdr;
    // Order counts start again at an IDR picture. Unless the held pictures are shown first, its
    // low count would sort it ahead of them.
    if (idr)
        ShowAll();
    const int64_t poc = PictureOrderCount(slice, *sps, idr, firstSlice->RefIdc());
    m_positions.push_back(-1);
    m_held.push_back({poc, m_decoded++});
    // With a depth of 1, counts 0, 4, 2, 6 in decoding order get positions 0, 2, 1, 3, the last
    // one from Finish. A depth of 0 shows each picture at once.
    while (m_held.size() > static_cast<size_t>(m_depth))
        ShowLowest();
    return true;
}

int64_t CDisplayOrder::PictureOrderCount(const SliceHeader& slice, const SequenceParameterSet& sps,
                                         bool idr, int refIdc) {
    const int64_t maxFrameNum = int64_t{1} << sps.log2MaxFrameNum;
    int64_t top = 0, bottom = 0;
    // Type 0: the slice carries only the low bits of the count, and a jump of half the range or
    // more is read as a wrap. With a range of 16, going from 14 to 2 adds 16 and gives 18; going
    // back from 18 to a low part of 14 subtracts it again.
    if (sps.pocType == 0) {
        if (idr)
            m_prevPocMsb = m_prevPocLsb = 0;
        const int64_t maxLsb = int64_t{1} << sps.log2MaxPocLsb;
        const int64_t lsb = slice.pocLsb;
        int64_t msb = m_prevPocMsb;
        if (lsb < m_prevPocLsb && m_prevPocLsb - lsb >= maxLsb / 2)
            msb += maxLsb;
        else if (lsb > m_prevPocLsb && lsb - m_prevPocLsb > maxLsb / 2)
            msb -= maxLsb;
        top = msb + lsb;
        bottom = slice.fieldPic ? top : top + slice.deltaPocBottom;
        // Only reference pictures serve as the base for the next count.
        if (refIdc != 0) {
            m_prevPocMsb = msb;
            m_prevPocLsb = lsb;
        }
    } else {
        int64_t frameNumOffset = 0;
        // frame_num wraps at maxFrameNum, so a smaller value than the last one means another
        // round: with 16, going from 15 to 0 raises the offset by 16.
        if (!idr)
            frameNumOffset = m_prevFrameNum > slice.frameNum ? m_prevFrameNumOffset + maxFrameNum
                                                             : m_prevFrameNumOffset;
        if (sps.pocType == 1) {
            const int64_t cycle = static_cast<int64_t>(sps.offsetsForRefFrame.size());
            // An empty cycle leaves this at 0, which also keeps the divisions below from dividing
            // by zero.
            int64_t absFrameNum = cycle != 0 ? frameNumOffset + slice.frameNum : 0;
            if (refIdc == 0 && absFrameNum > 0)
                --absFrameNum;
            int64_t expected = 0;
            if (absFrameNum > 0) {
                int64_t deltaPerCycle = 0;
                for (int offset : sps.offsetsForRefFrame)
                    deltaPerCycle += offset;
                // Whole cycles are added at once, then the part of the current one. Offsets {2, 4}
                // and absFrameNum 3 give one cycle of 6 plus 2, so 8.
                const int64_t cycles = (absFrameNum - 1) / cycle;
                const int64_t inCycle = (absFrameNum - 1) % cycle;
                expected = cycles * deltaPerCycle;
                for (int64_t i = 0; i <= inCycle; ++i)
                    expected += sps.offsetsForRefFrame[static_cast<size_t>(i)];
            }
            if (refIdc == 0)
                expected += sps.offsetForNonRefPic;
            if (!slice.fieldPic) {
                top = expected + slice.deltaPoc[0];
                bottom = top + sps.offsetForTopToBottomField + slice.deltaPoc[1];
            } else if (!slice.bottomField) {
                top = bottom = expected + slice.deltaPoc[0];
            } else {
                top = bottom = expected + sps.offsetForTopToBottomField + slice.deltaPoc[0];
            }
        } else {
            // Type 2: display order is decoding order. A reference picture with frame_num 3 and no
            // offset gets 6, a non-reference one 5, just before it.
            int64_t poc = 0;
            if (!idr)
                poc = 2 * (frameNumOffset + slice.frameNum) - (refIdc == 0 ? 1 : 0);
            top = bottom = poc;
        }
        // Unlike the base of type 0, these are kept for non-reference pictures too.
        m_prevFrameNumOffset = frameNumOffset;
        m_prevFrameNum = slice.frameNum;
    }
    if (slice.fieldPic)
        return slice.bottomField ? bottom : top;
    // A frame counts as the earlier of its two fields.
    return std::min(top, bottom);
}

void CDisplayOrder::ShowLowest() {
    // Equal counts go in decoding order, so the result does not depend on where they stand in
    // m_held.
    auto lowest = std::min_element(m_held.begin(), m_held.end(), [](const Held& a, const Held& b) {
        return a.poc != b.poc ? a.poc < b.poc : a.decodeIndex < b.decodeIndex;
    });
    // Removed entries shift the slots, hence the subtraction. The slot of a held picture still
    // exists, because PopFront never removes an entry that is -1.
    m_positions[static_cast<size_t>(lowest->decodeIndex - m_firstPending)] = m_nextShown++;
    m_held.erase(lowest);
}

void CDisplayOrder::ShowAll() {
    while (!m_held.empty())
        ShowLowest();
}

void CDisplayOrder::Finish() {
    ShowAll();
}

// A later access unit may already have its position while the front one waits; false then means
// that more input, or Finish, is needed.
bool CDisplayOrder::FrontReady(int64_t* position) const {
    if (m_positions.empty() || m_positions.front() < 0)
        return false;
    *position = m_positions.front();
    return true;
}

void CDisplayOrder::PopFront() {
    if (m_positions.empty() || m_positions.front() < 0)
        return;
    m_positions.pop_front();
    // Moves together with pop_front, so that ShowLowest still finds the right slot.
    ++m_firstPending;
}

} // namespace korvan::host
