/*
 * Turns a codec's format names into FourCC values and searches a list of such records by value.
 * Both cased forms are computed once, at construction, so a search compares plain integers and
 * does no text work.
 */
#include "filterbase/accepted_format.h"

namespace {

// The four bytes of name, cased as asked, as a little-endian FourCC; 0 unless it has four.
DWORD NameFourCC(const std::string& name, bool upper) {
    if (name.size() != 4)
        return 0;
    DWORD fourcc = 0;
    for (size_t i = 0; i < 4; ++i) {
        // Going through BYTE keeps a character above 0x7F from being sign-extended over the higher
        // bytes. "avc1" in upper case gives 0x41, 0x56, 0x43, 0x31 and so 0x31435641.
        BYTE c = static_cast<BYTE>(name[i]);
        if (upper && c >= 'a' && c <= 'z')
            c = static_cast<BYTE>(c - 'a' + 'A');
        else if (!upper && c >= 'A' && c <= 'Z')
            c = static_cast<BYTE>(c - 'A' + 'a');
        fourcc |= static_cast<DWORD>(c) << (8 * i);
    }
    return fourcc;
}

} // namespace

AcceptedFormat::AcceptedFormat(BYTE flag, DWORD flags, const std::string& name,
                               const std::string& description, const std::string& comment)
    : bFlag(flag), dwLowerFourCC(NameFourCC(name, false)), dwUpperFourCC(NameFourCC(name, true)),
      sName(name), sDescription(description), sComment(comment), dwFlags(flags) {}

AcceptedFormat::AcceptedFormat(BYTE flag, DWORD flags, DWORD fourcc, const std::string& description,
                               const std::string& comment)
    : bFlag(flag), dwLowerFourCC(fourcc), dwUpperFourCC(fourcc), sName("name"),
      sDescription(description), sComment(comment), dwFlags(flags) {}

const AcceptedFormat* FindAcceptedFormat(const std::vector<AcceptedFormat>& list, DWORD fourcc) {
    // Just the two stored forms match, so a mixed-case code such as "Avc1" does not find "avc1".
    // The result points into list and is valid only until the vector changes.
    for (const AcceptedFormat& format : list)
        if (format.dwLowerFourCC == fourcc || format.dwUpperFourCC == fourcc)
            return &format;
    return nullptr;
}
