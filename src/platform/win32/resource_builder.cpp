/*
 * Turns descriptions collected in memory into the byte layouts Windows defines for version blocks,
 * string tables and dialog templates, and packs them into the contents of a module's resource
 * section. The setters just record values; the layout work happens in Build and Blocks, which
 * write through a fresh Writer, so alignment counts from the start of that resource.
 * KorvanResourceSet calls them when a resource is added, so later changes to a builder do not
 * reach the set. SectionBytes then puts a header before each resource's data, and GenerateSource
 * prints the result as a C++ array.
 */
#include "platform/win32/resource_builder.h"

#include <cstring>
#include <stdexcept>

#include "platform/win32/resource_format.h"
#include "platform/win32/resources.h"
#include "platform/win32/version_info.h"

namespace {

// Little-endian writer with the alignment and length patches the Windows layouts need.
class Writer {
public:
    std::vector<BYTE> bytes;

    size_t Size() const { return bytes.size(); }
    void Word(WORD value) {
        bytes.push_back(static_cast<BYTE>(value));
        bytes.push_back(static_cast<BYTE>(value >> 8));
    }
    void Dword(DWORD value) {
        Word(static_cast<WORD>(value));
        Word(static_cast<WORD>(value >> 16));
    }
    void Text(const std::u16string& text) { // with its terminator
        for (char16_t c : text)
            Word(c);
        Word(0);
    }
    void Bytes(const void* data, size_t size) {
        const auto* at = static_cast<const BYTE*>(data);
        bytes.insert(bytes.end(), at, at + size);
    }
    void Align(size_t alignment) {
        while (bytes.size() % alignment)
            bytes.push_back(0);
    }
    // Overwrites two bytes already written; the caller must have reserved them with Word. A value
    // over 65535 throws rather than being cut to 16 bits, which would give the block a wrong
    // length.
    void PatchWord(size_t at, size_t value) {
        if (value > 0xFFFF)
            throw std::length_error("resource block larger than 64 KiB");
        bytes[at] = static_cast<BYTE>(value);
        bytes[at + 1] = static_cast<BYTE>(value >> 8);
    }
};

// One node of a version block: {wLength, wValueLength, wType, key, value, children}.
struct Node {
    std::u16string key;
    WORD type = 1; // 1 text, 0 binary
    std::vector<BYTE> value;
    WORD valueLength = 0; // in the unit the node's kind uses (characters for text, bytes else)
    std::vector<Node> children;
};

// Writes a node and its children depth first. The length is known only after the children are out,
// so a zero is reserved and patched at the end. Padding before the node falls outside its length,
// while padding inside it, including that between children, is counted; none follows the last
// child.
void WriteNode(Writer& out, const Node& node) {
    out.Align(4);
    const size_t start = out.Size();
    out.Word(0); // wLength, patched below
    out.Word(node.valueLength);
    out.Word(node.type);
    out.Text(node.key);
    // The value starts on a 4-byte boundary: the root key takes 32 bytes after a 6-byte header, so
    // its value moves from offset 38 to 40.
    out.Align(4);
    out.Bytes(node.value.data(), node.value.size());
    for (const Node& child : node.children)
        WriteNode(out, child);
    out.PatchWord(start, out.Size() - start);
}

DWORD Pack(WORD high, WORD low) {
    return (static_cast<DWORD>(high) << 16) | low;
}

} // namespace

void KorvanVersionInfo::SetFileVersion(WORD major, WORD minor, WORD build, WORD revision) {
    m_fileMS = Pack(major, minor);
    m_fileLS = Pack(build, revision);
}

void KorvanVersionInfo::SetProductVersion(WORD major, WORD minor, WORD build, WORD revision) {
    m_productMS = Pack(major, minor);
    m_productLS = Pack(build, revision);
}

void KorvanVersionInfo::SetFileFlags(DWORD mask, DWORD flags) {
    m_flagsMask = mask;
    m_flags = flags;
}

void KorvanVersionInfo::SetFileType(DWORD os, DWORD type, DWORD subtype) {
    m_os = os;
    m_type = type;
    m_subtype = subtype;
}

void KorvanVersionInfo::OmitFixedInfo() {
    m_fixed = false;
}

