// Arbitrary bytes through the kit's H.264 decoder, straight or through the stream corrector, with
// the decoder's contract checked on every call: a picture only with its whole layout written,
// -996 only with the input used up, progress on every call that gives no picture, a drain that
// ends with UMC_ERR_END_OF_STREAM, no preroll mark without a picture (every third container is
// preroll), and no other answer (corrupt data is no failure).
//
// Input: a set-up byte (bits 0-1 the container size: whole, 1, 7 or 4096 bytes; bits 2-3 the
// picture format: YV12, RGB32, YUY2, RGB24; bit 4 two decoder threads, else one; bit 5 through
// the corrector; bit 6 a second stream after the drain), a byte of picture size (width 1 + bits
// 0-5, height 1 + bits 2-7), then either the start-code stream itself, or, through the corrector,
// as stream_corrector_fuzzer reads it but with 2-byte sample lengths: a byte of MPEG2VIDEOINFO
// dwFlags (bits 0-1) and codec data presence (bit 2), codec data behind a length byte, then
// samples, each a flags byte (bit 0 sync, bit 1 timed), a big-endian 2-byte length and the bytes.
// Each corrected sample is one input container, as the codec base hands it to the decoder.
//
// Streams whose sequence parameter sets state pictures above CIF are skipped: libavcodec would
// allocate and conceal pictures of any size up to 16k x 16k, which says nothing of this layer and
// only costs the run its time and memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

#include "avc_input_type.h"
#include "decoder/stream_corrector.h"
#include "platform/umc/h264_video_decoder.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

using Bytes = std::vector<BYTE>;

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }
    Bytes Take(size_t n) {
        n = n < m_size - m_at ? n : m_size - m_at;
        Bytes out(m_data + m_at, m_data + m_at + n);
        m_at += n;
        return out;
    }
    Bytes Rest() { return Take(m_size - m_at); }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

// Exp-Golomb reading of an unescaped SPS; any read past its end makes the SPS unreadable.
class BitReader {
public:
    explicit BitReader(const Bytes& b) : m_b(b) {}
    bool ok() const { return m_ok; }
    uint32_t U(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) {
            if (m_pos >= m_b.size() * 8) {
                m_ok = false;
                return 0;
            }
            v = (v << 1) | ((m_b[m_pos / 8] >> (7 - m_pos % 8)) & 1);
            ++m_pos;
        }
        return v;
    }
    uint32_t Ue() {
        int zeros = 0;
        while (m_ok && U(1) == 0)
            if (++zeros > 31)
                m_ok = false;
        return m_ok ? (1u << zeros) - 1 + U(zeros) : 0;
    }
    int32_t Se() {
        const uint32_t k = Ue();
        return k & 1 ? static_cast<int32_t>((k + 1) / 2) : -static_cast<int32_t>(k / 2);
    }

private:
    const Bytes& m_b;
    size_t m_pos = 0;
    bool m_ok = true;
};

constexpr uint64_t kMaxMacroblocks = 22 * 18; // CIF

// The profiles whose SPS carries chroma format, bit depths and scaling lists.
bool HasChromaFields(uint32_t profile) {
    constexpr uint32_t kProfiles[] = {100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135};
    return std::find(std::begin(kProfiles), std::end(kProfiles), profile) != std::end(kProfiles);
}

// Whether the SPS whose payload (after the header byte) starts at p is readable as far as its
// picture size and states one small enough to decode.
bool SpsIsSmall(const BYTE* p, size_t n) {
    Bytes rbsp;
    for (size_t i = 0, zeros = 0; i < n && rbsp.size() < 512; ++i) {
        if (zeros >= 2 && p[i] == 3) {
            zeros = 0;
            continue;
        }
        rbsp.push_back(p[i]);
        zeros = p[i] == 0 ? zeros + 1 : 0;
    }
    BitReader r(rbsp);
    const uint32_t profile = r.U(8);
    r.U(16);
    r.Ue();
    if (HasChromaFields(profile)) {
        const uint32_t chroma = r.Ue();
        if (chroma == 3)
            r.U(1);
        r.Ue();
        r.Ue();
        r.U(1);
        if (r.U(1))
            for (int i = 0; i < (chroma == 3 ? 12 : 8) && r.ok(); ++i) {
                if (!r.U(1))
                    continue;
                int last = 8, next = 8;
                for (int j = 0; j < (i < 6 ? 16 : 64) && r.ok(); ++j) {
                    if (next != 0)
                        next = (last + r.Se() + 256) % 256;
                    last = next == 0 ? last : next;
                }
            }
    }
    r.Ue();
    const uint32_t pocType = r.Ue();
    if (pocType == 0) {
        r.Ue();
    } else if (pocType == 1) {
        r.U(1);
        r.Se();
        r.Se();
        const uint32_t cycle = r.Ue();
        for (uint32_t i = 0; i < cycle && r.ok(); ++i)
            r.Se();
    }
    r.Ue();
    r.U(1);
    const uint64_t width = uint64_t{r.Ue()} + 1;
    const uint64_t height = uint64_t{r.Ue()} + 1;
    const uint64_t frames = r.U(1) ? 1 : 2;
    return r.ok() && width * height * frames <= kMaxMacroblocks;
}

