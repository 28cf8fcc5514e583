// Reading the resource section of a module file (internal to the layer).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/win32/win_types.h"

namespace korvan_resources {

struct Entry {
    DWORD type;
    DWORD id;
    WORD language;
    const BYTE* data; // into the owning set's bytes
    DWORD size;
};

struct ResourceSet {
    std::vector<BYTE> bytes;
    std::vector<Entry> entries;
};

// Splits the bytes of a resource section into entries, every size checked against the section;
// false when the section is malformed.
bool ParseSection(const BYTE* data, size_t size, std::vector<Entry>* entries);

// The resources of the file at path (UTF-8), read once per version of the file and kept for
// the life of the process. ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_BAD_FORMAT (not an ELF
// file, or a malformed one) or ERROR_RESOURCE_DATA_NOT_FOUND (no resource section).
DWORD Load(const std::string& path, std::shared_ptr<const ResourceSet>* set);

} // namespace korvan_resources
