// The FilterData value of a registered filter: merit, pins and their media
// types in the mapper's binary REGFILTER2 layout.
//
// Layout (little-endian DWORDs; offsets count from the start of the value):
//   header   dwVersion (2), dwMerit, cPins, reserved (0)
//   per pin  "0pi3" (first byte '0' + pin index), flags (REG_PINFLAG_B_*),
//            instances, media type count, medium count, category offset
//            (0: none), then per type "0ty3" ('0' + type index), reserved,
//            major offset, minor offset, then one offset per medium
//   pool     the GUIDs (16 bytes each, shared) and mediums (24 bytes each)
//            the offsets point at.
#pragma once

#include "platform/dshow/dshow_interfaces.h"

#include <cstddef>
#include <vector>

namespace korvan::graph {

struct PinTypeRecord {
    GUID major;
    GUID minor;
};

struct PinRecord {
    DWORD flags = 0;
    DWORD instances = 0;
    std::vector<PinTypeRecord> types;
    std::vector<REGPINMEDIUM> mediums;
    bool hasCategory = false;
    GUID category{};
};

struct FilterRecord {
    DWORD merit = 0;
    std::vector<PinRecord> pins;
};

// The record a REGFILTER2 (version 1 or 2) describes; E_INVALIDARG for an
// unknown version or a count without its array.
HRESULT RecordFromRegFilter2(const REGFILTER2& rf2, FilterRecord& out);
// The binary value of a record.
std::vector<BYTE> EncodeFilterData(const FilterRecord& record);
// Parses a binary value read from the registry; every count and offset is
// checked against the value's size (E_INVALIDARG for anything malformed).
HRESULT DecodeFilterData(const BYTE* data, size_t size, FilterRecord& out);

} // namespace korvan::graph
