/*
 * Cuts a start-code byte stream into NAL units, strips the escape bytes from a unit, and decodes
 * fixed-length and Exp-Golomb fields from the result. The units point into the caller's buffer,
 * while UnitPayload makes a copy that must outlive the CBitReader reading it.
 */
#include "media/h264_nal_units.h"

namespace korvan::host {
namespace {

// The length of the start code at d[i] (3 for 00 00 01), or 0 when there is none.
size_t StartCodeAt(const BYTE* d, size_t n, size_t i) {
    return i + 2 < n && d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1 ? 3 : 0;
}

} // namespace

std::vector<NalUnit> SplitAnnexB(const BYTE* data, size_t size) {
    std::vector<NalUnit> units;
    // SIZE_MAX means that no start code has been seen yet. For 00 00 00 01 67 42 00 00 01 68 the
    // units are 67 42 and 68: the first 00 is passed over, and the code matches from the second.
    size_t begin = SIZE_MAX;
    auto close = [&](size_t end) {
        // The zero bytes before the next start code (and a 4-byte start code's leading zero)
        // belong to the byte stream, not to the unit.
        while (end > begin && data[end - 1] == 0)
            --end;
        if (end > begin)
            units.push_back({data + begin, end - begin});
    };
    for (size_t i = 0; i < size;) {
        if (const size_t code = StartCodeAt(data, size, i)) {
            if (begin != SIZE_MAX)
                close(i);
            begin = i + code;
            i = begin;
        } else {
            ++i;
        }
    }
    if (begin != SIZE_MAX)
        close(size);
    return units;
}

std::vector<BYTE> UnitPayload(const NalUnit& unit) {
    std::vector<BYTE> payload;
    payload.reserve(unit.size);
    int zeros = 0;
    for (size_t i = 1; i < unit.size; ++i) {
        const BYTE b = unit.data[i];
        if (zeros >= 2 && b == 3) {
            // Counting starts afresh after a dropped byte, so 00 00 03 00 00 03 loses both 03
            // bytes.
            zeros = 0;
            continue;
        }
        zeros = b == 0 ? zeros + 1 : 0;
        payload.push_back(b);
    }
    return payload;
}

uint32_t CBitReader::Bits(int count) {
    uint32_t value = 0;
    for (int i = 0; i < count; ++i) {
        const size_t byte = m_bit >> 3;
        uint32_t bit = 0;
        if (byte < m_data.size())
            bit = (m_data[byte] >> (7 - (m_bit & 7))) & 1;
        else
            m_failed = true;
        ++m_bit;
        value = (value << 1) | bit;
    }
    return value;
}

uint32_t CBitReader::Unsigned() {
    int leadingZeros = 0;
    while (!Flag()) {
        // Past the end Flag() keeps returning false, so without the Ok() test the loop would count
        // on through missing data.
        if (!Ok() || ++leadingZeros > 31) {
            m_failed = true;
            return 0;
        }
    }
    if (leadingZeros == 0)
        return 0;
    // The bits 00101 have two leading zeros, giving (4 - 1) + 1 = 4.
    return ((1u << leadingZeros) - 1) + Bits(leadingZeros);
}

int32_t CBitReader::Signed() {
    const uint32_t code = Unsigned();
    // 1, 2, 3, 4 ... stand for 1, -1, 2, -2 ...
    const int64_t magnitude = (static_cast<int64_t>(code) + 1) / 2;
    return static_cast<int32_t>(code & 1 ? magnitude : -magnitude);
}

void CBitReader::Skip(size_t count) {
    m_bit += count;
    // Landing exactly on the end is allowed: with 2 bytes, bit 16 passes and bit 17 fails.
    if ((m_bit + 7) / 8 > m_data.size())
        m_failed = true;
}

} // namespace korvan::host
