/*
 * Checks the conversions between UTF-16 and the UTF-8 and ANSI code pages. Two helpers make the
 * usual pair of calls, one to measure and one to convert, and the tests use them for round trips,
 * malformed input and default characters. Sizes, flags and error codes are checked by direct
 * calls. The last error is cleared before those checks so that a value from an earlier call cannot
 * pass for the expected one.
 */
#include "platform/win32/code_pages.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/win32/process_info.h"
#include "platform/win32/win_errors.h"

namespace {

// The first call has no output buffer and returns the byte count; the second has to fill exactly
// that many. The length is passed explicitly, so no terminator is added. The text must not be
// empty, since a count of 0 is an error.
std::string ToNarrow(UINT page, const std::u16string& wide, BOOL* usedDefault = nullptr) {
    const int size = WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, usedDefault);
    std::string narrow(static_cast<size_t>(size), '\0');
    EXPECT_EQ(WideCharToMultiByte(page, 0, wide.data(), static_cast<int>(wide.size()), &narrow[0],
                                  size, nullptr, usedDefault),
              size);
    return narrow;
}

// The same two steps in the other direction; the size here counts UTF-16 units, so a character
// above U+FFFF counts twice.
std::u16string ToWide(UINT page, const std::string& narrow) {
    const int size =
        MultiByteToWideChar(page, 0, narrow.data(), static_cast<int>(narrow.size()), nullptr, 0);
    std::u16string wide(static_cast<size_t>(size), u'\0');
    EXPECT_EQ(MultiByteToWideChar(page, 0, narrow.data(), static_cast<int>(narrow.size()), &wide[0],
                                  size),
              size);
    return wide;
}

TEST(CodePages, Utf8RoundTripsEveryValidText) {
    const std::u16string text = u"plain \u00e9\u00df \u20ac\u4e2d \U0001F600 \U0010FFFF end";
    const std::string utf8 = ToNarrow(CP_UTF8, text);
    EXPECT_EQ(
        utf8,
        "plain \xc3\xa9\xc3\x9f \xe2\x82\xac\xe4\xb8\xad \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf end");
    EXPECT_EQ(ToWide(CP_UTF8, utf8), text);

    // The fixed seed makes each run test the same 200 samples, so a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        std::u16string sample;
        for (int i = 0; i < 50; ++i) {
            char32_t cp = random() % 0x110000;
            // Surrogate values are not characters and would come back as U+FFFD, so they are
            // swapped for U+E000.
            if (cp >= 0xD800 && cp <= 0xDFFF)
                cp = 0xE000;
            if (cp >= 0x10000) {
                // Splits the code point into a surrogate pair. For U+1F600 the rest is 0xF600: its
                // upper bits give 0xD800 + 0x3D = 0xD83D and its low ten bits give 0xDC00 + 0x200
                // = 0xDE00.
                sample.push_back(static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10)));
                sample.push_back(static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
            } else {
                sample.push_back(static_cast<char16_t>(cp));
            }
        }
        ASSERT_EQ(ToWide(CP_UTF8, ToNarrow(CP_UTF8, sample)), sample);
    }
}

TEST(CodePages, MalformedInputBecomesReplacementCharacters) {
    // A sequence that is cut short costs one replacement, while bytes that can never start or
    // continue a valid sequence cost one each. So E2 82 before 'z' gives one U+FFFD, but the
    // encoded surrogate ED A0 80 gives three.
    struct Case {
        std::string utf8;
        std::u16string wide;
    } cases[] = {
        {"a\x80z", u"a\uFFFDz"},                 // lone continuation byte
        {"a\xc3", u"a\uFFFD"},                   // cut two-byte sequence
        {"\xe2\x82z", u"\uFFFDz"},               // cut three-byte sequence: one replacement
        {"\xc0\xaf", u"\uFFFD\uFFFD"},           // overlong form
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"}, // an encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\xff", u"\uFFFD"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToWide(CP_UTF8, c.utf8), c.wide) << c.utf8;
        SetLastError(0);
        // With the strict flag the same input fails as a whole, even when the call merely
        // measures.
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, c.utf8.data(),
                                      static_cast<int>(c.utf8.size()), nullptr, 0),
                  0);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_UNICODE_TRANSLATION));
    }
    // An unpaired high or low surrogate becomes U+FFFD, written in UTF-8 as EF BF BD.
    const std::u16string lone = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(ToNarrow(CP_UTF8, lone), "a\xef\xbf\xbd"
                                       "b\xef\xbf\xbd");
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone.data(), 4, nullptr, 0,
                                  nullptr, nullptr),
              0);
}

TEST(CodePages, AnsiIsWindows1252WithQuestionMarks) {
    for (UINT page : {CP_ACP, CP_THREAD_ACP}) {
        // Starting at TRUE proves that the conversion clears the flag when each character could be
        // mapped.
        BOOL usedDefault = TRUE;
        EXPECT_EQ(ToNarrow(page, u"caf\u00e9 \u20ac\u2122\u0178", &usedDefault),
                  "caf\xe9 \x80\x99\x9f");
        EXPECT_FALSE(usedDefault);
        // The surrogate pair is one character and yields one question mark, not two.
        EXPECT_EQ(ToNarrow(page, u"\u4e2d \U0001F600 \u0100", &usedDefault), "? ? ?");
        EXPECT_TRUE(usedDefault);
    }
    // Every byte has a character, and every byte comes back.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    EXPECT_EQ(ToNarrow(CP_ACP, ToWide(CP_ACP, all)), all);
    // Byte 0x81 has no Windows-1252 character of its own; it maps to the control code U+0081,
    // which is what lets the round trip above succeed.
    EXPECT_EQ(ToWide(CP_ACP, "\x80\x81\x9f"), u"\u20ac\u0081\u0178");
    const char star = '*';
    BOOL used = FALSE;
    char out[4];
    // A default character given by the caller replaces the question mark.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"\u4e2d", 1, out, 4, &star, &used), 1);
    EXPECT_EQ(out[0], '*');
}

TEST(CodePages, SizesTerminatorsAndErrorsFollowWindows) {
    // -1 counts the terminator, both ways.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"ab", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "ab", -1, nullptr, 0), 3);
    char small[2];
    SetLastError(0);
    // Three letters and the terminator need four bytes, and the buffer has two.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"abc", -1, small, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    // Calls refused for their parameters: a null source, a count of 0 or below -1, a default
    // character together with UTF-8, and a code page that is not supported.
    struct Bad {
        UINT page;
        const char16_t* wide;
        int count;
        LPCSTR defaultChar;
        DWORD error;
    } bad[] = {
        {CP_UTF8, nullptr, 1, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, u"a", 0, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, u"a", -2, nullptr, ERROR_INVALID_PARAMETER},
        {CP_UTF8, u"a", 1, "?", ERROR_INVALID_PARAMETER},
        {932, u"a", 1, nullptr, ERROR_INVALID_PARAMETER},
    };
    for (const Bad& b : bad) {
        SetLastError(0);
        EXPECT_EQ(
            WideCharToMultiByte(b.page, 0, b.wide, b.count, nullptr, 0, b.defaultChar, nullptr), 0);
        EXPECT_EQ(GetLastError(), b.error);
    }
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0x4, "a", 1, nullptr, 0), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_FLAGS));
}

} // namespace
