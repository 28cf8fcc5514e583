#include "decoder/stream_corrector.h"

#include <cstdint>
#include <cstring>

#include "decoder/h264_slice_header.h"

namespace {

constexpr BYTE kStartCode[4] = {0x00, 0x00, 0x00, 0x01};

// NAL unit types the corrector tells apart.
constexpr int kNalSlice = 1;
constexpr int kNalIdrSlice = 5;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr int kNalAud = 9;
constexpr int kNalDropped = 17;

int NalType(BYTE header) {
    return header & 0x1F;
}

bool IsSlice(int type) {
    return type == kNalSlice || type == kNalIdrSlice;
}

// The position of the next 00 00 01 at or after from whose unit header byte still lies inside
// the n bytes; n when there is none.
size_t FindStartCode(const BYTE* d, size_t n, size_t from) {
    size_t i = from + 2;
    while (i + 1 < n) {
        const void* one = std::memchr(d + i, 0x01, n - 1 - i);
        if (!one)
            break;
        i = static_cast<const BYTE*>(one) - d;
        if (d[i - 1] == 0 && d[i - 2] == 0)
            return i - 2;
        ++i;
    }
    return n;
}

enum class UnitKind { None, Accepted, Skipped };

struct Unit {
    UnitKind kind = UnitKind::None;
    size_t width = 0;  // bytes of the length field
    size_t length = 0; // bytes of the unit behind it
};

// The length-prefixed unit at p, with r bytes left in the sample (r >= 5, so every field width
// fits). The widest field that gives a plausible unit wins; narrower ones are tried for streams
// whose length fields are shorter than the format block states.
Unit FindUnit(const BYTE* p, size_t r, size_t nalLengthSize) {
    for (size_t k = nalLengthSize; k >= 1; --k) {
        uint32_t len = 0;
        for (size_t i = 0; i < k; ++i)
            len = (len << 8) | p[i];
        if (len < 1 || len > r - k)
            continue;
        const BYTE h = p[k];
        if (h & 0x80)
            continue;
        const int t = NalType(h);
        if ((t >= 1 && t <= 15) || t == 19 || t == 20)
            return {UnitKind::Accepted, k, len};
        if (t == kNalDropped)
            return {UnitKind::Skipped, k, len};
    }
    return {};
}

HRESULT AppendBytes(CDSFSimpleBuffer& buffer, const BYTE* data, size_t n) {
    if (n == 0)
        return S_OK;
    const HRESULT hr = buffer.Append(data, static_cast<LONG>(n));
    return FAILED(hr) ? hr : S_OK;
}

// Room for bytes; E_OUTOFMEMORY beyond what a sample length (LONG) can describe.
HRESULT ReserveRoom(CDSFSimpleBuffer& buffer, uint64_t bytes) {
    if (bytes > INT32_MAX)
        return E_OUTOFMEMORY;
    return buffer.Reserve(static_cast<ULONG>(bytes));
}

} // namespace

HRESULT CVeltoH264StreamCorrector::Init(const CEMMediaType* type, LONG) {
    m_lMode = kModePassThrough;
    m_cache.Reset();
    m_lNalLengthSize = 4;
    if (!type)
        return E_POINTER;
    HRESULT hr = m_mediaType.Assign(type);
    if (FAILED(hr))
        return hr;

    const BYTE* d = m_mediaType.GetExtraData();
    const LONG n = m_mediaType.GetExtraDataSize();
    if (!d || n < 4) {
        m_lMode = kModeInsertHeaders;
        return S_OK;
    }
    hr = ParseFormatBlock(d, n);
    if (hr == E_INVALIDARG)
        return S_FALSE;
    if (FAILED(hr))
        return hr;
    hr =
        m_mediaType.SetExtraData(m_cache.both.GetData(), static_cast<LONG>(m_cache.both.GetSize()));
    if (FAILED(hr)) {
        m_cache.Reset();
        return hr;
    }
    m_lMode = m_cache.state;
    if (const MPEG2VIDEOINFO* mpeg2 = m_mediaType.GetMpeg2VideoInfo()) {
        const DWORD flags = mpeg2->dwFlags;
        m_lNalLengthSize = flags < 1 ? 1 : flags > 4 ? 4 : static_cast<LONG>(flags);
    }
    return S_OK;
}

