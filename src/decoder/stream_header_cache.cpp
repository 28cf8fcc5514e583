#include "decoder/stream_header_cache.h"

#include <algorithm>
#include <new>

#include "decoder/h264_payload_bits.h"

namespace {

constexpr BYTE kStartCode[4] = {0x00, 0x00, 0x00, 0x01};
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
// The largest ids H.264 allows; a set that states more is read as one whose id is unknown.
constexpr uint32_t kMaxSpsId = 31;
constexpr uint32_t kMaxPpsId = 255;
// The key of a set whose id cannot be read: after every real id.
constexpr uint32_t kUnreadableId = UINT32_MAX;

// seq_parameter_set_id behind profile_idc, the constraint flags and level_idc.
uint32_t SpsId(const BYTE* unit, size_t n) {
    H264PayloadBits bits(unit + 1, n - 1);
    uint32_t skipped = 0, id = 0;
    if (!bits.Bits(24, &skipped) || !bits.UnsignedExpGolomb(&id) || id > kMaxSpsId)
        return kUnreadableId;
    return id;
}

// pic_parameter_set_id, the first field.
uint32_t PpsId(const BYTE* unit, size_t n) {
    H264PayloadBits bits(unit + 1, n - 1);
    uint32_t id = 0;
    if (!bits.UnsignedExpGolomb(&id) || id > kMaxPpsId)
        return kUnreadableId;
    return id;
}

HRESULT AppendBytes(CDSFSimpleBuffer& out, const BYTE* data, size_t n) {
    if (n == 0)
        return S_OK;
    const HRESULT hr = out.Append(data, static_cast<LONG>(n));
    return FAILED(hr) ? hr : S_OK;
}

HRESULT AppendSets(CDSFSimpleBuffer& out, const std::map<uint32_t, std::vector<BYTE>>& sets) {
    for (const auto& entry : sets) {
        HRESULT hr = AppendBytes(out, kStartCode, sizeof(kStartCode));
        if (SUCCEEDED(hr))
            hr = AppendBytes(out, entry.second.data(), entry.second.size());
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

} // namespace

void StreamHeaderCache::Reset() {
    m_sps.clear();
    m_pps.clear();
    sps.Free();
    pps.Free();
    both.Free();
    state = kNone;
}

HRESULT StreamHeaderCache::Take(const BYTE* unit, size_t n) {
    if (!unit)
        return S_FALSE;
    // A NAL unit ends in a non-zero byte; zeros behind it belong to the next start code.
    while (n > 1 && unit[n - 1] == 0)
        --n;
    if (n < 2)
        return S_FALSE;
    const int type = unit[0] & 0x1F;
    if (type != kNalSps && type != kNalPps)
        return S_FALSE;
    // Units beyond what a sample length can state are no parameter sets.
    if (n > static_cast<size_t>(INT32_MAX) / 4)
        return S_FALSE;
    Sets& sets = type == kNalSps ? m_sps : m_pps;
    const uint32_t id = type == kNalSps ? SpsId(unit, n) : PpsId(unit, n);
    try {
        std::vector<BYTE>& cached = sets[id];
        if (cached.size() == n && std::equal(unit, unit + n, cached.begin()))
            return S_FALSE;
        cached.assign(unit, unit + n);
    } catch (const std::bad_alloc&) {
        Reset();
        return E_OUTOFMEMORY;
    }
    const HRESULT hr = Rebuild();
    if (FAILED(hr)) {
        Reset();
        return hr;
    }
    return S_OK;
}

HRESULT StreamHeaderCache::Rebuild() {
    for (CDSFSimpleBuffer* buffer : {&sps, &pps, &both})
        buffer->SetSize(0);
    HRESULT hr = AppendSets(sps, m_sps);
    if (SUCCEEDED(hr))
        hr = AppendSets(pps, m_pps);
    if (SUCCEEDED(hr))
        hr = AppendBytes(both, sps.GetData(), sps.GetSize());
    if (SUCCEEDED(hr))
        hr = AppendBytes(both, pps.GetData(), pps.GetSize());
    return hr;
}
