/*
 * Reads version blocks from module files and queries them by path. ReadBlock asks for the size,
 * then fetches the bytes, and QueryString turns one answer into text. The expected values are
 * those that test_module_resources.cpp writes, so the two must change together. Further tests
 * cover modules lacking a part, files without version data, a copy cut to 120 bytes and blocks
 * damaged at random, where an answer must stay inside the block.
 */
#include "platform/win32/version_info.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/win32/process_info.h"
#include "platform/win32/resource_builder.h"
#include "platform/win32/win_errors.h"
#include "test_paths.h"

namespace {

std::vector<BYTE> ReadBlock(const std::u16string& path) {
    // Starts at 1 so the check below proves that the call sets it to zero.
    DWORD handle = 1;
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    EXPECT_EQ(handle, 0u);
    // Two spare bytes keep data() non-null and leave a zero length word when there is no block; a
    // caller checks for more than 2 bytes to know that something was read.
    std::vector<BYTE> block(size + 2);
    if (size > 0) {
        EXPECT_TRUE(GetFileVersionInfoW(path.c_str(), 0, size, block.data()));
    }
    return block;
}

std::u16string QueryString(const std::vector<BYTE>& block, const std::u16string& path) {
    LPVOID value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), path.c_str(), &value, &length))
        return u"<none>";
    return std::u16string(static_cast<const WCHAR*>(value));
}

TEST(VersionInfo, TheModulesBlockAnswersFixedInfoTranslationAndStrings) {
    const std::vector<BYTE> block = ReadBlock(WidePath(KORVAN_TEST_MODULE_PATH));
    ASSERT_GT(block.size(), 2u);
    LPVOID value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, VS_FFI_SIGNATURE);
    // Four 16-bit parts sit in two 32-bit words, high half first: 1.2 in the MS word and 11.1019
    // in the LS word.
    EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), 1);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), 2);
    EXPECT_EQ(HIWORD(fixed->dwFileVersionLS), 11);
    EXPECT_EQ(LOWORD(fixed->dwFileVersionLS), 1019);
    EXPECT_EQ(LOWORD(fixed->dwProductVersionLS), 1020);

    ASSERT_TRUE(VerQueryValueW(block.data(), u"\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* words = static_cast<const WORD*>(value);
    EXPECT_EQ(words[0], 0x0000);
    EXPECT_EQ(words[1], 0x04B0);

    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\000004b0\\CompanyName"), u"Test Company");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\000004B0\\legalcopyright"),
              u"\u00a9 Test Company")
        << "keys compare without regard to case";
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\000004b0\\OriginalFilename"),
              u"win32_test_module.so");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\000004b0\\Empty"), u"");
    ASSERT_TRUE(
        VerQueryValueW(block.data(), u"\\StringFileInfo\\000004b0\\FileVersion", &value, &length));
    // The text "1, 2, 11, 1019" has 14 characters, and the terminator makes 15.
    EXPECT_EQ(length, 15u) << "characters with the terminator";
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\000004b0\\Comments"), u"<none>");
    EXPECT_EQ(QueryString(block, u"\\StringFileInfo\\040904b0\\CompanyName"), u"<none>");
}

TEST(VersionInfo, VariantsWithoutFixedInfoTranslationOrBlock) {
    LPVOID value = nullptr;
    UINT length = 0;
    const std::vector<BYTE> noFixed = ReadBlock(WidePath(KORVAN_TEST_NOFIXED_PATH));
    EXPECT_FALSE(VerQueryValueW(noFixed.data(), u"\\", &value, &length));
    EXPECT_EQ(value, nullptr);
    EXPECT_TRUE(VerQueryValueW(noFixed.data(), u"\\VarFileInfo\\Translation", &value, &length));

    const std::vector<BYTE> noTranslation = ReadBlock(WidePath(KORVAN_TEST_NOTRANSLATION_PATH));
    EXPECT_TRUE(VerQueryValueW(noTranslation.data(), u"\\", &value, &length));
    EXPECT_FALSE(
        VerQueryValueW(noTranslation.data(), u"\\VarFileInfo\\Translation", &value, &length));

    // Pairs a file with the last error expected from it, so that a module without the resource
    // type, an ELF file with no resources, an absent file and a file of another format stay
    // distinguishable.
    struct Missing {
        std::u16string path;
        DWORD error;
    } missing[] = {
        {WidePath(KORVAN_TEST_NOVERSION_PATH), ERROR_RESOURCE_TYPE_NOT_FOUND},
        {u"/proc/self/exe", ERROR_RESOURCE_DATA_NOT_FOUND}, // an ELF file with no resources
        {u"/nonexistent/module.so", ERROR_FILE_NOT_FOUND},
        {u"/etc/hostname", ERROR_BAD_FORMAT},
    };
    for (const Missing& m : missing) {
        SetLastError(0);
        EXPECT_EQ(GetFileVersionInfoSizeW(m.path.c_str(), nullptr), 0u);
        EXPECT_EQ(GetLastError(), m.error);
        BYTE buffer[64];
        EXPECT_FALSE(GetFileVersionInfoW(m.path.c_str(), 0, sizeof buffer, buffer));
    }
}

