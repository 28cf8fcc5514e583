// Helpers of the settings holder's tests: the block as bytes, field values as the bytes the
// block layout gives them, and small documents built from objects.
#pragma once

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "encoder_settings/avc_settings.h"
#include "encoder_settings/page_control.h"
#include "encoder_settings/profile_end_user.h"
#include "platform/win32/bstr.h"
#include "platform/win32/code_pages.h"
#include "settings_test_support.h"

namespace block_test {

constexpr std::size_t kBlockSize = 775;

// The block in use as bytes; empty without one.
inline std::vector<unsigned char> Bytes(const CKorvanAVCSettings& settings) {
    const auto* data = reinterpret_cast<const unsigned char*>(settings.GetData());
    if (!data)
        return {};
    return std::vector<unsigned char>(data, data + kBlockSize);
}

// The golden default block, written from the layout's default-content table.
inline std::vector<unsigned char> DefaultBlock() {
    std::ifstream in(std::string(KORVAN_ENCODER_SETTINGS_TEST_DATA) + "/block/default_block.bin",
                     std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// A field value in the block's own encoding: 32-bit integers, one-byte booleans, doubles, the
// five FourCC bytes, the 260 units of the statistics file name, a GUID.
using FieldValue = std::variant<LONG, BYTE, double, std::string, std::u16string, GUID>;

inline std::vector<unsigned char> Encode(const FieldValue& value) {
    std::vector<unsigned char> out;
    auto raw = [&out](const void* p, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(p);
        out.assign(b, b + n);
    };
    if (auto* v = std::get_if<LONG>(&value))
        raw(v, sizeof *v);
    else if (auto* v = std::get_if<BYTE>(&value))
        raw(v, sizeof *v);
    else if (auto* v = std::get_if<double>(&value))
        raw(v, sizeof *v);
    else if (auto* v = std::get_if<GUID>(&value))
        raw(v, sizeof *v);
    else if (auto* v = std::get_if<std::string>(&value)) {
        out.assign(5, 0);
        std::memcpy(out.data(), v->data(), std::min<std::size_t>(v->size(), 5));
    } else if (auto* v = std::get_if<std::u16string>(&value)) {
        out.assign(520, 0);
        std::memcpy(out.data(), v->data(), std::min<std::size_t>(2 * v->size(), 520));
    }
    return out;
}

// Writes value at offset into the holder's block.
inline void Poke(CKorvanAVCSettings& settings, std::size_t offset, const FieldValue& value) {
    const std::vector<unsigned char> bytes = Encode(value);
    std::memcpy(reinterpret_cast<unsigned char*>(settings.GetData()) + offset, bytes.data(),
                bytes.size());
}

// "" when the bytes outside [offset, offset + expected size) equal before's and the bytes inside
// equal expected; else the first offset that differs.
inline std::string OnlyFieldChanged(const std::vector<unsigned char>& before,
                                    const std::vector<unsigned char>& after, std::size_t offset,
                                    const FieldValue& expected) {
    const std::vector<unsigned char> field = Encode(expected);
    if (after.size() != before.size())
        return "block size " + std::to_string(after.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        const bool inside = i >= offset && i < offset + field.size();
        const unsigned char want = inside ? field[i - offset] : before[i];
        if (after[i] != want)
            return "offset " + std::to_string(i) + ": " + std::to_string(after[i]) + ", expected " +
                   std::to_string(want);
    }
    return "";
}

// A new end-user profile holding the default settings with a bitrate and statistics file name
// of its own; the caller owns it.
inline KorvanAVCEncoderEUProfile* DefaultCells(LONG bitrate,
                                               const std::u16string& statsFile = u"") {
    CKorvanAVCSettings defaults;
    auto* cells = new KorvanAVCEncoderEUProfile;
    EXPECT_EQ(defaults.ToEUProfile(cells), S_OK);
    cells->iRCBitrate.value = bitrate;
    cells->wsRCIntermeiateFile.value = statsFile;
    return cells;
}

// Each cell's key and flag text, as the end-user profile's document carries them.
inline std::map<std::string, std::string> CellFlags(KorvanAVCEncoderEUProfile& cells) {
    settings_test::Document document(settings_test::SaveText(&cells));
    std::map<std::string, std::string> flags;
    for (TiXmlElement* cell = document.Root()->FirstChildElement(); cell;
         cell = cell->NextSiblingElement())
        flags[cell->ValueStr()] = cell->Attribute("flag") ? cell->Attribute("flag") : "";
    return flags;
}

// A page-control document whose list holds the given end-user profiles (taken over).
inline std::unique_ptr<KorvanEncoderPropertyPageControl> PageControlWith(std::vector<CPSDOM*> items,
                                                                         LONG choice = -1) {
    auto document = std::make_unique<KorvanEncoderPropertyPageControl>();
    for (CPSDOM* item : items)
        EXPECT_EQ(document->vProfiles.AddItem(item), S_OK);
    document->vProfiles.m_lChoice = choice;
    return document;
}

// A BSTR freed at the end of the scope.
class Bstr {
public:
    Bstr() = default;
    ~Bstr() { SysFreeString(m_text); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR* operator&() {
        SysFreeString(m_text);
        m_text = nullptr;
        return &m_text;
    }
    BSTR get() const { return m_text; }
    std::u16string Wide() const {
        return m_text ? std::u16string(m_text, SysStringLen(m_text)) : std::u16string();
    }
    // The text narrowed as the holder narrows what it loads.
    std::string Narrow() const { return KorvanToNarrow(CP_THREAD_ACP, Wide()); }

private:
    BSTR m_text = nullptr;
};

} // namespace block_test
