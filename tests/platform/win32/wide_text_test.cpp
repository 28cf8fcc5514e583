/*
 * Pins down the wide-text helpers: formatting, number parsing, lower casing, path splitting and
 * bounded copies. Many cases use a small buffer and compare both the returned code and what is
 * left in the buffer, because a result that is too long still leaves a cut, terminated text while
 * a bad format leaves an empty one. The tests share no state, but within a test a buffer is often
 * reused, so the order of its steps matters.
 */
#include "platform/win32/wide_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace {

TEST(WideFormat, ThePatternsTheSystemUses) {
    WCHAR buffer[64];
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"%d.%d.%d.%d", 1, 2, 11, 1019), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"1.2.11.1019");
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"%06d%s", 8, u"abc"), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"000008abc");
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"%s ver.: %s.", u"Korvan Decoder", u"1.2.11.1019"),
              S_OK);
    EXPECT_EQ(std::u16string(buffer), u"Korvan Decoder ver.: 1.2.11.1019.");
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"FilterGraph %08x pid %08x", 0xABCDu, 0x1234u), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"FilterGraph 0000abcd pid 00001234");
    // The two WORD values print as four digits each, 0000 and 04b0, which joined form the key of a
    // version string table.
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"\\StringFileInfo\\%04x%04x\\%s", WORD(0), WORD(0x4B0),
                               u"CompanyName"),
              S_OK);
    EXPECT_EQ(std::u16string(buffer), u"\\StringFileInfo\\000004b0\\CompanyName");
    ASSERT_EQ(StringCchPrintfW(buffer, 64, u"CLSID\\%ls", u"{X}"), S_OK);
    EXPECT_EQ(std::u16string(buffer), u"CLSID\\{X}");
    char narrow[32];
    ASSERT_EQ(StringCchPrintfA(narrow, 32, "%08d|v%04d%s|%S", 3, 12, "Item", u"wide"), S_OK);
    EXPECT_STREQ(narrow, "00000003|v0012Item|wide");
}

TEST(WideFormat, IntegersKeepTheWidthTheyCameWith) {
    std::string out;
    // The argument's own type sets the width and the pattern letter sets the sign: LONG(-1) under
    // %x gives eight f digits, and 0xFFFFFFFFu under %d reads as -1, while the int64_t keeps its
    // 64 bits.
    ASSERT_EQ(KorvanFormatA(out, "%x %u %d %X %d", LONG(-1), LONG(-2), 0xFFFFFFFFu, BYTE(255),
                            int64_t(-5)),
              S_OK);
    EXPECT_EQ(out, "ffffffff 4294967294 -1 FF -5");
    ASSERT_EQ(KorvanFormatA(out, "[%5d|%-5d|%+d|%05d|%.3d|%c|%%]", 42, 42, 7, -42, 5, 'q'), S_OK);
    EXPECT_EQ(out, "[   42|42   |+7|-0042|005|q|%]");
    // The lowest values have no positive counterpart of the same width, so plain negation before
    // printing would overflow.
    ASSERT_EQ(KorvanFormatA(out, "%d %d", INT32_MIN, INT64_MIN), S_OK);
    EXPECT_EQ(out, "-2147483648 -9223372036854775808");
}

TEST(WideFormat, BoundsAndMismatchesAreErrorsNotCrashes) {
    WCHAR buffer[6];
    // Six places hold five characters and the terminator.
    EXPECT_EQ(StringCchPrintfW(buffer, 6, u"%d", 1234567), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"12345") << "cut and terminated";
    EXPECT_EQ(StringCchPrintfW(buffer, 0, u"x"), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchPrintfW(nullptr, 6, u"x"), STRSAFE_E_INVALID_PARAMETER);
    const struct {
        const char16_t* format;
    } bad[] = {{u"%s"}, {u"%d %d"}, {u"%q"}, {u"%"}, {u"%99999d"}};
    // With the single argument 1 these fail for a wrong type, a missing second argument, an
    // unknown letter, a lone percent sign and an excessive width; the buffer is emptied rather
    // than keeping part of a result.
    for (const auto& b : bad) {
        EXPECT_EQ(StringCchPrintfW(buffer, 6, b.format, 1), STRSAFE_E_INVALID_PARAMETER);
        EXPECT_EQ(buffer[0], 0);
    }
    EXPECT_EQ(StringCchPrintfW(buffer, 6, u"%d", u"text"), STRSAFE_E_INVALID_PARAMETER);
    const WCHAR* none = nullptr;
    // A null text prints as "(null)", whose six characters and terminator need seven places.
    ASSERT_EQ(StringCchPrintfW(buffer, 6, u"%s", none), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"(null");
}

