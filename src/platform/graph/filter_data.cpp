/*
 * Converts a filter's registration between three forms: the caller's REGFILTER2, the in-memory
 * FilterRecord and the binary registry value. RecordFromRegFilter2 builds the record,
 * EncodeFilterData writes it out, and DecodeFilterData reads it back with bounds checks. The
 * binary form has a part of computable size, holding header, pins, types and medium slots,
 * followed by a pool that the offsets point into. The encoder and decoder share the size constants
 * below, so a layout change has to be made in both.
 */
#include "platform/graph/filter_data.h"

#include <cstring>

namespace korvan::graph {
namespace {

constexpr DWORD kVersion = 2;
// The sizes follow from the DWORDs written: four for the header (16 bytes), six per pin (24) and
// four per type (16). The encoder computes pool offsets from them, so they must match what it
// appends.
constexpr size_t kHeaderSize = 16;
constexpr size_t kPinSize = 24;
constexpr size_t kTypeSize = 16;
// Far more than any filter has; bounds what a corrupt value can make us allocate.
constexpr DWORD kMaxItems = 4096;

// Overwrites four bytes that already exist, lowest byte first: 0x01020304 becomes 04 03 02 01.
// Besides appending, this lets the encoder fill in medium offsets it did not know earlier.
void PutDword(std::vector<BYTE>& out, size_t at, DWORD v) {
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<BYTE>(v >> (8 * i));
}

void AppendDword(std::vector<BYTE>& out, DWORD v) {
    out.resize(out.size() + 4);
    PutDword(out, out.size() - 4, v);
}

// The remaining length is found by subtraction, so a huge offset cannot wrap around as at + 4
// could. With size 16 and at 14, only 2 bytes remain and the read is refused; v is then left
// unchanged.
bool GetDword(const BYTE* data, size_t size, size_t at, DWORD& v) {
    if (at > size || size - at < 4)
        return false;
    v = static_cast<DWORD>(data[at]) | (static_cast<DWORD>(data[at + 1]) << 8) |
        (static_cast<DWORD>(data[at + 2]) << 16) | (static_cast<DWORD>(data[at + 3]) << 24);
    return true;
}

bool GetGuid(const BYTE* data, size_t size, DWORD at, GUID& g) {
    if (at > size || size - at < sizeof(GUID))
        return false;
    // Copied bytewise because an offset from the value need not be aligned for a GUID.
    std::memcpy(&g, data + at, sizeof(GUID));
    return true;
}

// The GUID part of the pool: each GUID is stored once.
class Pool {
public:
    // base is the offset at which the pool will start in the finished value, so Guid can return
    // final offsets before anything is written. With a base of 56, the first GUID gets 56 and the
    // next different one 72; asking for the first again returns 56. As the base is at least the
    // header size, no GUID gets offset 0, which leaves 0 free to mean "no category".
    explicit Pool(size_t base) : m_base(base) {}
    DWORD Guid(const GUID& g) {
        for (size_t i = 0; i < m_guids.size(); ++i)
            if (IsEqualGUID(m_guids[i], g))
                return static_cast<DWORD>(m_base + i * sizeof(GUID));
        m_guids.push_back(g);
        return static_cast<DWORD>(m_base + (m_guids.size() - 1) * sizeof(GUID));
    }
    // Must run when out is exactly m_base bytes long, or the offsets already handed out would
    // point to the wrong place.
    void Write(std::vector<BYTE>& out) const {
        for (const GUID& g : m_guids) {
            const size_t at = out.size();
            out.resize(at + sizeof(GUID));
            std::memcpy(out.data() + at, &g, sizeof(GUID));
        }
    }
    size_t GuidBytes() const { return m_guids.size() * sizeof(GUID); }

private:
    size_t m_base;
    std::vector<GUID> m_guids;
};

} // namespace

// Resets out first and fills it pin by pin, so after E_INVALIDARG it may hold the pins converted
// before the bad one. Use it only on S_OK.
HRESULT RecordFromRegFilter2(const REGFILTER2& rf2, FilterRecord& out) {
    out = FilterRecord();
    out.merit = rf2.dwMerit;
    auto addTypes = [](PinRecord& pin, UINT n, const REGPINTYPES* types) {
        if (n && !types)
            return false;
        // A null type pointer is stored as GUID_NULL, so each record entry holds a complete pair
        // and the encoder needs no special case.
        for (UINT t = 0; t < n; ++t)
            pin.types.push_back({types[t].clsMajorType ? *types[t].clsMajorType : GUID_NULL,
                                 types[t].clsMinorType ? *types[t].clsMinorType : GUID_NULL});
        return true;
    };
    if (rf2.dwVersion == 1) {
        if (rf2.cPins && !rf2.rgPins)
            return E_INVALIDARG;
        for (ULONG p = 0; p < rf2.cPins; ++p) {
            const REGFILTERPINS& src = rf2.rgPins[p];
            PinRecord pin;
            // Version 1 describes pins with separate booleans, folded here into the version 2
            // flags. Instances, mediums and category keep their defaults.
            pin.flags = (src.bZero ? REG_PINFLAG_B_ZERO : 0) |
                        (src.bRendered ? REG_PINFLAG_B_RENDERER : 0) |
                        (src.bMany ? REG_PINFLAG_B_MANY : 0) |
                        (src.bOutput ? REG_PINFLAG_B_OUTPUT : 0);
            if (!addTypes(pin, src.nMediaTypes, src.lpMediaType))
                return E_INVALIDARG;
            out.pins.push_back(std::move(pin));
        }
        return S_OK;
    }
    if (rf2.dwVersion == 2) {
        if (rf2.cPins2 && !rf2.rgPins2)
            return E_INVALIDARG;
        for (ULONG p = 0; p < rf2.cPins2; ++p) {
            const REGFILTERPINS2& src = rf2.rgPins2[p];
            PinRecord pin;
            pin.flags = src.dwFlags;
            pin.instances = src.cInstances;
            if (!addTypes(pin, src.nMediaTypes, src.lpMediaType))
                return E_INVALIDARG;
            if (src.nMediums && !src.lpMedium)
                return E_INVALIDARG;
            pin.mediums.assign(src.lpMedium, src.lpMedium + src.nMediums);
            if (src.clsPinCategory) {
                pin.hasCategory = true;
                pin.category = *src.clsPinCategory;
            }
            out.pins.push_back(std::move(pin));
        }
        return S_OK;
    }
    return E_INVALIDARG;
}

// Works in two steps because medium offsets depend on how many distinct GUIDs the pool ends up
// with. One pin with one type and one medium gives fixed = 16 + 24 + 16 + 4 = 60. Two different
// GUIDs then sit at 60 and 76, the medium at 60 + 32 = 92, and the value ends at 116 bytes.
std::vector<BYTE> EncodeFilterData(const FilterRecord& record) {
    size_t fixed = kHeaderSize;
    for (const PinRecord& pin : record.pins)
        fixed += kPinSize + pin.types.size() * kTypeSize + pin.mediums.size() * 4;
    Pool pool(fixed);

    std::vector<BYTE> out;
    out.reserve(fixed);
    AppendDword(out, kVersion);
    AppendDword(out, record.merit);
    AppendDword(out, static_cast<DWORD>(record.pins.size()));
    AppendDword(out, 0);
    std::vector<std::pair<size_t, size_t>> mediumSlots; // (slot position, medium index)
    size_t mediumIndex = 0;
    for (size_t p = 0; p < record.pins.size(); ++p) {
        const PinRecord& pin = record.pins[p];
        // The first byte is cut to eight bits, so it wraps for large indexes; the decoder applies
        // the same cast when it compares pins.
        const BYTE sig[4] = {static_cast<BYTE>('0' + p), 'p', 'i', '3'};
        out.insert(out.end(), sig, sig + 4);
        AppendDword(out, pin.flags);
        AppendDword(out, pin.instances);
        AppendDword(out, static_cast<DWORD>(pin.types.size()));
        AppendDword(out, static_cast<DWORD>(pin.mediums.size()));
        AppendDword(out, pin.hasCategory ? pool.Guid(pin.category) : 0);
        for (size_t t = 0; t < pin.types.size(); ++t) {
            const BYTE tsig[4] = {static_cast<BYTE>('0' + t), 't', 'y', '3'};
            out.insert(out.end(), tsig, tsig + 4);
            AppendDword(out, 0);
            AppendDword(out, pool.Guid(pin.types[t].major));
            AppendDword(out, pool.Guid(pin.types[t].minor));
        }
        for (size_t m = 0; m < pin.mediums.size(); ++m) {
            // Remembers where the slot is and writes 0 for now. Indexes run on across pins, in the
            // order in which the mediums are written at the end.
            mediumSlots.push_back({out.size(), mediumIndex++});
            AppendDword(out, 0);
        }
    }
    // Mediums follow the GUIDs in the pool.
    const size_t mediumBase = fixed + pool.GuidBytes();
    for (const auto& [slot, index] : mediumSlots)
        PutDword(out, slot, static_cast<DWORD>(mediumBase + index * sizeof(REGPINMEDIUM)));
    pool.Write(out);
    // The GUIDs have just been written, so at equals mediumBase and the first medium lands where
    // slot index 0 points.
    size_t at = out.size();
    for (const PinRecord& pin : record.pins)
        for (const REGPINMEDIUM& m : pin.mediums) {
            out.resize(at + sizeof(REGPINMEDIUM));
            std::memcpy(out.data() + at, &m, sizeof(REGPINMEDIUM));
            at += sizeof(REGPINMEDIUM);
        }
    return out;
}

// Walks the fixed part with at and follows offsets into the pool. A failure can leave out partly
// filled, so only S_OK makes it usable.
HRESULT DecodeFilterData(const BYTE* data, size_t size, FilterRecord& out) {
    out = FilterRecord();
    if (!data)
        return E_POINTER;
    DWORD version = 0, merit = 0, pins = 0;
    if (!GetDword(data, size, 0, version) || !GetDword(data, size, 4, merit) ||
        !GetDword(data, size, 8, pins) || size < kHeaderSize)
        return E_INVALIDARG;
    if (version != kVersion || pins > kMaxItems)
        return E_INVALIDARG;
    out.merit = merit;
    size_t at = kHeaderSize;
    for (DWORD p = 0; p < pins; ++p) {
        PinRecord pin;
        DWORD types = 0, mediums = 0, category = 0;
        if (size < at || size - at < kPinSize)
            return E_INVALIDARG;
        if (data[at] != static_cast<BYTE>('0' + p) || data[at + 1] != 'p' || data[at + 2] != 'i' ||
            data[at + 3] != '3')
            return E_INVALIDARG;
        // These results need no test: the check above showed that all 24 bytes of the pin are
        // present.
        GetDword(data, size, at + 4, pin.flags);
        GetDword(data, size, at + 8, pin.instances);
        GetDword(data, size, at + 12, types);
        GetDword(data, size, at + 16, mediums);
        GetDword(data, size, at + 20, category);
        at += kPinSize;
        if (types > kMaxItems || mediums > kMaxItems)
            return E_INVALIDARG;
        if (category) {
            if (!GetGuid(data, size, category, pin.category))
                return E_INVALIDARG;
            pin.hasCategory = true;
        }
        for (DWORD t = 0; t < types; ++t) {
            DWORD major = 0, minor = 0;
            if (size < at || size - at < kTypeSize)
                return E_INVALIDARG;
            if (data[at + 1] != 't' || data[at + 2] != 'y' || data[at + 3] != '3')
                return E_INVALIDARG;
            GetDword(data, size, at + 8, major);
            GetDword(data, size, at + 12, minor);
            PinTypeRecord type{};
            if (!GetGuid(data, size, major, type.major) || !GetGuid(data, size, minor, type.minor))
                return E_INVALIDARG;
            pin.types.push_back(type);
            at += kTypeSize;
        }
        for (DWORD m = 0; m < mediums; ++m) {
            DWORD offset = 0;
            if (!GetDword(data, size, at, offset))
                return E_INVALIDARG;
            // The slot itself was in range, but the offset it holds is a separate value and needs
            // its own check for a whole medium.
            if (offset > size || size - offset < sizeof(REGPINMEDIUM))
                return E_INVALIDARG;
            REGPINMEDIUM medium;
            std::memcpy(&medium, data + offset, sizeof(medium));
            pin.mediums.push_back(medium);
            at += 4;
        }
        out.pins.push_back(std::move(pin));
    }
    return S_OK;
}

} // namespace korvan::graph
