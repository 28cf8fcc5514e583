/*
 * Loads the resource entries of a module from its ELF file. Load looks the file up in a
 * process-wide cache; on a miss ReadSection locates the section through the section header table
 * and copies it into memory, and ParseSection cuts that copy into entries. The entries hold
 * pointers into the copy, so a set's bytes must not be changed after parsing. Offsets and sizes
 * taken from the file are checked against its size before they are used for reading.
 */
#include "platform/win32/resource_reader.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/win32/resource_format.h"
#include "platform/win32/unique_fd.h"
#include "platform/win32/win_errors.h"

namespace korvan_resources {

namespace {

// Resource sections are small; a larger one is taken as a malformed file.
constexpr uint64_t kMaxSectionSize = 64ull << 20;
// Caps the memory taken for the section name table, whose size comes from the file itself; a
// larger table gives ERROR_BAD_FORMAT.
constexpr uint64_t kMaxNameTableSize = 16ull << 20;

// Reads exactly size bytes at offset, which the caller has checked against the file's size.
bool ReadAt(int fd, uint64_t offset, void* out, uint64_t size) {
    auto* at = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t n = pread(fd, at, size, static_cast<off_t>(offset));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended early, for example because it was cut after fstat.
        if (n <= 0)
            return false;
        at += n;
        offset += static_cast<uint64_t>(n);
        size -= static_cast<uint64_t>(n);
    }
    return true;
}

// True when [offset, offset + size) lies inside a file of fileSize bytes, without overflow.
bool Inside(uint64_t offset, uint64_t size, uint64_t fileSize) {
    // Subtracting avoids a sum that could wrap: offset 2^64 - 8 plus size 16 would come to 8 and
    // pass.
    return offset <= fileSize && size <= fileSize - offset;
}

DWORD ReadSection(const std::string& path, std::vector<BYTE>* bytes) {
    KorvanUniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return errno == ENOENT || errno == ENOTDIR ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED;
    struct stat info {};
    if (fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return ERROR_BAD_FORMAT;
    const auto fileSize = static_cast<uint64_t>(info.st_size);

    Elf64_Ehdr header{};
    if (!Inside(0, sizeof header, fileSize) || !ReadAt(file.get(), 0, &header, sizeof header))
        return ERROR_BAD_FORMAT;
    // The headers are read straight into Elf64 structs, so class, byte order and header size must
    // match them. A file without a section table is refused here as ERROR_BAD_FORMAT, not reported
    // as one lacking resources.
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0 ||
        header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_shentsize != sizeof(Elf64_Shdr) || header.e_shoff == 0)
        return ERROR_BAD_FORMAT;

    // Very large tables keep their real count and name-table index in section 0.
    Elf64_Shdr first{};
    if (!Inside(header.e_shoff, sizeof first, fileSize) ||
        !ReadAt(file.get(), header.e_shoff, &first, sizeof first))
        return ERROR_BAD_FORMAT;
    const uint64_t count = header.e_shnum != 0 ? header.e_shnum : first.sh_size;
    const uint64_t namesIndex = header.e_shstrndx != SHN_XINDEX ? header.e_shstrndx : first.sh_link;
    // Bounding count by fileSize / 64 first keeps count * 64 from overflowing and the vector no
    // larger than the file.
    if (count == 0 || count > fileSize / sizeof(Elf64_Shdr) || namesIndex >= count ||
        !Inside(header.e_shoff, count * sizeof(Elf64_Shdr), fileSize))
        return ERROR_BAD_FORMAT;
    std::vector<Elf64_Shdr> sections(static_cast<size_t>(count));
    if (!ReadAt(file.get(), header.e_shoff, sections.data(), count * sizeof(Elf64_Shdr)))
        return ERROR_BAD_FORMAT;

    const Elf64_Shdr& names = sections[static_cast<size_t>(namesIndex)];
    if (names.sh_type != SHT_STRTAB || names.sh_size > kMaxNameTableSize ||
        !Inside(names.sh_offset, names.sh_size, fileSize))
        return ERROR_BAD_FORMAT;
    std::vector<char> nameTable(static_cast<size_t>(names.sh_size));
    if (!ReadAt(file.get(), names.sh_offset, nameTable.data(), names.sh_size))
        return ERROR_BAD_FORMAT;

    const size_t wantedLength = sizeof KORVAN_RESOURCE_SECTION; // with its terminator
    // The comparison takes in the terminator, 13 bytes in all, so a longer name such as
    // ".korvan_rsrc2" does not match. The length test before it keeps memcmp inside the name
    // table. The first section that matches decides the result.
    for (const Elf64_Shdr& section : sections) {
        if (section.sh_name >= nameTable.size() ||
            nameTable.size() - section.sh_name < wantedLength ||
            std::memcmp(&nameTable[section.sh_name], KORVAN_RESOURCE_SECTION, wantedLength) != 0)
            continue;
        if (section.sh_type != SHT_PROGBITS || section.sh_size > kMaxSectionSize ||
            !Inside(section.sh_offset, section.sh_size, fileSize))
            return ERROR_BAD_FORMAT;
        bytes->resize(static_cast<size_t>(section.sh_size));
        if (!ReadAt(file.get(), section.sh_offset, bytes->data(), section.sh_size))
            return ERROR_BAD_FORMAT;
        return ERROR_SUCCESS;
    }
    return ERROR_RESOURCE_DATA_NOT_FOUND;
}

// Stands for one version of a file: rewriting it normally changes the size, inode or modification
// time, so Load reads it anew while the old set stays for pointers already handed out. The
// comparison must cover all fields, or two versions could share a set.
struct Identity {
    std::string path;
    uint64_t device, inode, size;
    int64_t seconds, nanoseconds;
    bool operator<(const Identity& other) const {
        return std::tie(path, device, inode, size, seconds, nanoseconds) <
               std::tie(other.path, other.device, other.inode, other.size, other.seconds,
                        other.nanoseconds);
    }
};

} // namespace

