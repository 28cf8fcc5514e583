// Arbitrary codec data and samples through the stream corrector. Input: one byte of set-up (bits
// 0-1 the MPEG2VIDEOINFO dwFlags, bit 2 codec data present), with codec data a length byte and
// that many bytes, then samples, each a flags byte (bit 0 sync, bit 1 timed), a length byte and
// that many bytes. Each sample lies in a heap block of exactly its size, so any read past its
// data is caught; every corrected byte is read back. Each sample is also asked whether it opens
// with an I picture, as the codec asks while it waits for a place to start.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "avc_input_type.h"
#include "decoder/stream_corrector.h"

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    uint8_t Byte() { return Empty() ? 0 : m_data[m_at++]; }
    std::vector<BYTE> Bytes(size_t n) {
        n = n < m_size - m_at ? n : m_size - m_at;
        std::vector<BYTE> out(m_data + m_at, m_data + m_at + n);
        m_at += n;
        return out;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Reader in(data, size);
    const uint8_t setup = in.Byte();
    const bool withCodecData = setup & 4;
    std::vector<BYTE> codecData;
    if (withCodecData)
        codecData = in.Bytes(in.Byte());
    const CEMMediaType type = decoder_test::Mpeg2InputType(codecData, (setup & 3) + 1);

    CVeltoH264StreamCorrector corrector;
    if (FAILED(corrector.Init(&type, 0)))
        return 0;
    while (!in.Empty()) {
        const uint8_t flags = in.Byte();
        const std::vector<BYTE> bytes = in.Bytes(in.Byte());
        std::unique_ptr<BYTE[]> block(new BYTE[bytes.size()]);
        if (!bytes.empty())
            std::memcpy(block.get(), bytes.data(), bytes.size());
        HRESULT hr = S_OK;
        CMediaSample sample(u"fuzz", nullptr, &hr, block.get());
        sample.SetPointer(block.get(), static_cast<LONG>(bytes.size()));
        sample.SetSyncPoint(flags & 1);
        if (flags & 2) {
            REFERENCE_TIME start = 0, stop = 400000;
            sample.SetTime(&start, &stop);
        }
        volatile bool intra = corrector.OpensWithIntraSlice(block.get(), bytes.size());
        (void)intra;
        StreamCorrectorOutput out;
        hr = corrector.Correct(&out, &sample);
        if (hr != S_OK && hr != S_FALSE)
            std::abort();
        if (hr == S_OK) {
            if (!out.data || out.length < 1)
                std::abort();
            unsigned sum = 0;
            for (LONG i = 0; i < out.length; ++i)
                sum += out.data[i];
            volatile unsigned sink = sum;
            (void)sink;
        }
    }
    return 0;
}