// Tables keep the order in which they were first named, and strings the order in which they were
// added. A key repeated in one table is stored twice, not replaced.
void KorvanVersionInfo::AddString(const std::u16string& table, const std::u16string& key,
                                  const std::u16string& value) {
    for (auto& existing : m_tables) {
        if (existing.first == table) {
            existing.second.emplace_back(key, value);
            return;
        }
    }
    m_tables.push_back({table, {{key, value}}});
}

void KorvanVersionInfo::AddTranslation(WORD language, WORD codePage) {
    // The language goes in the low word because Dword writes that first: language 0x0409 with code
    // page 0x04B0 becomes 0x04B00409, then the bytes 09 04 B0 04.
    m_translations.push_back(Pack(codePage, language));
}

std::vector<BYTE> KorvanVersionInfo::Build() const {
    Node root;
    root.key = u"VS_VERSION_INFO";
    root.type = 0;
    if (m_fixed) {
        const VS_FIXEDFILEINFO fixed{VS_FFI_SIGNATURE,
                                     VS_FFI_STRUCVERSION,
                                     m_fileMS,
                                     m_fileLS,
                                     m_productMS,
                                     m_productLS,
                                     m_flagsMask,
                                     m_flags,
                                     m_os,
                                     m_type,
                                     m_subtype,
                                     0,
                                     0};
        root.value.resize(sizeof fixed);
        std::memcpy(root.value.data(), &fixed, sizeof fixed);
        root.valueLength = sizeof fixed;
    }
    if (!m_tables.empty()) {
        Node strings;
        strings.key = u"StringFileInfo";
        for (const auto& table : m_tables) {
            Node block;
            block.key = table.first;
            for (const auto& entry : table.second) {
                Node text;
                text.key = entry.first;
                Writer value;
                value.Text(entry.second);
                text.value = value.bytes;
                // Counted in characters with the terminator, so "Both" gives 5 for 10 bytes. A
                // string too long for this WORD also takes more than 65535 bytes, so PatchWord
                // throws in WriteNode before a cut length can be returned.
                text.valueLength = static_cast<WORD>(entry.second.size() + 1);
                block.children.push_back(text);
            }
            strings.children.push_back(block);
        }
        root.children.push_back(strings);
    }
    if (!m_translations.empty()) {
        Node var;
        var.key = u"Translation";
        var.type = 0;
        Writer value;
        for (DWORD pair : m_translations)
            value.Dword(pair);
        var.value = value.bytes;
        var.valueLength = static_cast<WORD>(value.Size());
        Node files;
        files.key = u"VarFileInfo";
        files.children.push_back(var);
        root.children.push_back(files);
    }
    Writer out;
    WriteNode(out, root);
    return out.bytes;
}

void KorvanStringTable::Add(UINT id, const std::u16string& text) {
    m_strings[id] = text;
}

// A string's id gives its place: id 33 goes to block 3, slot 1. Strings are stored by count with
// no terminator, so a reader reaches a slot by stepping over the ones before it.
std::map<WORD, std::vector<BYTE>> KorvanStringTable::Blocks() const {
    std::map<WORD, std::vector<std::u16string>> blocks;
    for (const auto& entry : m_strings) {
        auto& block = blocks[static_cast<WORD>(entry.first / 16 + 1)];
        // All 16 slots must be written, even unused ones, which come out as a zero count; leaving
        // them out would shift the strings after them. Resizing a block that already has 16 slots
        // changes nothing.
        block.resize(16);
        block[entry.first % 16] = entry.second;
    }
    std::map<WORD, std::vector<BYTE>> built;
    for (const auto& block : blocks) {
        Writer out;
        for (const std::u16string& text : block.second) {
            out.Word(static_cast<WORD>(text.size()));
            for (char16_t c : text)
                out.Word(c);
        }
        built[block.first] = out.bytes;
    }
    return built;
}

KorvanDialogTemplate::KorvanDialogTemplate(DWORD style, short x, short y, short cx, short cy)
    : m_style(style), m_x(x), m_y(y), m_cx(cx), m_cy(cy) {}

void KorvanDialogTemplate::SetFont(WORD points, const std::u16string& face) {
    m_hasFont = true;
    m_points = points;
    m_face = face;
    // The style bit tells a reader that the point size and face name follow the title, so it has
    // to be set together with m_hasFont, which makes Build write them.
    m_style |= 0x40; // DS_SETFONT
}

void KorvanDialogTemplate::AddControl(WORD classAtom, WORD id, const std::u16string& text, short x,
                                      short y, short cx, short cy, DWORD style, DWORD exStyle) {
    m_items.push_back(Item{classAtom, std::u16string(), id, text, x, y, cx, cy, style, exStyle});
}

