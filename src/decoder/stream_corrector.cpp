#include "decoder/stream_corrector.h"

#include <cstdint>
#include <cstring>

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

void StreamHeaderCache::Reset() {
    sps.Free();
    pps.Free();
    both.Free();
    state = kNone;
}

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
    if (!parses)
        return E_INVALIDARG;

    const ULONG room = static_cast<ULONG>(n) + 16;
    for (CDSFSimpleBuffer* buffer : {&m_cache.sps, &m_cache.pps, &m_cache.both}) {
        if (FAILED(buffer->Allocate(room))) {
            m_cache.Reset();
            return E_OUTOFMEMORY;
        }
        buffer->Clear(true);
    }

    const LONG spsLength = (d[0] << 8) | d[1];
    if (spsLength >= n - 5) {
        m_cache.Reset();
        return E_INVALIDARG;
    }
    // spsLength < n - 5, so q[0..2] lie inside the block.
    const BYTE* q = d + 2 + spsLength;
    const LONG ppsLength = (q[0] << 8) | q[1];
    if (NalType(q[2]) != kNalPps || 2 + spsLength + 2 + ppsLength > n) {
        m_cache.Reset();
        return E_INVALIDARG;
    }

    // The room taken above holds every append, so none of them fails.
    AppendBytes(m_cache.sps, kStartCode, sizeof(kStartCode));
    AppendBytes(m_cache.sps, d + 2, spsLength);
    AppendBytes(m_cache.pps, kStartCode, sizeof(kStartCode));
    AppendBytes(m_cache.pps, q + 2, ppsLength);
    AppendBytes(m_cache.both, m_cache.sps.GetData(), m_cache.sps.GetSize());
    AppendBytes(m_cache.both, m_cache.pps.GetData(), m_cache.pps.GetSize());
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

    // A sync sample that opens with an access unit delimiter carries its parameter sets behind
    // it, as the stream's own; any other sync sample gets them in front.
    const bool opensWithAud = n > s && NalType(d[s]) == kNalAud;
    if (out->kind == StreamCorrectorOutput::kSync && !opensWithAud) {
        hr = AppendBytes(m_output, m_cache.both.GetData(), m_cache.both.GetSize());
        if (FAILED(hr))
            return hr;
    }

    size_t at = 0;
    while (n - at >= 5) {
        const Unit unit = FindUnit(d + at, n - at, s);
        if (unit.kind == UnitKind::None)
            break;
        if (unit.kind == UnitKind::Accepted) {
            hr = AppendBytes(m_output, kStartCode, sizeof(kStartCode));
            if (SUCCEEDED(hr))
                hr = AppendBytes(m_output, d + at + unit.width, unit.length);
            if (FAILED(hr))
                return hr;
        }
        at += unit.width + unit.length;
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
    if (m_cache.both.GetSize() == 0) {
        const HRESULT hr = ScanForHeaders(d, static_cast<LONG>(n));
        if (FAILED(hr))
            return hr;
        // Nothing is decodable before the stream's first parameter sets.
        if (hr != S_OK)
            return S_FALSE;
    }
    if (out->kind != StreamCorrectorOutput::kSync)
        return S_OK;

    // The parameter sets go in front of the first slice, unless the sample brings its own SPS
    // before it. A sync sample without a slice (only SEI or delimiters, say) passes as it is.
    size_t slice = n;
    for (size_t at = FindStartCode(d, n, 0); at < n; at = FindStartCode(d, n, at + 3)) {
        const int type = NalType(d[at + 3]);
        if (type == kNalSps)
            return S_OK;
        if (IsSlice(type)) {
            slice = at;
            break;
        }
    }
    if (slice == n)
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

HRESULT CVeltoH264StreamCorrector::ScanForHeaders(const BYTE* d, LONG length) {
    if (length < 4)
        return E_INVALIDARG;
    m_cache.Reset();
    const size_t n = static_cast<size_t>(length);

    size_t sps = FindStartCode(d, n, 0);
    while (sps < n && NalType(d[sps + 3]) != kNalSps)
        sps = FindStartCode(d, n, sps + 3);
    if (sps >= n || n - sps <= 4)
        return S_FALSE;
    // The zero byte of a four-byte start code belongs to the span; any other byte before a
    // three-byte start code is the end of the unit before it.
    const size_t start = sps > 0 && d[sps - 1] == 0 ? sps - 1 : sps;

    // The span ends where the start code behind the PPS begins; without a PPS behind the SPS, the
    // SPS alone is taken. Without a following start code it runs to the sample's end.
    size_t afterSps = n, afterPps = n;
    bool ppsSeen = false;
    for (size_t at = FindStartCode(d, n, sps + 3); at < n; at = FindStartCode(d, n, at + 3)) {
        if (afterSps == n)
            afterSps = at;
        if (ppsSeen) {
            afterPps = at;
            break;
        }
        ppsSeen = NalType(d[at + 3]) == kNalPps;
    }
    size_t end = ppsSeen ? afterPps : afterSps;
    // Trailing zero bytes (a four-byte start code's leading zero, stuffing) are no part of the
    // unit before them: a NAL unit never ends in a zero byte.
    while (end > sps + 4 && d[end - 1] == 0)
        --end;

    const HRESULT hr = AppendBytes(m_cache.both, d + start, end - start);
    if (FAILED(hr)) {
        m_cache.Reset();
        return hr;
    }
    m_cache.state = StreamHeaderCache::kFromStream;
    return S_OK;
}