HRESULT CVeltoH264StreamCorrector::ParseFormatBlock(const BYTE* d, LONG n) {
    m_cache.Reset();
    // An SPS header at d[2]; a second SPS header byte right behind a header-like d[3] marks a
    // doubled header, which must be an SPS as well.
    bool parses = NalType(d[2]) == kNalSps;
    if (parses && (d[3] == 0x27 || d[3] == 0x47 || d[3] == 0x67))
        parses = n >= 5 && NalType(d[4]) == kNalSps;
    // The first SPS must leave room for a PPS behind it.
    if (!parses || ((d[0] << 8) | d[1]) >= n - 5)
        return E_INVALIDARG;

    // Every unit that fits the block, each behind its 2-byte length: a stream may use several
    // SPS and PPS ids, and all of them must reach the decoder. Zero lengths (padding) and a unit
    // that would run past the block end the units.
    const size_t size = static_cast<size_t>(n);
    for (size_t at = 0; size - at >= 3;) {
        const size_t length = (static_cast<size_t>(d[at]) << 8) | d[at + 1];
        if (length < 1 || length > size - at - 2)
            break;
        const HRESULT hr = m_cache.Take(d + at + 2, length);
        if (FAILED(hr))
            return hr;
        at += 2 + length;
    }
    if (m_cache.SpsCount() == 0 || m_cache.PpsCount() == 0) {
        m_cache.Reset();
        return E_INVALIDARG;
    }
    m_cache.state = StreamHeaderCache::kFromFormat;
    return S_OK;
}

HRESULT CVeltoH264StreamCorrector::GetMediaType(CEMMediaType* out) {
    if (!out)
        return E_POINTER;
    out->Clear();
    return out->Assign(&m_mediaType);
}

HRESULT CVeltoH264StreamCorrector::GetHeaderState(LONG* state) {
    if (!state)
        return E_POINTER;
    *state = m_cache.state;
    return S_OK;
}

HRESULT CVeltoH264StreamCorrector::Correct(StreamCorrectorOutput* out, IMediaSample* sample) {
    if (!out)
        return E_POINTER;
    out->Reset();
    if (!sample)
        return E_POINTER;
    BYTE* data = nullptr;
    if (FAILED(sample->GetPointer(&data)) || !data)
        return E_INVALIDARG;
    const LONG length = sample->GetActualDataLength();
    if (length < 1)
        return S_FALSE;
    out->data = data;
    out->length = length;

    // A sample without times is still decoded; the output timing decides what it means.
    REFERENCE_TIME start = kNoTime, stop = kNoTime;
    const HRESULT hr = sample->GetTime(&start, &stop);
    if (hr == VFW_E_SAMPLE_TIME_NOT_SET)
        start = stop = kNoTime;
    else if (FAILED(hr))
        return hr;
    out->start = start;
    out->stop = stop;
    out->kind = sample->IsSyncPoint() == S_OK ? StreamCorrectorOutput::kSync
                                              : StreamCorrectorOutput::kNotSync;

    switch (m_lMode) {
    case kModeLengthPrefixed:
        return ConvertLengthPrefixed(out);
    case kModeInsertHeaders:
        return InsertHeaders(out);
    default:
        return S_OK;
    }
}

