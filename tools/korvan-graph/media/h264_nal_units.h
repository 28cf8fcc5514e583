// NAL units of an H.264 access unit in start-code form (Annex B), their payload with the
// emulation-prevention bytes taken out, and a reader of the payload's bits and Exp-Golomb codes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win32/windows.h"

namespace korvan::host {

enum H264NalType : int {
    kNalSliceNonIdr = 1,
    kNalSliceIdr = 5,
    kNalSei = 6,
    kNalSps = 7,
    kNalPps = 8,
    kNalAccessUnitDelimiter = 9,
};

// One NAL unit inside the caller's buffer: its header byte first, without the start code before
// it and without the zero bytes that follow it up to the next start code.
struct NalUnit {
    const BYTE* data = nullptr;
    size_t size = 0;

    int Type() const { return size ? data[0] & 0x1F : 0; }
    int RefIdc() const { return size ? (data[0] >> 5) & 0x03 : 0; }
};

// The NAL units of data in order. Bytes before the first start code are not a unit; a unit of
// size 0 (two start codes in a row) is left out.
std::vector<NalUnit> SplitAnnexB(const BYTE* data, size_t size);

// The unit's payload after its header byte with every emulation-prevention byte (the 03 of
// 00 00 03) removed.
std::vector<BYTE> UnitPayload(const NalUnit& unit);

// Reads bits from the front of a payload. Reading past its end yields zeros and marks the
// reader failed, so a parse can read on and check Ok() once at the end.
class CBitReader {
public:
    explicit CBitReader(const std::vector<BYTE>& payload) : m_data(payload) {}

    uint32_t Bits(int count); // 0 to 32 bits, first bit most significant
    bool Flag() { return Bits(1) != 0; }
    // ue(v): an unsigned Exp-Golomb code; codes of more than 32 bits fail the reader.
    uint32_t Unsigned();
    // se(v).
    int32_t Signed();
    void Skip(size_t count);
    // Marks the reader failed (a value out of range).
    void Fail() { m_failed = true; }

    bool Ok() const { return !m_failed; }

private:
    const std::vector<BYTE>& m_data;
    size_t m_bit = 0;
    bool m_failed = false;
};

} // namespace korvan::host