TEST(WideText, WtolTakesTheLeadingNumberAndClamps) {
    const struct {
        const char16_t* text;
        LONG value;
    } cases[] = {{u"42", 42},
                 {u"  -17x", -17},
                 {u"+8", 8},
                 {u"abc", 0},
                 {u"", 0},
                 {u"\t\n 5", 5},
                 {u"4294967295", 2147483647},
                 {u"-2147483648", INT32_MIN},
                 {u"-99999999999", INT32_MIN},
                 {u"000008", 8}};
    // Out-of-range numbers stop at the limits of a 32-bit LONG: 4294967295 becomes 2147483647, not
    // -1.
    for (const auto& c : cases)
        EXPECT_EQ(_wtol(c.text), c.value)
            << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(_wtol(nullptr), 0);
    EXPECT_EQ(_wtoi64(u"-9223372036854775809"), INT64_MIN);
}

TEST(WideText, LowerCasingCoversHostPaths) {
    EXPECT_EQ(KorvanToLowerW(std::u16string(u"C:\\Windows\\EXPLORER.EXE")),
              u"c:\\windows\\explorer.exe");
    // Covers accented Latin, Greek, Cyrillic and full-width letters; U+0178 maps to U+00FF, so no
    // fixed offset serves them all.
    EXPECT_EQ(KorvanToLowerW(std::u16string(u"\u00c9\u0100\u0178\u0391\u0416\uff21")),
              u"\u00e9\u0101\u00ff\u03b1\u0436\uff41");
    WCHAR text[] = u"MovieMk.EXE";
    EXPECT_EQ(_wcslwr_s(text, 12), 0);
    EXPECT_EQ(std::u16string(text), u"moviemk.exe");
    EXPECT_EQ(_wcslwr_s(text, 5), EINVAL) << "no terminator within the count";
    EXPECT_EQ(lstrcmpiW(u"Vado.exe", u"VADO.EXE"), 0);
}

TEST(WideText, SplitPathGivesFolderNameAndExtension) {
    WCHAR drive[8], dir[64], name[32], ext[16];
    ASSERT_EQ(_wsplitpath_s(u"C:\\Program Files\\Korvan\\korvan.ax", drive, 8, dir, 64, name, 32,
                            ext, 16),
              0);
    EXPECT_EQ(std::u16string(drive), u"C:");
    EXPECT_EQ(std::u16string(dir), u"\\Program Files\\Korvan\\");
    EXPECT_EQ(std::u16string(name), u"korvan");
    EXPECT_EQ(std::u16string(ext), u".ax");
    ASSERT_EQ(_wsplitpath_s(u"/usr/lib/libkorvan.so", nullptr, 0, dir, 64, name, 32, ext, 16), 0);
    EXPECT_EQ(std::u16string(dir), u"/usr/lib/");
    EXPECT_EQ(std::u16string(name), u"libkorvan");
    EXPECT_EQ(std::u16string(ext), u".so");
    // The dot belongs to the folder, so no extension may be taken from it.
    ASSERT_EQ(_wsplitpath_s(u"/a.b/noext", nullptr, 0, dir, 64, name, 32, ext, 16), 0);
    EXPECT_EQ(std::u16string(name), u"noext");
    EXPECT_EQ(std::u16string(ext), u"");
    // The folder "/usr/lib/" needs ten places and gets four. The name would have fitted, yet it is
    // emptied too, so no half-filled result is left.
    EXPECT_EQ(_wsplitpath_s(u"/usr/lib/libkorvan.so", nullptr, 0, dir, 4, name, 32, ext, 16),
              ERANGE);
    EXPECT_EQ(dir[0], 0);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(_wsplitpath_s(nullptr, nullptr, 0, dir, 4, name, 32, ext, 16), EINVAL);
}

TEST(WideText, BoundedCopiesAndLengths) {
    WCHAR buffer[4];
    EXPECT_EQ(StringCchCopyW(buffer, 4, u"abcdef"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(StringCchCopyW(buffer, 4, u"ab"), S_OK);
    // Only one of the two characters fits behind "ab", which leaves "abc".
    EXPECT_EQ(StringCchCatW(buffer, 4, u"cd"), STRSAFE_E_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    size_t length = 99;
    // The count must include the terminator: 3 is too few for "abc" and 4 is enough.
    EXPECT_EQ(StringCchLengthW(u"abc", 3, &length), STRSAFE_E_INVALID_PARAMETER);
    EXPECT_EQ(StringCchLengthW(u"abc", 4, &length), S_OK);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(lstrlenW(nullptr), 0);
    EXPECT_EQ(lstrlenW(u"abc"), 3);
    EXPECT_EQ(std::u16string(lstrcpynW(buffer, u"xyzw", 4)), u"xyz");
}

} // namespace
