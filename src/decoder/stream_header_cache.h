// StreamHeaderCache: the parameter sets a stream corrector puts into the stream. It holds one
// SPS per seq_parameter_set_id and one PPS per pic_parameter_set_id, so that a stream using
// several ids keeps all of them, and a set replaces the cached one of its kind and id whenever
// the format block or the stream brings it: a stream that changes its parameter sets (another
// stream spliced on, a profile change) sends the new ones once, and every later sync sample
// that lacks them must get the new ones, not the first.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "filterbase/simple_buffer.h"

class StreamHeaderCache {
public:
    static constexpr LONG kNone = 0;
    static constexpr LONG kFromStream = 1;
    static constexpr LONG kFromFormat = 3;

    // Releases the sets and the three buffers; state none.
    void Reset();
    // Takes one NAL unit, header byte first, without its start code. An SPS (type 7) or PPS
    // (type 8) of at least two bytes replaces the cached set of its kind and id (trailing zero
    // bytes are no part of it; a set whose id cannot be read is kept under an id of its own,
    // after the others); any other unit is ignored. S_OK when the cache changed, S_FALSE when
    // it already held that set or the unit is none, E_OUTOFMEMORY.
    HRESULT Take(const BYTE* unit, size_t n);
    // Whether any set is cached.
    bool IsEmpty() const { return both.GetSize() == 0; }
    // Cached sets of each kind.
    size_t SpsCount() const { return m_sps.size(); }
    size_t PpsCount() const { return m_pps.size(); }

    // Rebuilt whenever a set changes, in id order, each set behind 00 00 00 01. Read only.
    CDSFSimpleBuffer sps;  // every SPS
    CDSFSimpleBuffer pps;  // every PPS
    CDSFSimpleBuffer both; // every SPS, then every PPS: the bytes put into the stream
    // Where the first sets came from; set by the corrector.
    LONG state = kNone;

private:
    using Sets = std::map<uint32_t, std::vector<BYTE>>;
    HRESULT Rebuild();

    Sets m_sps;
    Sets m_pps;
};