HRESULT CVeltoH264StreamCorrector::ConvertLengthPrefixed(StreamCorrectorOutput* out) {
    const BYTE* d = out->data;
    const size_t n = static_cast<size_t>(out->length);
    if (n < 4)
        return S_FALSE;
    const size_t s = static_cast<size_t>(m_lNalLengthSize);
    // A unit grows by at most 3 bytes over its (at least 2-byte) field and payload: 4 x n always
    // holds the units, so the loop below never reallocates.
    HRESULT hr = ReserveRoom(m_output, 4 * static_cast<uint64_t>(n) + m_cache.both.GetSize());
    if (FAILED(hr))
        return hr;

    // Every sync sample gets the parameter sets, in front of its first unit that is no access
    // unit delimiter (a delimiter opens the access unit); they go in before any set the sample
    // brings itself is taken into the cache.
    bool setsDue = out->kind == StreamCorrectorOutput::kSync;
    size_t at = 0;
    while (n - at >= 5) {
        const Unit unit = FindUnit(d + at, n - at, s);
        if (unit.kind == UnitKind::None)
            break;
        if (unit.kind == UnitKind::Accepted) {
            const BYTE* payload = d + at + unit.width;
            const int type = NalType(payload[0]);
            if (setsDue && type != kNalAud) {
                hr = AppendBytes(m_output, m_cache.both.GetData(), m_cache.both.GetSize());
                setsDue = false;
            }
            if (SUCCEEDED(hr))
                hr = AppendBytes(m_output, kStartCode, sizeof(kStartCode));
            if (SUCCEEDED(hr))
                hr = AppendBytes(m_output, payload, unit.length);
            if (SUCCEEDED(hr) && (type == kNalSps || type == kNalPps))
                hr = m_cache.Take(payload, unit.length);
            if (FAILED(hr))
                return hr;
        }
        at += unit.width + unit.length;
    }
    if (setsDue) {
        hr = AppendBytes(m_output, m_cache.both.GetData(), m_cache.both.GetSize());
        if (FAILED(hr))
            return hr;
    }

    out->data = m_output.GetData();
    out->length = static_cast<LONG>(m_output.GetSize());
    return out->length < 4 ? S_FALSE : S_OK;
}

HRESULT CVeltoH264StreamCorrector::InsertHeaders(StreamCorrectorOutput* out) {
    const BYTE* d = out->data;
    const size_t n = static_cast<size_t>(out->length);
    if (n < 4)
        return S_FALSE;

    // The whole sample is walked: every parameter set it brings goes into the cache, and an SPS
    // anywhere in it (behind a slice too) makes it carry its own.
    size_t slice = n;
    bool ownSps = false;
    for (size_t at = FindStartCode(d, n, 0); at < n;) {
        const size_t next = FindStartCode(d, n, at + 3);
        const int type = NalType(d[at + 3]);
        if (type == kNalSps || type == kNalPps) {
            const HRESULT hr = m_cache.Take(d + at + 3, next - at - 3);
            if (FAILED(hr))
                return hr;
            ownSps |= type == kNalSps;
        } else if (IsSlice(type) && slice == n) {
            slice = at;
        }
        at = next;
    }
    // Nothing is decodable before the stream's first SPS.
    if (m_cache.SpsCount() == 0)
        return S_FALSE;
    m_cache.state = StreamHeaderCache::kFromStream;
    // The parameter sets go in front of the first slice of a sync sample without an SPS of its
    // own. A sync sample without a slice (only SEI or delimiters, say) passes as it is.
    if (out->kind != StreamCorrectorOutput::kSync || ownSps || slice == n)
        return S_OK;

    const CDSFSimpleBuffer& both = m_cache.both;
    HRESULT hr = ReserveRoom(m_output, static_cast<uint64_t>(n) + both.GetSize());
    if (SUCCEEDED(hr))
        hr = AppendBytes(m_output, d, slice);
    if (SUCCEEDED(hr))
        hr = AppendBytes(m_output, both.GetData(), both.GetSize());
    if (SUCCEEDED(hr))
        hr = AppendBytes(m_output, d + slice, n - slice);
    if (FAILED(hr))
        return hr;
    out->data = m_output.GetData();
    out->length = static_cast<LONG>(m_output.GetSize());
    return S_OK;
}

bool CVeltoH264StreamCorrector::OpensWithIntraSlice(const BYTE* d, size_t n) const {
    if (!d)
        return false;
    // The units are found as the conversion finds them.
    if (m_lMode == kModeLengthPrefixed) {
        const size_t s = static_cast<size_t>(m_lNalLengthSize);
        for (size_t at = 0; n - at >= 5;) {
            const Unit unit = FindUnit(d + at, n - at, s);
            if (unit.kind == UnitKind::None)
                return false;
            const BYTE* payload = d + at + unit.width;
            if (unit.kind == UnitKind::Accepted && IsSlice(NalType(payload[0])))
                return IsH264IntraSliceType(H264SliceType(payload, unit.length));
            at += unit.width + unit.length;
        }
        return false;
    }
    for (size_t at = FindStartCode(d, n, 0); at < n;) {
        const size_t next = FindStartCode(d, n, at + 3);
        if (IsSlice(NalType(d[at + 3])))
            return IsH264IntraSliceType(H264SliceType(d + at + 3, next - at - 3));
        at = next;
    }
    return false;
}
