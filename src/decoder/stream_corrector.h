// CVeltoH264StreamCorrector: brings every H.264 input sample into start-code form (ITU-T H.264
// Annex B), the only form the kit decoder reads, with the parameter sets in front of every sync
// sample that needs them. The input type decides, once, which of three modes applies:
//
//   3  length-prefixed NAL units, the SPS and PPS in an MPEG2VIDEOINFO sequence header as
//      2-byte-length-prefixed units (every one of them is kept): every unit gets a start code
//      (units of type 17 are dropped), and every sync sample gets the parameter sets, behind its
//      leading access unit delimiters when it has any (H.264 orders AUD, SPS, PPS, slices). The
//      input type's sequence header is rewritten into start-code form.
//   1  start-code input without codec data: the parameter sets are taken from the stream
//      (earlier samples are not decoded) and put in front of the first slice of every sync
//      sample that has no SPS of its own anywhere in it.
//   0  anything else: the samples pass through untouched.
//
// In modes 1 and 3 the cached sets (one per kind and id, see StreamHeaderCache) are replaced by
// those every sample brings, so a stream that changes its parameter sets and sends them once
// has the new ones put into its later sync samples.
//
// No byte past a sample's actual data, or past the codec data, is ever read, whatever the length
// fields claim. The output buffer is reused from sample to sample, so steady streaming allocates
// nothing (the cache allocates only when the stream's parameter sets change).
#pragma once

#include "decoder/input_stream_corrector.h"
#include "decoder/stream_header_cache.h"
#include "filterbase/simple_buffer.h"

class CVeltoH264StreamCorrector : public DFMPEG::IInputStreamCorrector {
public:
    static constexpr LONG kModePassThrough = 0;
    static constexpr LONG kModeInsertHeaders = 1;
    static constexpr LONG kModeLengthPrefixed = 3;

    CVeltoH264StreamCorrector() = default;
    ~CVeltoH264StreamCorrector() = default;
    CVeltoH264StreamCorrector(const CVeltoH264StreamCorrector&) = delete;
    CVeltoH264StreamCorrector& operator=(const CVeltoH264StreamCorrector&) = delete;

    // Resets mode, cache and NAL length size, then copies type. No codec data (or under 4 bytes):
    // mode 1, S_OK. Codec data that parses as 2-byte-length-prefixed units, an SPS first and at
    // least one PPS among them (units of other types are skipped): mode 3, S_OK,
    // with the NAL length size from an MPEG2VIDEOINFO's dwFlags clamped to 1..4 (4 for other
    // blocks); E_NOTIMPL when the block is not MPEG2VIDEOINFO, as only that block can carry the
    // rewritten sequence header. Other codec data: mode 0, S_FALSE. E_POINTER for NULL; a failed
    // copy's error.
    HRESULT Init(const CEMMediaType* type, LONG reserved) override;
    HRESULT GetMediaType(CEMMediaType* out) override;
    // E_POINTER for a NULL out or sample; E_INVALIDARG when the sample gives no buffer; S_FALSE
    // for an empty sample, for a sample under 4 bytes in modes 1 and 3, in mode 1 before the
    // stream's first SPS, and in mode 3 when nothing decodable remains. A sample without times is
    // decoded with both times absent; another GetTime failure is returned. E_OUTOFMEMORY when the
    // output buffer cannot grow.
    HRESULT Correct(StreamCorrectorOutput* out, IMediaSample* sample) override;
    HRESULT GetHeaderState(LONG* state) override;

    // Whether the n bytes of a sample, read in the form the mode takes them (length-prefixed
    // units in mode 3, start codes otherwise), open with an I picture: the first slice among
    // them is an I or SI slice, as every slice of an IDR picture is. A picture decodes from such
    // a slice on without any earlier one; false when no slice can be read.
    bool OpensWithIntraSlice(const BYTE* data, size_t n) const;

    LONG GetMode() const { return m_lMode; }
    LONG GetNalLengthSize() const { return m_lNalLengthSize; }
    const StreamHeaderCache& GetHeaderCache() const { return m_cache; }

private:
    HRESULT ParseFormatBlock(const BYTE* d, LONG n);
    HRESULT ConvertLengthPrefixed(StreamCorrectorOutput* out);
    HRESULT InsertHeaders(StreamCorrectorOutput* out);

    LONG m_lMode = kModePassThrough;
    CEMMediaType m_mediaType;
    CDSFSimpleBuffer m_output;
    StreamHeaderCache m_cache;
    LONG m_lNalLengthSize = 4;
};
