// The settings store against a real (temporary) hive: the key it uses, the read limit at
// exactly 1 MiB, value types, the ANSI form of stored texts and a filter that was never
// registered.
#include "filterbase/scoped_bstr.h"
#include "filterbase/settings_registry_io.h"
#include "support/temp_registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using korvan::testing::TempRegistry;

// {872BA198-578D-472D-B91A-A2CD7F0168C1}, the decoder filter.
DEFINE_GUID(kFilterClsid, 0x872ba198, 0x578d, 0x472d, 0xb9, 0x1a, 0xa2, 0xcd, 0x7f, 0x01, 0x68,
            0xc1);

constexpr char kKeyPath[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\"
                            "{872BA198-578D-472D-B91A-A2CD7F0168C1}";

class SettingsRegistryIOTest : public ::testing::Test {
protected:
    // The filter mapper's part: the filter's instance key exists.
    void Register() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kKeyPath, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetRaw(const char* name, DWORD type, const void* data, DWORD size) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kKeyPath, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        ASSERT_EQ(RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    std::u16string Read(const char* name, HRESULT expected = S_OK) {
        CScopedBstr text;
        EXPECT_EQ(m_store.ReadValue(name, text.Out()), expected);
        if (expected == S_OK) {
            EXPECT_NE(text.Get(), nullptr);
        }
        return text.Get() ? std::u16string(text.Get(), text.Length()) : std::u16string();
    }
    HRESULT Write(const std::u16string& text, const char* name) {
        CScopedBstr b(SysAllocStringLen(text.data(), static_cast<UINT>(text.size())));
        return m_store.WriteValue(b.Get(), name);
    }

    TempRegistry m_registry;
    CVeltoFilterSettingsRegistryIO m_store{kFilterClsid};
};

TEST_F(SettingsRegistryIOTest, KeepsTextsUnderTheFiltersCategoryInstanceKey) {
    EXPECT_EQ(m_store.GetKeyPath(), kKeyPath);
    Register();
    ASSERT_EQ(Write(u"<settings a=\"1\"/>", "Veltoh264DecoderFilter"), S_OK);
    EXPECT_EQ(Read("Veltoh264DecoderFilter"), u"<settings a=\"1\"/>");

    // Stored as an ANSI REG_SZ with its terminator counted.
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kKeyPath, 0, KEY_READ, &key), ERROR_SUCCESS);
    char data[64] = {};
    DWORD size = sizeof(data);
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "Veltoh264DecoderFilter", nullptr, &type,
                               reinterpret_cast<BYTE*>(data), &size),
              ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(size, 18u);
    EXPECT_STREQ(data, "<settings a=\"1\"/>");
}

TEST_F(SettingsRegistryIOTest, ReadsUpToExactlyOneMebibyteWithItsTerminator) {
    Register();
    std::string atLimit(CVeltoFilterSettingsRegistryIO::kReadLimit - 1, 'x');
    SetRaw("limit", REG_SZ, atLimit.c_str(), static_cast<DWORD>(atLimit.size() + 1));
    EXPECT_EQ(Read("limit").size(), atLimit.size());
    std::string beyond(CVeltoFilterSettingsRegistryIO::kReadLimit, 'y');
    SetRaw("beyond", REG_SZ, beyond.c_str(), static_cast<DWORD>(beyond.size() + 1));
    EXPECT_EQ(Read("beyond", E_FAIL), u"");
}

TEST_F(SettingsRegistryIOTest, AnEmptyTextWritesNothing) {
    Register();
    ASSERT_EQ(Write(u"old", "name"), S_OK);
    EXPECT_EQ(Write(u"", "name"), S_FALSE);
    EXPECT_EQ(m_store.WriteValue(nullptr, "name"), S_FALSE);
    EXPECT_EQ(Read("name"), u"old");
}

TEST_F(SettingsRegistryIOTest, AcceptsOnlyStringValuesTakenAsStored) {
    Register();
    const DWORD number = 255;
    SetRaw("number", REG_DWORD, &number, sizeof(number));
    EXPECT_EQ(Read("number", E_FAIL), u"");
    const char expand[] = "%SystemRoot%\\x";
    SetRaw("expand", REG_EXPAND_SZ, expand, sizeof(expand));
    EXPECT_EQ(Read("expand"), u"%SystemRoot%\\x");
    // A string stored without its terminator is refused, not read past its end.
    SetRaw("unterminated", REG_SZ, "abc", 3);
    EXPECT_EQ(Read("unterminated", E_FAIL), u"");
    SetRaw("empty", REG_SZ, "", 0);
    EXPECT_EQ(Read("empty"), u"");
    EXPECT_EQ(Read("missing", E_FAIL), u"");
}

TEST_F(SettingsRegistryIOTest, TextsAreNarrowedToTheAnsiCodePage) {
    Register();
    // The euro sign exists in Windows-1252; the CJK character does not and becomes '?'.
    ASSERT_EQ(Write(u"caf\u00e9 \u20ac \u4e2d", "text"), S_OK);
    EXPECT_EQ(Read("text"), u"caf\u00e9 \u20ac ?");
    // Only the text up to its first zero character is stored.
    ASSERT_EQ(Write(std::u16string(u"ab\0cd", 5), "zero"), S_OK);
    EXPECT_EQ(Read("zero"), u"ab");
}

TEST_F(SettingsRegistryIOTest, AFilterThatWasNeverRegisteredHasNoStore) {
    EXPECT_EQ(Write(u"text", "name"), E_FAIL);
    EXPECT_EQ(Read("name", E_FAIL), u"");
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kKeyPath, 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(SettingsRegistryIOTest, PointerChecks) {
    Register();
    EXPECT_EQ(m_store.WriteValue(nullptr, nullptr), E_POINTER);
    EXPECT_EQ(m_store.ReadValue("name", nullptr), E_POINTER);
    BSTR untouched = SysAllocString(u"kept");
    EXPECT_EQ(m_store.ReadValue(nullptr, &untouched), E_POINTER);
    EXPECT_EQ(std::u16string(untouched), u"kept");
    // A failed read frees what the out pointer held.
    EXPECT_EQ(m_store.ReadValue("missing", &untouched), E_FAIL);
    EXPECT_EQ(untouched, nullptr);
}

} // namespace
