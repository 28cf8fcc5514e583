/*
 * Checks the BSTR functions: allocation with a length in front of the text, resizing in place of
 * the caller's pointer, and comparison. The length is kept in bytes and, not the terminator,
 * decides how long a string is. Each string allocated here has to be released with SysFreeString,
 * which also accepts null.
 */
#include "platform/win32/bstr.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Bstr, LengthPrefixAndTerminator) {
    BSTR text = SysAllocString(u"About");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_EQ(SysStringByteLen(text), 10u);
    // The 32-bit word just before the text holds the byte length: 5 characters * 2 = 10.
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(text)[-1], 10u);
    EXPECT_EQ(text[5], 0);
    SysFreeString(text);

    // Embedded zeros count; a NULL source leaves zeroed characters.
    const char16_t withZero[] = {u'a', 0, u'b'};
    text = SysAllocStringLen(withZero, 3);
    EXPECT_EQ(SysStringLen(text), 3u);
    EXPECT_EQ(std::u16string(text, 3), std::u16string(withZero, 3));
    SysFreeString(text);
    text = SysAllocStringLen(nullptr, 4);
    EXPECT_EQ(std::u16string(text, 4), std::u16string(4, u'\0'));
    SysFreeString(text);

    text = SysAllocStringByteLen("abc", 3);
    EXPECT_EQ(SysStringByteLen(text), 3u);
    // Three bytes hold one whole 16-bit character; the odd byte shows up in the byte length alone.
    EXPECT_EQ(SysStringLen(text), 1u);
    SysFreeString(text);

    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);
    // 0x80000000 characters * 2 bytes is 2^32, one more than a 32-bit length can hold.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr) << "byte length overflows 32 bits";
}

TEST(Bstr, ReallocationKeepsTheOldStringOnFailureAndMayCopyItself) {
    BSTR text = SysAllocString(u"one");
    // The source lies inside the string being replaced, so it must be copied before the old block
    // is released.
    ASSERT_TRUE(SysReAllocString(&text, text + 1));
    EXPECT_EQ(std::u16string(text), u"ne");
    ASSERT_TRUE(SysReAllocStringLen(&text, u"three", 5));
    EXPECT_EQ(SysStringLen(text), 5u);
    EXPECT_FALSE(SysReAllocStringLen(&text, nullptr, 0xFFFFFFFFu));
    EXPECT_EQ(std::u16string(text), u"three");
    SysFreeString(text);
}

TEST(Bstr, VarBstrCmpIsExactAndCaseSensitive) {
    BSTR comments = SysAllocString(u"Comments");
    BSTR lower = SysAllocString(u"comments");
    BSTR prefix = SysAllocString(u"Comment");
    BSTR empty = SysAllocString(u"");
    // 'C' sorts before 'c' unless case is ignored, a prefix sorts before the longer string, and
    // null equals the empty string.
    struct Case {
        BSTR left, right;
        ULONG flags;
        HRESULT expected;
    } cases[] = {
        {comments, comments, 0, VARCMP_EQ}, {comments, lower, 0, VARCMP_LT},
        {lower, comments, 0, VARCMP_GT},    {comments, lower, NORM_IGNORECASE, VARCMP_EQ},
        {prefix, comments, 0, VARCMP_LT},   {comments, prefix, 0, VARCMP_GT},
        {nullptr, empty, 0, VARCMP_EQ},     {nullptr, comments, 0, VARCMP_LT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VarBstrCmp(c.left, c.right, LOCALE_USER_DEFAULT, c.flags), c.expected);
    for (BSTR b : {comments, lower, prefix, empty})
        SysFreeString(b);
}

} // namespace
