// CStreamFactsSink: hands every access unit on to another sink as it comes and keeps the
// stream's first SPS, from which the encode summary tells the stream's profile, level and coded
// size. Write runs on the streaming thread; read the SPS once the graph has stopped.
#pragma once

#include "encode/access_unit_sink.h"
#include "media/h264_parameter_sets.h"

namespace korvan::host {

class CStreamFactsSink : public IAccessUnitSink {
public:
    // next must outlive this sink.
    explicit CStreamFactsSink(IAccessUnitSink* next) : m_next(next) {}

    HRESULT Write(const AccessUnit& unit) override;
    HRESULT Finish() override { return m_next->Finish(); }
    std::string ErrorText() const override { return m_next->ErrorText(); }

    // Whether an access unit carried an SPS that could be read; the first one.
    bool HasSps() const { return m_hasSps; }
    const SequenceParameterSet& Sps() const { return m_sps; }

private:
    IAccessUnitSink* m_next;
    bool m_hasSps = false;
    SequenceParameterSet m_sps;
};

} // namespace korvan::host