bool ParseSection(const BYTE* data, size_t size, std::vector<Entry>* entries) {
    entries->clear();
    uint64_t at = 0;
    // The offset stays at or below size, so the subtraction cannot wrap: a padding step is 8 of at
    // least 24 bytes left, and an entry is checked before the offset moves past it.
    while (size - at >= sizeof(KorvanResourceEntryHeader)) {
        KorvanResourceEntryHeader header;
        std::memcpy(&header, data + at, sizeof header);
        if (header.magic == 0) {
            at += KORVAN_RESOURCE_ALIGNMENT; // padding between two resource sets
            continue;
        }
        if (header.magic != KORVAN_RESOURCE_MAGIC)
            return false;
        const uint64_t start = at + sizeof header;
        if (header.size > size - start)
            return false;
        entries->push_back(
            Entry{header.type, header.id, header.language, data + start, header.size});
        // Rounds up in 64 bits: 13 data bytes give 20 / 8 * 8 = 16.
        const uint64_t padded =
            (static_cast<uint64_t>(header.size) + KORVAN_RESOURCE_ALIGNMENT - 1) /
            KORVAN_RESOURCE_ALIGNMENT * KORVAN_RESOURCE_ALIGNMENT;
        if (padded > size - start) {
            // The last entry may end unpadded; whatever follows its data must be padding.
            for (uint64_t rest = start + header.size; rest < size; ++rest)
                if (data[rest] != 0)
                    return false;
            return true;
        }
        at = start + padded;
    }
    // What is left is too short for a header: it must be padding.
    for (; at < size; ++at)
        if (data[at] != 0)
            return false;
    return true;
}

DWORD Load(const std::string& path, std::shared_ptr<const ResourceSet>* set) {
    static std::mutex lock;
    // Created with new and not deleted, so entries stay valid even while static objects are
    // destroyed at exit.
    static auto* cache = new std::map<Identity, std::shared_ptr<const ResourceSet>>;
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return ERROR_FILE_NOT_FOUND;
    const Identity identity{path,
                            static_cast<uint64_t>(info.st_dev),
                            static_cast<uint64_t>(info.st_ino),
                            static_cast<uint64_t>(info.st_size),
                            static_cast<int64_t>(info.st_mtim.tv_sec),
                            static_cast<int64_t>(info.st_mtim.tv_nsec)};
    // Held while the file is read, so threads asking for the same new file load it once; requests
    // for other files wait too.
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache->find(identity);
    if (it != cache->end()) {
        *set = it->second;
        return ERROR_SUCCESS;
    }
    auto loaded = std::make_shared<ResourceSet>();
    const DWORD error = ReadSection(path, &loaded->bytes);
    // Failures are not cached, so a later call tries the file again.
    if (error != ERROR_SUCCESS)
        return error;
    if (!ParseSection(loaded->bytes.data(), loaded->bytes.size(), &loaded->entries))
        return ERROR_BAD_FORMAT;
    (*cache)[identity] = loaded;
    *set = loaded;
    return ERROR_SUCCESS;
}

} // namespace korvan_resources
