// H264PayloadBits: the bits of an H.264 NAL unit's payload as the syntax reads them (ITU-T H.264,
// 7.2): the emulation prevention byte of every 00 00 03 is skipped. No byte past the n given is
// ever read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/windows.h"

class H264PayloadBits {
public:
    // payload: the bytes behind the unit's header byte.
    H264PayloadBits(const BYTE* payload, size_t n) : m_p(payload), m_n(n) {}

    // The next count (at most 32) bits, first bit highest; false when the payload ends first.
    bool Bits(int count, uint32_t* value) {
        *value = 0;
        for (int i = 0; i < count; ++i) {
            if (m_bit == 0 && !NextByte())
                return false;
            m_bit = m_bit == 0 ? 7 : m_bit - 1;
            *value = (*value << 1) | ((m_byte >> m_bit) & 1);
        }
        return true;
    }
    // ue(v): leading zeros, a one, as many bits again; false when the payload ends first or the
    // code has more than 31 leading zeros.
    bool UnsignedExpGolomb(uint32_t* value) {
        int zeros = 0;
        uint32_t bit = 0;
        while (Bits(1, &bit) && bit == 0)
            if (++zeros > 31)
                return false;
        if (bit != 1)
            return false;
        uint32_t rest = 0;
        if (!Bits(zeros, &rest))
            return false;
        *value = (1u << zeros) - 1 + rest;
        return true;
    }

private:
    bool NextByte() {
        if (m_at < m_n && m_zeros >= 2 && m_p[m_at] == 0x03) {
            ++m_at;
            m_zeros = 0;
        }
        if (m_at >= m_n)
            return false;
        m_byte = m_p[m_at++];
        m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
        return true;
    }

    const BYTE* m_p;
    size_t m_n;
    size_t m_at = 0;
    int m_zeros = 0;
    BYTE m_byte = 0;
    int m_bit = 0; // bits of m_byte not yet read
};
