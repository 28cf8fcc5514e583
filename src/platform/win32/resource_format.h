// How a module carries its resources: the ELF section ".korvan_rsrc" holds a run of entries,
// each a 24-byte header and its data padded to 8 bytes. Several runs may follow each other (one
// per linked resource set); the linker may put zero padding between them. Resources are named by
// integer ids only.
#pragma once

#include <cstdint>

inline constexpr char KORVAN_RESOURCE_SECTION[] = ".korvan_rsrc";
inline constexpr uint32_t KORVAN_RESOURCE_MAGIC = 0x4353524Bu; // "KRSC"
inline constexpr uint32_t KORVAN_RESOURCE_ALIGNMENT = 8;

struct KorvanResourceEntryHeader {
    uint32_t magic;
    uint32_t type; // RT_VERSION, RT_STRING, RT_DIALOG, ...
    uint32_t id;
    uint16_t language;
    uint16_t reserved;
    uint32_t size; // data bytes that follow the header
    uint32_t reserved2;
};
static_assert(sizeof(KorvanResourceEntryHeader) == 24, "resource entry header layout");
static_assert(sizeof(KorvanResourceEntryHeader) % KORVAN_RESOURCE_ALIGNMENT == 0,
              "entries stay aligned");
