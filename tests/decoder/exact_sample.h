// A real media sample over a heap block of exactly its data's size, outside any allocator, so
// that the address sanitizer reports any read past the sample's data.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/dshow/dshow.h"

namespace decoder_test {

class ExactSample {
public:
    explicit ExactSample(const std::vector<BYTE>& bytes, bool sync = true)
        : ExactSample(bytes.data(), bytes.size(), sync) {}
    ExactSample(const BYTE* bytes, size_t n, bool sync = true)
        : m_block(new BYTE[n]), m_sample(u"exact sample", nullptr, &m_hr) {
        if (n)
            std::memcpy(m_block.get(), bytes, n);
        m_sample.SetPointer(m_block.get(), static_cast<LONG>(n));
        m_sample.SetSyncPoint(sync ? TRUE : FALSE);
    }
    // A sample whose buffer is size bytes but that reports reported bytes (GetSize).
    static std::unique_ptr<ExactSample> Reporting(size_t size, LONG reported) {
        auto s = std::make_unique<ExactSample>(std::vector<BYTE>(size, 0));
        s->m_sample.SetPointer(s->m_block.get(), reported);
        s->m_sample.SetActualDataLength(0);
        return s;
    }
    ExactSample(const ExactSample&) = delete;
    ExactSample& operator=(const ExactSample&) = delete;

    // Never released: the sample belongs to no allocator.
    IMediaSample* get() { return &m_sample; }
    CMediaSample& sample() { return m_sample; }
    BYTE* data() { return m_block.get(); }
    std::vector<BYTE> Contents() {
        return std::vector<BYTE>(m_block.get(), m_block.get() + m_sample.GetActualDataLength());
    }

private:
    std::unique_ptr<BYTE[]> m_block;
    HRESULT m_hr = S_OK;
    CMediaSample m_sample;
};

} // namespace decoder_test
