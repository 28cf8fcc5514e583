/*
 * Parses SPS and PPS units and the start of slice headers, and derives the reorder depth from an
 * SPS. The fields carry no lengths or offsets, so each one must be consumed in order, even when
 * its value is not kept. CParameterSets stores the parsed sets by id, and ParseSliceHeader goes
 * from the slice's PPS id to the PPS and on to its SPS, whose values decide which fields follow
 * and how wide they are. The parsers fill a local struct and write the output only on success.
 */
#include "media/h264_parameter_sets.h"

#include <algorithm>

namespace korvan::host {
namespace {

// These profiles carry chroma format, bit depth and scaling fields right after the SPS id. A wrong
// answer here shifts every later field of the SPS.
bool HasChromaFormat(int profileIdc) {
    static const int kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profileIdc) != std::end(kProfiles);
}

// A list's length in bits is known only by decoding its deltas. Once next becomes 0 no more deltas
// are coded: a first delta of -8 gives (8 - 8 + 256) % 256 = 0, and the other rounds read nothing.
void SkipScalingList(CBitReader& r, int size) {
    int last = 8, next = 8;
    for (int j = 0; j < size; ++j) {
        if (next != 0) {
            next = (last + r.Signed() + 256) % 256;
            if (!r.Ok())
                return;
        }
        last = next == 0 ? last : next;
    }
}

void SkipHrdParameters(CBitReader& r) {
    // Unsigned() returns at most 2^32 - 2, so adding 1 cannot wrap to 0 and slip under the limit.
    const uint32_t count = r.Unsigned() + 1;
    if (count > 32) {
        // There is no return value; the failed reader carries the error to the Ok() checks in
        // ReadVui.
        r.Fail();
        return;
    }
    r.Bits(8); // bit_rate_scale, cpb_size_scale
    for (uint32_t i = 0; i < count && r.Ok(); ++i) {
        r.Unsigned();
        r.Unsigned();
        r.Flag();
    }
    r.Bits(20); // four delays and lengths of 5 bits
}

// Reads the VUI up to its bitstream restriction into sps; false when it is cut short.
bool ReadVui(CBitReader& r, SequenceParameterSet* sps) {
    // The short circuit matters: the 8 bits are present only when the flag is set, and the 32 bits
    // of width and height only for the value 255.
    if (r.Flag() && r.Bits(8) == 255) // aspect_ratio_idc, extended SAR
        r.Bits(32);
    if (r.Flag()) // overscan
        r.Flag();
    if (r.Flag()) { // video signal type
        r.Bits(4);
        if (r.Flag())
            r.Bits(24);
    }
    if (r.Flag()) { // chroma location
        r.Unsigned();
        r.Unsigned();
    }
    if (r.Flag()) { // timing
        r.Bits(32);
        r.Bits(32);
        r.Flag();
    }
    const bool nalHrd = r.Flag();
    if (nalHrd)
        SkipHrdParameters(r);
    const bool vclHrd = r.Flag();
    if (vclHrd)
        SkipHrdParameters(r);
    // This flag is coded once, even when both HRD blocks are present.
    if (nalHrd || vclHrd)
        r.Flag(); // low_delay_hrd_flag
    r.Flag();     // pic_struct_present_flag
    if (r.Flag()) {
        r.Flag(); // motion vectors over picture boundaries
        for (int i = 0; i < 4; ++i)
            r.Unsigned();
        const uint32_t reorder = r.Unsigned();
        const uint32_t buffering = r.Unsigned();
        // The Ok() test also catches failures in the sections before, so the bound is never taken
        // from the zeros a failed reader yields.
        if (!r.Ok() || reorder > 16 || buffering > 16)
            return false;
        sps->hasReorderBound = true;
        sps->maxNumReorderFrames = static_cast<int>(reorder);
        sps->maxDecFrameBuffering = static_cast<int>(buffering);
    }
    return r.Ok();
}

// MaxDpbMbs by level_idc (level 1b as 9, or as 11 with constraint_set3_flag).
int MaxDpbMbs(int levelIdc, int constraintFlags) {
    static const struct {
        int level;
        int mbs;
    } kLevels[] = {{9, 396},     {10, 396},    {11, 900},    {12, 2376},   {13, 2376},
                   {20, 2376},   {21, 4752},   {22, 8100},   {30, 8100},   {31, 18000},
                   {32, 20480},  {40, 32768},  {41, 32768},  {42, 34816},  {50, 110400},
                   {51, 184320}, {52, 184320}, {60, 696320}, {61, 696320}, {62, 696320}};
    if (levelIdc == 11 && (constraintFlags & 0x10))
        return 396;
    for (const auto& row : kLevels)
        if (row.level == levelIdc)
            return row.mbs;
    // A level missing from the table gives 0, which ReorderDepth turns into the maximum of 16.
    return 0;
}

} // namespace

