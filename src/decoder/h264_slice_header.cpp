#include "decoder/h264_slice_header.h"

#include <cstdint>

namespace {

// Reads the bits of a NAL unit's payload, leaving out the emulation prevention byte of every
// 00 00 03.
class RbspBits {
public:
    RbspBits(const BYTE* d, size_t n) : m_d(d), m_n(n) {}

    // The next bit, or -1 past the end.
    int Bit() {
        if (m_bit == 0) {
            if (m_at >= m_n)
                return -1;
            if (m_zeros >= 2 && m_d[m_at] == 0x03) {
                m_zeros = 0;
                if (++m_at >= m_n)
                    return -1;
            }
            m_byte = m_d[m_at++];
            m_zeros = m_byte == 0 ? m_zeros + 1 : 0;
            m_bit = 8;
        }
        --m_bit;
        return (m_byte >> m_bit) & 1;
    }

    // An unsigned Exp-Golomb value ue(v), or -1 past the end or beyond 32 bits.
    int64_t Ue() {
        int zeros = 0;
        for (int b = Bit(); b != 1; b = Bit()) {
            if (b < 0 || ++zeros > 31)
                return -1;
        }
        int64_t value = 0;
        for (int i = 0; i < zeros; ++i) {
            const int b = Bit();
            if (b < 0)
                return -1;
            value = (value << 1) | b;
        }
        return (int64_t{1} << zeros) - 1 + value;
    }

private:
    const BYTE* m_d;
    size_t m_n;
    size_t m_at = 0;
    int m_zeros = 0; // zero bytes in a row just read
    int m_bit = 0;   // bits left in m_byte
    BYTE m_byte = 0;
};

constexpr int kNalSlice = 1;
constexpr int kNalIdrSlice = 5;

} // namespace

int H264SliceType(const BYTE* unit, size_t n) {
    if (!unit || n < 2)
        return -1;
    const int type = unit[0] & 0x1F;
    if (type != kNalSlice && type != kNalIdrSlice)
        return -1;
    RbspBits bits(unit + 1, n - 1);
    if (bits.Ue() < 0) // first_mb_in_slice
        return -1;
    const int64_t sliceType = bits.Ue();
    return sliceType >= 0 && sliceType <= 9 ? static_cast<int>(sliceType) : -1;
}

bool IsH264IntraSliceType(int sliceType) {
    // 2 and 7 are I, 4 and 9 SI; the upper five say every slice of the picture is of that type.
    return sliceType >= 0 && (sliceType % 5 == 2 || sliceType % 5 == 4);
}