void KorvanDialogTemplate::AddControl(const std::u16string& className, WORD id,
                                      const std::u16string& text, short x, short y, short cx,
                                      short cy, DWORD style, DWORD exStyle) {
    m_items.push_back(Item{0, className, id, text, x, y, cx, cy, style, exStyle});
}

std::vector<BYTE> KorvanDialogTemplate::Build() const {
    Writer out;
    out.Dword(m_style);
    out.Dword(m_exStyle);
    out.Word(static_cast<WORD>(m_items.size()));
    for (short v : {m_x, m_y, m_cx, m_cy})
        out.Word(static_cast<WORD>(v));
    out.Word(0); // no menu
    out.Word(0); // the default dialog class
    out.Text(m_title);
    if (m_hasFont) {
        out.Word(m_points);
        out.Text(m_face);
    }
    for (const Item& item : m_items) {
        // The fixed fields, menu and class take 22 bytes; a title "Abc" adds 8, so without a font
        // the first item is padded from 30 to 32.
        out.Align(4);
        out.Dword(item.style);
        out.Dword(item.exStyle);
        for (short v : {item.x, item.y, item.cx, item.cy})
            out.Word(static_cast<WORD>(v));
        out.Word(item.id);
        if (item.classAtom) {
            // 0xFFFF marks the next word as a class atom; without it a reader takes what stands
            // here as the text of a class name.
            out.Word(0xFFFF);
            out.Word(item.classAtom);
        } else {
            out.Text(item.className);
        }
        out.Text(item.text);
        out.Word(0); // no creation data
    }
    return out.bytes;
}

void KorvanResourceSet::Add(WORD type, WORD id, WORD language, std::vector<BYTE> data) {
    m_resources.push_back(Resource{type, id, language, std::move(data)});
}

void KorvanResourceSet::AddVersionInfo(const KorvanVersionInfo& version, WORD language) {
    Add(KORVAN_RT_VERSION, VS_VERSION_INFO, language, version.Build());
}

void KorvanResourceSet::AddStringTable(const KorvanStringTable& strings, WORD language) {
    for (auto& block : strings.Blocks())
        Add(KORVAN_RT_STRING, block.first, language, block.second);
}

void KorvanResourceSet::AddDialog(WORD id, const KorvanDialogTemplate& dialog, WORD language) {
    Add(KORVAN_RT_DIALOG, id, language, dialog.Build());
}

std::vector<BYTE> KorvanResourceSet::SectionBytes() const {
    Writer out;
    for (const Resource& resource : m_resources) {
        if (resource.data.size() > 0xFFFFFFFFu)
            throw std::length_error("resource larger than 4 GiB");
        // Field by field this is the layout of KorvanResourceEntryHeader, 24 bytes. The stored
        // size leaves out the padding, so 5 data bytes give size 5 and an entry of 32 bytes.
        out.Dword(KORVAN_RESOURCE_MAGIC);
        out.Dword(resource.type);
        out.Dword(resource.id);
        out.Word(resource.language);
        out.Word(0);
        out.Dword(static_cast<DWORD>(resource.data.size()));
        out.Dword(0);
        out.Bytes(resource.data.data(), resource.data.size());
        out.Align(KORVAN_RESOURCE_ALIGNMENT);
    }
    return out.bytes;
}

std::string KorvanResourceSet::GenerateSource() const {
    const std::vector<BYTE> bytes = SectionBytes();
    // The used attribute keeps the compiler from dropping an array nothing refers to, and the
    // 8-byte alignment keeps sets from several sources on the boundaries the reader steps by.
    std::string source =
        "// Generated from the module's resource description by korvan_add_resources.\n"
        "// The section is read from the module's file by the platform layer.\n"
        "__attribute__((section(\".korvan_rsrc\"), used, aligned(8)))\n"
        "static const unsigned char korvan_resource_section[] = {";
    static const char hex[] = "0123456789abcdef";
    for (size_t i = 0; i < bytes.size(); ++i) {
        source += i % 16 == 0 ? "\n    " : " ";
        source += "0x";
        source += hex[bytes[i] >> 4];
        source += hex[bytes[i] & 15];
        source += ',';
    }
    if (bytes.empty())
        source += "0"; // an empty array is not C++; a lone zero byte reads as padding
    source += "\n};\n";
    return source;
}
