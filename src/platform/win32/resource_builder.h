// Builders of resource data in the Windows layouts: the version block, string tables, dialog
// templates, and the section contents a module embeds (see korvan_add_resources in this
// folder's CMakeLists.txt). Tests use them to make blocks and modules of their own.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/win32/win_types.h"

// A VS_VERSIONINFO block: fixed information, string tables and translations, each optional.
class KorvanVersionInfo {
public:
    void SetFileVersion(WORD major, WORD minor, WORD build, WORD revision);
    void SetProductVersion(WORD major, WORD minor, WORD build, WORD revision);
    void SetFileFlags(DWORD mask, DWORD flags);
    void SetFileType(DWORD os, DWORD type, DWORD subtype);
    // Leaves the VS_FIXEDFILEINFO out (wValueLength 0).
    void OmitFixedInfo();
    // Adds a string to the table named by language and code page in hexadecimal ("000004b0").
    void AddString(const std::u16string& table, const std::u16string& key,
                   const std::u16string& value);
    // Adds a {language, code page} pair to VarFileInfo\Translation; without one the block has no
    // VarFileInfo.
    void AddTranslation(WORD language, WORD codePage);
    std::vector<BYTE> Build() const;

private:
    bool m_fixed = true;
    DWORD m_fileMS = 0, m_fileLS = 0, m_productMS = 0, m_productLS = 0;
    DWORD m_flagsMask = 0x3F, m_flags = 0, m_os = 0x00040004, m_type = 2, m_subtype = 0;
    std::vector<std::pair<std::u16string, std::vector<std::pair<std::u16string, std::u16string>>>>
        m_tables;
    std::vector<DWORD> m_translations;
};

// Strings by id, built into the RT_STRING blocks of 16 strings each that LoadString reads.
class KorvanStringTable {
public:
    void Add(UINT id, const std::u16string& text);
    // Block id (id / 16 + 1) and its bytes.
    std::map<WORD, std::vector<BYTE>> Blocks() const;

private:
    std::map<UINT, std::u16string> m_strings;
};

// Predefined control classes of a dialog template.
inline constexpr WORD KORVAN_CLASS_BUTTON = 0x0080;
inline constexpr WORD KORVAN_CLASS_EDIT = 0x0081;
inline constexpr WORD KORVAN_CLASS_STATIC = 0x0082;
inline constexpr WORD KORVAN_CLASS_LISTBOX = 0x0083;
inline constexpr WORD KORVAN_CLASS_SCROLLBAR = 0x0084;
inline constexpr WORD KORVAN_CLASS_COMBOBOX = 0x0085;

// A DLGTEMPLATE with its items, in dialog units.
class KorvanDialogTemplate {
public:
    KorvanDialogTemplate(DWORD style, short x, short y, short cx, short cy);
    void SetExtendedStyle(DWORD style) { m_exStyle = style; }
    void SetTitle(const std::u16string& title) { m_title = title; }
    // Sets the font and DS_SETFONT.
    void SetFont(WORD points, const std::u16string& face);
    void AddControl(WORD classAtom, WORD id, const std::u16string& text, short x, short y, short cx,
                    short cy, DWORD style, DWORD exStyle = 0);
    void AddControl(const std::u16string& className, WORD id, const std::u16string& text, short x,
                    short y, short cx, short cy, DWORD style, DWORD exStyle = 0);
    std::vector<BYTE> Build() const;

private:
    struct Item {
        WORD classAtom; // 0: className names the class
        std::u16string className;
        WORD id;
        std::u16string text;
        short x, y, cx, cy;
        DWORD style, exStyle;
    };
    DWORD m_style, m_exStyle = 0;
    short m_x, m_y, m_cx, m_cy;
    std::u16string m_title;
    bool m_hasFont = false;
    WORD m_points = 0;
    std::u16string m_face;
    std::vector<Item> m_items;
};

// The resources of one module, as the bytes of its ".korvan_rsrc" section.
class KorvanResourceSet {
public:
    void Add(WORD type, WORD id, WORD language, std::vector<BYTE> data);
    void AddVersionInfo(const KorvanVersionInfo& version, WORD language = 0);
    void AddStringTable(const KorvanStringTable& strings, WORD language = 0);
    void AddDialog(WORD id, const KorvanDialogTemplate& dialog, WORD language = 0);
    std::vector<BYTE> SectionBytes() const;
    // A C++ source that places the section bytes in the module (what the generator writes).
    std::string GenerateSource() const;

private:
    struct Resource {
        WORD type, id, language;
        std::vector<BYTE> data;
    };
    std::vector<Resource> m_resources;
};

// Implemented by a module's resource description; the generator calls it.
void KorvanDescribeResources(KorvanResourceSet& resources);