bool StreamIsSmall(const Bytes& s) {
    for (size_t i = 0; i + 3 < s.size(); ++i)
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1 && (s[i + 3] & 0x1F) == 7 &&
            !SpsIsSmall(s.data() + i + 4, s.size() - i - 4))
            return false;
    return true;
}

// Input containers through the corrector; false when the corrector refuses the type.
bool CorrectedSamples(Reader& in, std::vector<Bytes>* units) {
    const uint8_t setup = in.Byte();
    Bytes codecData;
    if (setup & 4)
        codecData = in.Take(in.Byte());
    const CEMMediaType type = decoder_test::Mpeg2InputType(codecData, (setup & 3) + 1);
    CVeltoH264StreamCorrector corrector;
    if (FAILED(corrector.Init(&type, 0)))
        return false;
    while (!in.Empty()) {
        const uint8_t flags = in.Byte();
        const size_t length = size_t{in.Byte()} << 8;
        Bytes bytes = in.Take(length | in.Byte());
        HRESULT hr = S_OK;
        CMediaSample sample(u"fuzz", nullptr, &hr, bytes.data());
        sample.SetPointer(bytes.data(), static_cast<LONG>(bytes.size()));
        sample.SetSyncPoint(flags & 1);
        if (flags & 2) {
            REFERENCE_TIME start = 0, stop = 400000;
            sample.SetTime(&start, &stop);
        }
        StreamCorrectorOutput out;
        if (corrector.Correct(&out, &sample) == S_OK && out.length >= 4)
            units->emplace_back(out.data, out.data + out.length);
    }
    return true;
}

void Require(bool kept) {
    if (!kept)
        std::abort();
}

// One stream through the decoder, then its drain.
void DecodeStream(UMC::H264VideoDecoder& decoder, UMC::VideoData& picture,
                  const std::vector<Bytes>& units) {
    for (size_t k = 0; k < units.size(); ++k) {
        // Each container in a block of exactly its size, so a read past it shows.
        Bytes copy(units[k]);
        UMC::MediaData input;
        input.SetBufferPointer(copy.data(), copy.size());
        input.SetDataSize(copy.size());
        input.SetPreroll(k % 3 == 1);
        int picturesInARow = 0;
        while (input.GetDataSize() > 0) {
            const size_t before = input.GetDataSize();
            const UMC::Status s = decoder.GetFrame(&input, &picture);
            if (s == UMC::UMC_OK) {
                Require(picture.GetDataSize() == picture.GetMappingSize());
                // Pictures without input taken come only from those the decoder holds.
                picturesInARow = input.GetDataSize() < before ? 0 : picturesInARow + 1;
                Require(picturesInARow < 64);
                continue;
            }
            Require(s == UMC::UMC_ERR_NOT_ENOUGH_DATA);
            Require(input.GetDataSize() == 0 && picture.GetDataSize() == 0 && !picture.IsPreroll());
        }
    }
    for (int pictures = 0;; ++pictures) {
        Require(pictures < 64);
        const UMC::Status s = decoder.GetFrame(nullptr, &picture);
        if (s != UMC::UMC_OK) {
            Require(s == UMC::UMC_ERR_END_OF_STREAM && picture.GetDataSize() == 0 &&
                    !picture.IsPreroll());
            break;
        }
        Require(picture.GetDataSize() == picture.GetMappingSize());
    }
    Require(decoder.GetFrame(nullptr, &picture) == UMC::UMC_ERR_END_OF_STREAM);
}

} // namespace

// libavcodec reports every damaged unit on stderr; here nearly every unit is damaged.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    av_log_set_level(AV_LOG_QUIET);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t setup = in.Byte();
    const uint8_t shape = in.Byte();

    std::vector<Bytes> units;
    if (setup & 0x20) {
        if (!CorrectedSamples(in, &units))
            return 0;
    } else {
        constexpr size_t kChunks[] = {0, 1, 7, 4096};
        const Bytes stream = in.Rest();
        const size_t chunk = kChunks[setup & 3] ? kChunks[setup & 3] : stream.size();
        for (size_t at = 0; at < stream.size(); at += chunk)
            units.emplace_back(stream.begin() + at,
                               stream.begin() + std::min(stream.size(), at + chunk));
    }
    Bytes whole;
    for (const Bytes& unit : units)
        whole.insert(whole.end(), unit.begin(), unit.end());
    if (!StreamIsSmall(whole))
        return 0;

    constexpr UMC::ColorFormat kFormats[] = {UMC::YV12, UMC::RGB32, UMC::YUY2, UMC::RGB24};
    UMC::VideoData picture;
    Require(picture.Init(1 + (shape & 0x3F), 1 + (shape >> 2), kFormats[(setup >> 2) & 3]) ==
            UMC::UMC_OK);
    Require(picture.Alloc() == UMC::UMC_OK);

    UMC::H264VideoDecoderParams params;
    params.numThreads = setup & 0x10 ? 2 : 1;
    params.info.streamType = UMC::H264_VIDEO;
    params.flags = UMC::FLAG_VDEC_REORDER;
    params.playbackRate = 1.0;
    UMC::H264VideoDecoder decoder;
    Require(decoder.Init(&params) == UMC::UMC_OK);
    DecodeStream(decoder, picture, units);
    // After a drain the next input starts a new stream.
    if (setup & 0x40)
        DecodeStream(decoder, picture, units);
    return 0;
}
