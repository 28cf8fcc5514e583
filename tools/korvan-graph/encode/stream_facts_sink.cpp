/*
 * Searches the access units that carry data until one SPS parses, and forwards every unit whether
 * or not one was found.
 */
#include "encode/stream_facts_sink.h"

#include "media/h264_nal_units.h"

namespace korvan::host {

HRESULT CStreamFactsSink::Write(const AccessUnit& unit) {
    if (!m_hasSps && unit.data)
        for (const NalUnit& nal : SplitAnnexB(unit.data, unit.size))
            if (nal.Type() == kNalSps && ParseSequenceParameterSet(nal, &m_sps)) {
                m_hasSps = true;
                break;
            }
    return m_next->Write(unit);
}

} // namespace korvan::host