TEST(VersionInfo, ACopyCutShortStaysReadableOnlyWithinItself) {
    const std::u16string path = WidePath(KORVAN_TEST_MODULE_PATH);
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_GT(size, 200u);
    std::vector<BYTE> cut(120);
    ASSERT_TRUE(GetFileVersionInfoW(path.c_str(), 0, 120, cut.data()));
    // The first word of a block is its length, low byte first, and must say 120 for later queries
    // to stop at the end of the copy.
    EXPECT_EQ(cut[0] | (cut[1] << 8), 120);
    LPVOID value = nullptr;
    UINT length = 0;
    // In the standard layout the fixed part starts at byte 40 and takes 52, so it ends at 92,
    // within the 120 bytes.
    EXPECT_TRUE(VerQueryValueW(cut.data(), u"\\", &value, &length)) << "the fixed part fits";
    EXPECT_FALSE(VerQueryValueW(cut.data(), u"\\VarFileInfo\\Translation", &value, &length));

    // One byte cannot carry the length word, so no copy is made at all.
    BYTE one = 0xAB;
    SetLastError(0);
    EXPECT_FALSE(GetFileVersionInfoW(path.c_str(), 0, 1, &one));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(one, 0xAB);
}

TEST(VersionInfo, MalformedBlocksAreRefusedNotOverread) {
    KorvanVersionInfo version;
    version.SetFileVersion(1, 2, 3, 4);
    version.AddString(u"000004b0", u"CompanyName", u"Someone");
    version.AddString(u"000004b0", u"ProductName", u"Something");
    version.AddTranslation(0, 0x4B0);
    const std::vector<BYTE> good = version.Build();
    // A fixed seed makes a failing round repeatable.
    std::mt19937 random(11);
    const char16_t* queries[] = {u"\\", u"\\VarFileInfo\\Translation",
                                 u"\\StringFileInfo\\000004b0\\ProductName", u"\\StringFileInfo"};
    for (int round = 0; round < 3000; ++round) {
        // Exactly the block's bytes on the heap, so ASan sees any read past them.
        std::vector<BYTE> bad = good;
        const int flips = 1 + static_cast<int>(random() % 4);
        for (int i = 0; i < flips; ++i)
            bad[random() % bad.size()] = static_cast<BYTE>(random());
        // VerQueryValueW gets no buffer size and can rely only on the block's length word. A
        // damaged word above the real size is set back to it, low byte first; smaller ones are
        // kept as part of the test.
        if ((bad[0] | (bad[1] << 8)) > static_cast<int>(bad.size())) {
            bad[0] = static_cast<BYTE>(bad.size());
            bad[1] = static_cast<BYTE>(bad.size() >> 8);
        }
        std::unique_ptr<BYTE[]> exact(new BYTE[bad.size()]);
        std::copy(bad.begin(), bad.end(), exact.get());
        for (const char16_t* query : queries) {
            LPVOID value = nullptr;
            UINT length = 0;
            // A query on a damaged block may fail, but a successful one must point inside the
            // block.
            if (VerQueryValueW(exact.get(), query, &value, &length)) {
                const auto* at = static_cast<const BYTE*>(value);
                if (length > 0) { // an empty text may point at a constant of its own
                    ASSERT_GE(at, exact.get());
                    ASSERT_LE(at + length, exact.get() + bad.size());
                }
            }
        }
    }
}

} // namespace
