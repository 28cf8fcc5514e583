/*
 * Checks Win32-style resource lookup from two sides. The ModuleResources tests load a real test
 * module and query its dialogs and string table through the API, including the last-error code of
 * failed lookups. The ResourceSection test needs no module: it builds section bytes in memory,
 * parses them back, then feeds the parser damaged and shortened input.
 */
#include "platform/win32/resources.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/win32/module_loader.h"
#include "platform/win32/process_info.h"
#include "platform/win32/resource_builder.h"
#include "platform/win32/resource_reader.h"
#include "platform/win32/string_resources.h"
#include "platform/win32/win_errors.h"
#include "test_paths.h"

namespace {

class ModuleResources : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets its own load, paired with the FreeLibrary in TearDown. A failed assertion
        // here makes the test framework skip the test body.
        m_module = LoadLibraryW(WidePath(KORVAN_TEST_MODULE_PATH).c_str());
        ASSERT_NE(m_module, nullptr);
    }
    void TearDown() override { FreeLibrary(m_module); }
    HMODULE m_module = nullptr;
};

TEST_F(ModuleResources, FindsResourcesByTypeIdAndLanguage) {
    HRSRC dialog = FindResourceW(m_module, MAKEINTRESOURCEW(105), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(SizeofResource(m_module, dialog), 18u);
    EXPECT_NE(LockResource(LoadResource(m_module, dialog)), nullptr);
    EXPECT_NE(FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(105), 1031), nullptr);
    // Clears the error first, so the code read below must come from this lookup. The dialog exists
    // under 1031 but not 1033, so only the language fails to match.
    SetLastError(0);
    EXPECT_EQ(FindResourceExW(m_module, RT_DIALOG, MAKEINTRESOURCEW(105), 1033), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
    EXPECT_EQ(FindResourceW(m_module, MAKEINTRESOURCEW(999), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    EXPECT_EQ(FindResourceW(m_module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_TYPE_NOT_FOUND));
    EXPECT_EQ(FindResourceW(m_module, u"NAMED", RT_DIALOG), nullptr);
    // The test program itself carries no resources.
    EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(105), RT_DIALOG), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_DATA_NOT_FOUND));
}

// String ids are stored in blocks of 16: id 101 is slot 5 of block 101 / 16 + 1 = 7, while id 16
// is slot 0 of block 2.
TEST_F(ModuleResources, LoadStringReadsTheStringTable) {
    WCHAR buffer[32];
    EXPECT_EQ(LoadStringW(m_module, 101, buffer, 32), 5);
    EXPECT_EQ(std::u16string(buffer), u"About");
    EXPECT_EQ(LoadStringW(m_module, 16, buffer, 32), 7);
    EXPECT_EQ(std::u16string(buffer), u"Sixteen");
    EXPECT_EQ(LoadStringW(m_module, 101, buffer, 4), 3) << "cut to the buffer";
    EXPECT_EQ(std::u16string(buffer), u"Abo");
    // With a buffer size of 0 the call stores a pointer to the resource text itself. That text has
    // no terminator, so the returned length must bound it.
    const WCHAR* direct = nullptr;
    EXPECT_EQ(LoadStringW(m_module, 102, reinterpret_cast<LPWSTR>(&direct), 0), 8);
    EXPECT_EQ(std::u16string(direct, 8), u"Settings");
    EXPECT_EQ(LoadStringW(m_module, 103, buffer, 32), 0) << "an empty slot of a present block";
    EXPECT_EQ(buffer[0], 0);
    EXPECT_EQ(LoadStringW(m_module, 5000, buffer, 32), 0);
    char narrow[32];
    EXPECT_EQ(LoadStringA(m_module, 110, narrow, 32), 8);
    EXPECT_STREQ(narrow, "Caf\xe9 \x80 ?");
}

TEST(ResourceSection, BuilderOutputParsesBackAndPaddingIsSkipped) {
    KorvanResourceSet set;
    set.Add(6, 1, 0, {1, 2, 3});
    set.Add(16, 1, 0x409, std::vector<BYTE>(16, 7));
    std::vector<BYTE> bytes = set.SectionBytes();
    EXPECT_EQ(bytes.size() % 8, 0u);
    // Two sets linked one after the other with padding in between.
    std::vector<BYTE> twice = bytes;
    // The padding is 16 zero bytes, a multiple of 8 like the section size, so the second copy
    // keeps its alignment.
    twice.insert(twice.end(), 16, 0);
    twice.insert(twice.end(), bytes.begin(), bytes.end());
    std::vector<korvan_resources::Entry> entries;
    ASSERT_TRUE(korvan_resources::ParseSection(twice.data(), twice.size(), &entries));
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[1].type, 16u);
    EXPECT_EQ(entries[1].language, 0x409);
    EXPECT_EQ(entries[3].size, 16u);
    EXPECT_EQ(entries[2].data[2], 3);

    // A section that lies about a size, or holds something that is no entry, is refused.
    std::vector<BYTE> lying = bytes;
    lying[16] = 0xFF; // the first entry's size
    EXPECT_FALSE(korvan_resources::ParseSection(lying.data(), lying.size(), &entries));
    std::vector<BYTE> junk = bytes;
    junk.push_back(1);
    EXPECT_FALSE(korvan_resources::ParseSection(junk.data(), junk.size(), &entries));
    // Tries each shorter length. The parse result is ignored; what matters is that no entry left
    // in the list reaches past the cut, even after a refusal.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        std::unique_ptr<BYTE[]> exact(new BYTE[cut + 1]);
        std::copy(bytes.begin(), bytes.begin() + static_cast<long>(cut), exact.get());
        korvan_resources::ParseSection(exact.get(), cut, &entries);
        for (const auto& entry : entries)
            ASSERT_LE(entry.data + entry.size, exact.get() + cut);
    }
    const std::string source = set.GenerateSource();
    EXPECT_NE(source.find("section(\".korvan_rsrc\")"), std::string::npos);
    EXPECT_NE(source.find("0x4b, 0x52, 0x53, 0x43"), std::string::npos) << "the entry magic";
}

} // namespace
