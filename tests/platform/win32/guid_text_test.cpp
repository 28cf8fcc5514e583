/*
 * Checks the text form of GUIDs in both directions. Formatting gives upper-case digits in braces,
 * either in a caller's buffer or in memory the caller frees with CoTaskMemFree. Parsing accepts
 * either case but no other deviation, and a failed parse leaves the null GUID.
 */
#include "platform/win32/guid_text.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/win32/com_memory.h"
#include "platform/win32/unknown.h"

namespace {

DEFINE_GUID(CLSID_Decoder, 0x872BA198, 0x578D, 0x472D, 0xB9, 0x1A, 0xA2, 0xCD, 0x7F, 0x01, 0x68,
            0xC1);
static_assert(CLSID_Decoder.Data1 == 0x872BA198u && CLSID_Decoder.Data4[7] == 0xC1,
              "DEFINE_GUID makes a constant usable at compile time");

TEST(GuidText, RegistryFormIsUpperCaseAndBraced) {
    LPOLESTR text = nullptr;
    ASSERT_EQ(StringFromCLSID(CLSID_Decoder, &text), S_OK);
    EXPECT_EQ(std::u16string(text), u"{872BA198-578D-472D-B91A-A2CD7F0168C1}");
    CoTaskMemFree(text);
    WCHAR buffer[39];
    // 32 digits, 4 hyphens and 2 braces make 38 characters, and the terminator makes 39. A buffer
    // of 38 therefore gets nothing and the result is 0.
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, buffer, 39), 39);
    EXPECT_EQ(std::u16string(buffer), u"{00000000-0000-0000-C000-000000000046}");
    EXPECT_EQ(StringFromGUID2(IID_IUnknown, buffer, 38), 0);
    EXPECT_EQ(StringFromCLSID(CLSID_Decoder, nullptr), E_INVALIDARG);
}

TEST(GuidText, ParseIsStrictAndRoundTrips) {
    CLSID parsed{};
    ASSERT_EQ(CLSIDFromString(u"{872ba198-578d-472d-b91a-a2cd7f0168c1}", &parsed), S_OK);
    EXPECT_TRUE(IsEqualCLSID(parsed, CLSID_Decoder));
    const char16_t* bad[] = {
        u"",
        u"872BA198-578D-472D-B91A-A2CD7F0168C1",
        u"{872BA198-578D-472D-B91A-A2CD7F0168C1",
        u"{872BA198-578D-472D-B91A-A2CD7F0168C1}x",
        u"{872BA198-578D-472D-B91AA2CD7F0168C1-}",
        u"{872BA198-578D-472D-B91A-A2CD7F0168CG}",
        u"{872BA198 578D-472D-B91A-A2CD7F0168C1}",
        u"{",
    };
    for (const char16_t* text : bad) {
        // Starting from a real GUID shows that the failing parse itself clears the output.
        parsed = CLSID_Decoder;
        EXPECT_EQ(CLSIDFromString(text, &parsed), CO_E_CLASSSTRING);
        EXPECT_TRUE(IsEqualGUID(parsed, GUID_NULL));
        EXPECT_EQ(IIDFromString(text, &parsed), E_INVALIDARG);
    }
    // A null text is not an error: it stands for the null GUID.
    EXPECT_EQ(CLSIDFromString(nullptr, &parsed), S_OK);
    EXPECT_EQ(parsed, CLSID_NULL);

    GUID value{0x01234567, 0x89AB, 0xCDEF, {0, 1, 2, 3, 4, 5, 0xFE, 0xFF}};
    for (int i = 0; i < 64; ++i) {
        // Changes the first field each round and the last eight bytes in turn, giving a repeatable
        // spread of values.
        value.Data1 = value.Data1 * 2654435761u + 1;
        value.Data4[i % 8] ^= static_cast<BYTE>(i * 37);
        WCHAR text[39];
        ASSERT_EQ(StringFromGUID2(value, text, 39), 39);
        ASSERT_EQ(CLSIDFromString(text, &parsed), S_OK);
        ASSERT_EQ(parsed, value);
    }
}

} // namespace
