/*
 * Reads a module's version resource and answers queries on a copy of it in the caller's buffer.
 * Both file functions go through FindVersionBlock, which loads the module's resources and picks
 * the version entry; a caller asks for the size, allocates, then fetches. The block is a tree of
 * nodes holding a key, a value and children. VerQueryValueW descends it one path component at a
 * time through FindChild, and ReadNode bounds a node before its contents are used. Values found in
 * the block are returned as pointers into it, so they last only as long as that buffer.
 */
#include "platform/win32/version_info.h"

#include <cstring>
#include <memory>
#include <string>

#include "platform/win32/file_api.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resource_reader.h"
#include "platform/win32/resources.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win_errors.h"

namespace {

constexpr size_t kNodeHeader = 6; // wLength, wValueLength, wType

// Builds the little-endian word from single bytes, so the address needs no alignment.
WORD ReadWord(const BYTE* at) {
    return static_cast<WORD>(at[0] | (at[1] << 8));
}

// Rounds up to a multiple of 4: 38 becomes 40, and 40 stays 40. The result can exceed a node's end
// by up to 3, so callers clamp or compare it.
size_t Align4(size_t offset) {
    return (offset + 3) & ~static_cast<size_t>(3);
}

// One node of a version block, located by offsets from the block's start (alignment in the
// layout is relative to that start). Every field lies inside [start, end).
struct Node {
    size_t start = 0, end = 0;
    // valueLength is the raw field, whose unit depends on type; valueBytes is the byte count
    // already limited to the node.
    WORD valueLength = 0, type = 0;
    size_t keyStart = 0, keyLength = 0; // in characters, without the terminator
    size_t valueStart = 0, valueBytes = 0;
    size_t childrenStart = 0;
};

// Parses the node at start, which may extend no further than limit. For a root whose key has 15
// characters, the terminator is at 6 + 30 = 36, the value starts at Align4(38) = 40, and a 52-byte
// value puts the children at 92.
bool ReadNode(const BYTE* block, size_t start, size_t limit, Node* node) {
    // Testing start first keeps the unsigned subtraction from wrapping.
    if (start > limit || limit - start < kNodeHeader)
        return false;
    const size_t length = ReadWord(block + start);
    // The minimum length also guarantees progress: a zero length would make FindChild visit the
    // same node forever.
    if (length < kNodeHeader || length > limit - start)
        return false;
    node->start = start;
    node->end = start + length;
    node->valueLength = ReadWord(block + start + 2);
    node->type = ReadWord(block + start + 4);
    node->keyStart = start + kNodeHeader;
    size_t at = node->keyStart;
    for (;; at += 2) {
        if (node->end - at < 2)
            return false; // the key has no terminator inside the node
        if (ReadWord(block + at) == 0)
            break;
    }
    node->keyLength = (at - node->keyStart) / 2;
    // Padding may run past the end of a node that has no value, so the offset is clamped and the
    // subtraction below cannot wrap.
    node->valueStart = std::min(Align4(at + 2), node->end);
    // Text values count characters, binary values bytes; a value never reaches past its node.
    const size_t wanted = node->type == 1 ? node->valueLength * size_t{2} : node->valueLength;
    node->valueBytes = std::min(wanted, node->end - node->valueStart);
    node->childrenStart = std::min(Align4(node->valueStart + node->valueBytes), node->end);
    return true;
}

// Comparing lengths first means a key that merely begins with name does not match.
bool KeyEquals(const BYTE* block, const Node& node, const std::u16string& name) {
    if (node.keyLength != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const auto c = static_cast<WCHAR>(ReadWord(block + node.keyStart + 2 * i));
        if (KorvanToLowerW(c) != KorvanToLowerW(name[i]))
            return false;
    }
    return true;
}

// Searches direct children only. A malformed child ends the search with false, because the
// position of the next sibling depends on its length. On failure child may hold a partly filled or
// unrelated node.
bool FindChild(const BYTE* block, const Node& parent, const std::u16string& name, Node* child) {
    size_t at = parent.childrenStart;
    while (at < parent.end) {
        if (!ReadNode(block, at, parent.end, child))
            return false;
        if (KeyEquals(block, *child, name))
            return true;
        at = Align4(child->end);
    }
    return false;
}

// On success *found points into *set, so the caller must keep the shared pointer for as long as it
// uses the entry. The first matching entry wins.
DWORD FindVersionBlock(LPCWSTR path, const korvan_resources::Entry** found,
                       std::shared_ptr<const korvan_resources::ResourceSet>* set) {
    if (!path || !*path)
        return ERROR_INVALID_PARAMETER;
    DWORD error = korvan_resources::Load(KorvanNativePath(path), set);
    if (error != ERROR_SUCCESS)
        return error;
    for (const korvan_resources::Entry& entry : (*set)->entries) {
        if (entry.type == KORVAN_RT_VERSION && entry.id == VS_VERSION_INFO &&
            entry.size >= kNodeHeader) {
            *found = &entry;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_RESOURCE_TYPE_NOT_FOUND;
}

} // namespace

DWORD GetFileVersionInfoSizeW(LPCWSTR path, LPDWORD handle) {
    if (handle)
        *handle = 0;
    const korvan_resources::Entry* entry = nullptr;
    std::shared_ptr<const korvan_resources::ResourceSet> set;
    const DWORD error = FindVersionBlock(path, &entry, &set);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return 0;
    }
    return entry->size;
}

BOOL GetFileVersionInfoW(LPCWSTR path, DWORD, DWORD size, LPVOID data) {
    if (!data || size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The copy's first word must be able to state its own length, or a later query on it
    // would trust the original block's length and read past the caller's buffer.
    if (size < 2) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    const korvan_resources::Entry* entry = nullptr;
    std::shared_ptr<const korvan_resources::ResourceSet> set;
    const DWORD error = FindVersionBlock(path, &entry, &set);
    if (error != ERROR_SUCCESS) {
        SetLastError(error);
        return FALSE;
    }
    // A short buffer is not an error: the block is truncated and the call still succeeds.
    const DWORD copied = size < entry->size ? size : entry->size;
    std::memcpy(data, entry->data, copied);
    // With 256 bytes copied from a 600-byte block, the first word changes from 600 to 256. The new
    // length fits a WORD because it is below the value it replaces.
    if (copied >= 2 && ReadWord(static_cast<BYTE*>(data)) > copied) {
        auto* bytes = static_cast<BYTE*>(data);
        bytes[0] = static_cast<BYTE>(copied);
        bytes[1] = static_cast<BYTE>(copied >> 8);
    }
    return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, PUINT length) {
    if (buffer)
        *buffer = nullptr;
    if (length)
        *length = 0;
    if (!block || !subBlock || !buffer)
        return FALSE;
    const auto* bytes = static_cast<const BYTE*>(block);
    Node node;
    // The block carries its own size, so its first word serves as the limit for the root.
    if (!ReadNode(bytes, 0, ReadWord(bytes), &node))
        return FALSE;
    bool isRoot = true;
    std::u16string name;
    // Components end at a backslash or at the terminator, and empty ones are skipped. Thus "" and
    // "\" both stay at the root, and doubled or trailing backslashes change nothing.
    for (const WCHAR* c = subBlock;; ++c) {
        if (*c == u'\\' || *c == 0) {
            if (!name.empty()) {
                // A separate node is needed because FindChild reads the parent's end while it
                // overwrites the child.
                Node child;
                if (!FindChild(bytes, node, name, &child))
                    return FALSE;
                node = child;
                isRoot = false;
                name.clear();
            }
            if (*c == 0)
                break;
        } else {
            name.push_back(*c);
        }
    }
    if (isRoot) {
        VS_FIXEDFILEINFO fixed;
        if (node.valueBytes != sizeof fixed)
            return FALSE;
        // Copied out before the signature is read, since the caller's block may not be aligned for
        // the structure.
        std::memcpy(&fixed, bytes + node.valueStart, sizeof fixed);
        if (fixed.dwSignature != VS_FFI_SIGNATURE)
            return FALSE;
        *buffer = const_cast<BYTE*>(bytes + node.valueStart);
        if (length)
            *length = sizeof fixed;
        return TRUE;
    }
    if (node.type == 1) {
        // A text value must end inside its node, or a caller reading it as a C string would not.
        static const WCHAR empty[] = u"";
        // An absent text value succeeds as an empty string, with *length left at 0 rather than 1.
        if (node.valueBytes < 2) {
            *buffer = const_cast<WCHAR*>(empty);
            return TRUE;
        }
        size_t characters = 0;
        // The bound requires both bytes of a character to be inside the value. Eight bytes holding
        // "abc" and a terminator stop at 3 and report a length of 4; eight bytes holding "abcd"
        // run out at 4 and fail.
        while (characters * 2 + 1 < node.valueBytes &&
               ReadWord(bytes + node.valueStart + characters * 2) != 0)
            ++characters;
        if (characters * 2 + 1 >= node.valueBytes)
            return FALSE;
        *buffer = const_cast<BYTE*>(bytes + node.valueStart);
        if (length)
            *length = static_cast<UINT>(characters + 1);
        return TRUE;
    }
    // A binary node without a value, such as a pure container, has nothing to point at and fails.
    if (node.valueBytes == 0)
        return FALSE;
    *buffer = const_cast<BYTE*>(bytes + node.valueStart);
    if (length)
        *length = static_cast<UINT>(node.valueBytes);
    return TRUE;
}