int SequenceParameterSet::ReorderDepth() const {
    if (hasReorderBound)
        return maxNumReorderFrames;
    if (pocType == 2)
        return 0;
    const int frameMbs = widthInMbs * heightInMapUnits * (frameMbsOnly ? 1 : 2);
    const int dpbMbs = MaxDpbMbs(levelIdc, constraintFlags);
    if (frameMbs <= 0 || dpbMbs <= 0)
        return 16;
    // Level 4 with 120 x 68 macroblocks gives 32768 / 8160 = 4. A 22 x 18 picture at the same
    // level would give 82 and is cut to 16; a picture too large for its level still gets 1.
    return std::clamp(dpbMbs / frameMbs, 1, 16);
}

bool ParseSequenceParameterSet(const NalUnit& unit, SequenceParameterSet* out) {
    if (unit.Type() != kNalSps)
        return false;
    const std::vector<BYTE> payload = UnitPayload(unit);
    CBitReader r(payload);
    SequenceParameterSet sps;
    sps.profileIdc = static_cast<int>(r.Bits(8));
    sps.constraintFlags = static_cast<int>(r.Bits(8));
    sps.levelIdc = static_cast<int>(r.Bits(8));
    const uint32_t id = r.Unsigned();
    if (id > 31)
        return false;
    sps.id = static_cast<int>(id);
    if (HasChromaFormat(sps.profileIdc)) {
        const uint32_t chroma = r.Unsigned();
        if (chroma > 3)
            return false;
        sps.chromaFormatIdc = static_cast<int>(chroma);
        // When set, slice headers carry a 2-bit colour plane id, which ParseSliceHeader has to
        // step over.
        if (chroma == 3)
            sps.separateColourPlane = r.Flag();
        // Declarators are initialised from left to right, so luma is read before chroma, as the
        // stream has them. The width and height below and the two ids of the PPS rely on the same
        // rule.
        const uint32_t luma = r.Unsigned(), chromaDepth = r.Unsigned();
        if (luma > 6 || chromaDepth > 6)
            return false;
        sps.bitDepthLuma = 8 + static_cast<int>(luma);
        sps.bitDepthChroma = 8 + static_cast<int>(chromaDepth);
        r.Flag(); // qpprime_y_zero_transform_bypass_flag
        if (r.Flag()) {
            // The first six lists are 4x4 matrices of 16 entries, the rest 8x8 ones of 64. Only
            // 4:4:4 has six of the latter instead of two.
            const int lists = sps.chromaFormatIdc != 3 ? 8 : 12;
            for (int i = 0; i < lists && r.Ok(); ++i)
                if (r.Flag())
                    SkipScalingList(r, i < 6 ? 16 : 64);
        }
    }
    const uint32_t frameNumBits = r.Unsigned() + 4;
    if (frameNumBits > 16)
        return false;
    // This is the width in bits of frame_num in the slice headers, just as log2MaxPocLsb is that
    // of the picture order count's low bits.
    sps.log2MaxFrameNum = static_cast<int>(frameNumBits);
    const uint32_t pocType = r.Unsigned();
    if (pocType > 2)
        return false;
    sps.pocType = static_cast<int>(pocType);
    if (pocType == 0) {
        const uint32_t lsbBits = r.Unsigned() + 4;
        if (lsbBits > 16)
            return false;
        sps.log2MaxPocLsb = static_cast<int>(lsbBits);
    } else if (pocType == 1) {
        sps.deltaPicOrderAlwaysZero = r.Flag();
        sps.offsetForNonRefPic = r.Signed();
        sps.offsetForTopToBottomField = r.Signed();
        const uint32_t cycle = r.Unsigned();
        if (cycle > 255)
            return false;
        for (uint32_t i = 0; i < cycle && r.Ok(); ++i)
            sps.offsetsForRefFrame.push_back(r.Signed());
    }
    sps.maxNumRefFrames = static_cast<int>(r.Unsigned());
    r.Flag(); // gaps_in_frame_num_value_allowed_flag
    // Both are coded minus 1, so a picture 120 macroblocks wide has the code 119. The limit also
    // keeps the macroblock product in ReorderDepth within int.
    const uint32_t width = r.Unsigned() + 1, height = r.Unsigned() + 1;
    if (width > 1024 || height > 1024) // 16384 samples a side
        return false;
    sps.widthInMbs = static_cast<int>(width);
    sps.heightInMapUnits = static_cast<int>(height);
    sps.frameMbsOnly = r.Flag();
    if (!sps.frameMbsOnly)
        r.Flag(); // mb_adaptive_frame_field_flag
    r.Flag();     // direct_8x8_inference_flag
    if (r.Flag()) // frame cropping
        for (int i = 0; i < 4; ++i)
            r.Unsigned();
    // Everything required has been read by now, so a single check covers all reads above; a
    // failure after this point no longer rejects the SPS.
    if (!r.Ok())
        return false;
    // A VUI that cannot be read leaves the stream without a stated reorder bound.
    if (r.Flag()) {
        // Reading into a copy lets a VUI that fails be dropped as a whole.
        SequenceParameterSet withVui = sps;
        if (ReadVui(r, &withVui))
            sps = withVui;
    }
    *out = sps;
    return true;
}

bool ParsePictureParameterSet(const NalUnit& unit, PictureParameterSet* out) {
    if (unit.Type() != kNalPps)
        return false;
    const std::vector<BYTE> payload = UnitPayload(unit);
    CBitReader r(payload);
    PictureParameterSet pps;
    const uint32_t id = r.Unsigned(), spsId = r.Unsigned();
    if (id > 255 || spsId > 31)
        return false;
    pps.id = static_cast<int>(id);
    pps.spsId = static_cast<int>(spsId);
    r.Flag(); // entropy_coding_mode_flag
    // The rest of the PPS is left unread, as ParseSliceHeader needs only this flag and the SPS id.
    pps.bottomFieldPicOrderInFramePresent = r.Flag();
    if (!r.Ok())
        return false;
    *out = pps;
    return true;
}

// A unit that cannot be read leaves the earlier set of its id in place. A PPS is accepted before
// its SPS has arrived, since the link between them is followed only at lookup.
bool CParameterSets::Take(const NalUnit& unit) {
    if (unit.Type() == kNalSps) {
        SequenceParameterSet sps;
        if (!ParseSequenceParameterSet(unit, &sps))
            return false;
        m_sps[sps.id] = sps;
    } else if (unit.Type() == kNalPps) {
        PictureParameterSet pps;
        if (!ParsePictureParameterSet(unit, &pps))
            return false;
        m_pps[pps.id] = pps;
    }
    return true;
}

// The pointer leads into the map. Sets added under other ids do not disturb it, but a later set of
// the same id overwrites the object it points to.
const PictureParameterSet* CParameterSets::Pps(int id) const {
    auto it = m_pps.find(id);
    return it == m_pps.end() ? nullptr : &it->second;
}

const SequenceParameterSet* CParameterSets::Sps(int id) const {
    auto it = m_sps.find(id);
    return it == m_sps.end() ? nullptr : &it->second;
}

const SequenceParameterSet* CParameterSets::SpsOfPps(int id) const {
    const PictureParameterSet* pps = Pps(id);
    return pps ? Sps(pps->spsId) : nullptr;
}

bool ParseSliceHeader(const NalUnit& unit, const CParameterSets& sets, SliceHeader* out,
                      const SequenceParameterSet** spsOut) {
    if (unit.Type() != kNalSliceNonIdr && unit.Type() != kNalSliceIdr)
        return false;
    // The fields up to the picture order ones lie within the first few dozen bytes.
    const NalUnit head{unit.data, std::min<size_t>(unit.size, 64)};
    const std::vector<BYTE> payload = UnitPayload(head);
    CBitReader r(payload);
    SliceHeader slice;
    r.Unsigned(); // first_mb_in_slice
    r.Unsigned(); // slice_type
    const uint32_t ppsId = r.Unsigned();
    // A failed Unsigned() returns 0, which would pass for PPS 0, so Ok() has to be tested before
    // the lookup.
    if (!r.Ok() || ppsId > 255)
        return false;
    slice.ppsId = static_cast<int>(ppsId);
    const PictureParameterSet* pps = sets.Pps(slice.ppsId);
    const SequenceParameterSet* sps = pps ? sets.Sps(pps->spsId) : nullptr;
    if (!sps)
        return false;
    if (sps->separateColourPlane)
        r.Bits(2);
    // The width of this field comes from the SPS, which is why the lookup cannot be put off until
    // the header has been read.
    slice.frameNum = static_cast<int>(r.Bits(sps->log2MaxFrameNum));
    if (!sps->frameMbsOnly) {
        slice.fieldPic = r.Flag();
        if (slice.fieldPic)
            slice.bottomField = r.Flag();
    }
    if (unit.Type() == kNalSliceIdr)
        r.Unsigned(); // idr_pic_id
    // Picture order type 2 has no fields here, and type 1 none when its deltas are always zero;
    // the members then keep their 0. The second delta exists only for frames, since a field
    // picture has no other field to describe.
    if (sps->pocType == 0) {
        slice.pocLsb = static_cast<int>(r.Bits(sps->log2MaxPocLsb));
        if (pps->bottomFieldPicOrderInFramePresent && !slice.fieldPic)
            slice.deltaPocBottom = r.Signed();
    } else if (sps->pocType == 1 && !sps->deltaPicOrderAlwaysZero) {
        slice.deltaPoc[0] = r.Signed();
        if (pps->bottomFieldPicOrderInFramePresent && !slice.fieldPic)
            slice.deltaPoc[1] = r.Signed();
    }
    // The SPS handed out belongs to sets, so the caller may use it only while sets lives and must
    // expect its values to change when that id is sent again.
    if (!r.Ok())
        return false;
    *out = slice;
    *spsOut = sps;
    return true;
}

} // namespace korvan::host
