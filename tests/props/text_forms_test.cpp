// Text forms of the scalar field types, through the routines the accessors call.
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "props_test_support.h"

namespace {

// One element's attributes: what the routines write and read.
class AttributeBag : public CPSDOMWriter, public CPSDOMReader {
public:
    HRESULT BeginElement(const std::string&, CPSDOM*) override { return S_OK; }
    // A repeated key replaces the earlier value, so the bag holds the last text written under it.
    // It reports success for any input, so a failing result seen by the helpers below comes from
    // the routine under test.
    HRESULT SetAttribute(const std::string& key, const std::string& value) override {
        attributes[key] = value;
        return S_OK;
    }
    HRESULT EndElement() override { return S_OK; }
    HRESULT EnterElement(const std::string&, CPSDOM*) override { return S_OK; }
    // An absent key reads as an empty string, so a reader cannot tell a missing attribute from an
    // empty one. The cases with "" below therefore cover absent attributes too.
    std::string GetAttribute(const std::string& key) override {
        auto found = attributes.find(key);
        return found == attributes.end() ? std::string() : found->second;
    }
    HRESULT LeaveElement() override { return S_OK; }

    // Public so that the helpers can plant a text before a read and look at the result of a write
    // directly.
    std::map<std::string, std::string> attributes;
};

// Runs one write routine against a fresh bag and returns the text it stored under "k". Callers
// name T explicitly, which fixes the pointer type the generic lambda passes on: the same lambda
// serves LONG and DWORD.
template <class T, class Write> std::string Written(const T& value, Write write) {
    AttributeBag bag;
    EXPECT_EQ(S_OK, write(&value, "k", &bag));
    // Indexing creates a missing entry, so a routine that stored nothing also yields an empty
    // string here.
    return bag.attributes["k"];
}

// Plants a text, reads it into a value that already holds start, and returns the result. Callers
// pass a start that differs from the expected value, so a reader that leaves its target untouched
// is caught.
template <class T, class Read> T ReadBack(const std::string& text, Read read, T start = T{}) {
    AttributeBag bag;
    bag.attributes["k"] = text;
    T value = start;
    // EXPECT rather than ASSERT, because a fatal assertion returns from the function without a
    // value and cannot compile in one that returns T.
    EXPECT_EQ(S_OK, read(&value, "k", &bag));
    return value;
}

TEST(PropsTextForms, SignedNumbers) {
    // The lowest LONG is written as a subtraction because the minus sign is applied after the
    // literal, and 2147483648 alone does not fit a 32-bit signed number.
    const std::pair<LONG, const char*> written[] = {{0, "0"},
                                                    {7, "7"},
                                                    {-1, "-1"},
                                                    {2147483647, "2147483647"},
                                                    {-2147483647 - 1, "-2147483648"}};
    // One side is a std::string, so the comparison is by content; two char pointers would compare
    // addresses.
    for (const auto& [value, text] : written)
        EXPECT_EQ(text, Written<LONG>(value, [](auto... a) { return PSWriteLong(a...); }));

    // The reader skips leading white space, takes one sign and stops at the first character that
    // is not a digit. The sign must touch its digits, so "- 5" gives 0, and "0x10" stops after its
    // first 0. Numbers out of range stop at the nearest limit instead of wrapping: "4294967295"
    // gives 2147483647, not -1.
    const std::pair<const char*, LONG> read[] = {
        {"42", 42},
        {" 42abc", 42},
        {"\t-17", -17},
        {"+5", 5},
        {"abc", 0},
        {"", 0},
        {"- 5", 0},
        {"4294967295", 2147483647},
        {"-4294967296", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        {"0x10", 0},
        {"00012", 12},
    };
    // 99 is not among the expected values, so a result of 0 shows that the reader stored it even
    // when the text has no digits.
    for (const auto& [text, value] : read)
        EXPECT_EQ(value, ReadBack<LONG>(
                             text, [](auto... a) { return PSReadLong(a...); }, 99))
            << '"' << text << '"';
}

TEST(PropsTextForms, UnsignedNumbersTravelAsTheirSignedBits) {
    auto write = [](auto... a) { return PSWriteLong(a...); };
    auto read = [](auto... a) { return PSReadLong(a...); };
    // 4294967295 has the same 32 bits as -1, and 2147483648 the same as the lowest LONG. Values up
    // to 2147483647 look alike in both forms.
    EXPECT_EQ("-1", Written<DWORD>(4294967295u, write));
    EXPECT_EQ("-2147483648", Written<DWORD>(2147483648u, write));
    EXPECT_EQ("123", Written<DWORD>(123u, write));
    EXPECT_EQ(4294967295u, ReadBack<DWORD>("-1", read));
    // Reading goes through the signed rule, so an unsigned spelling above 2147483647 is cut to
    // that limit. A large DWORD comes back whole from its signed spelling, as "-1" does above.
    EXPECT_EQ(2147483647u, ReadBack<DWORD>("4294967295", read));
    EXPECT_EQ(0u, ReadBack<DWORD>("", read, 5u));
}

TEST(PropsTextForms, DoublesWithFourteenSignificantDigits) {
    // The value is rounded to 14 significant digits first, and the rounded value picks the form.
    // From 0.1 up to 14 integer digits it is plain, otherwise it has an exponent of at least three
    // digits. So 99999999999999.9 becomes "1.e+014", and 0.0999999999999999 rounds up to "0.1" and
    // stays plain. A point stays after a whole number unless its digits already fill all 14
    // places, as in 1e13. Infinity is spelled as an exponent too large for a double.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1."},
        {20.0, "20."},
        {0.0, "0."},
        {0.5, "0.5"},
        {0.1, "0.1"},
        {1.3, "1.3"},
        {-2.25, "-2.25"},
        {1.0 / 3.0, "0.33333333333333"},
        {2.0 / 3.0, "0.66666666666667"},
        {0.05, "5.e-002"},
        {-0.05, "-5.e-002"},
        {1e13, "10000000000000"},
        {12345678901234.0, "12345678901234"},
        {1e14, "1.e+014"},
        {99999999999999.9, "1.e+014"},
        {0.0999999999999999, "0.1"},
        {123456.789, "123456.789"},
        {1.5e-5, "1.5e-005"},
        {6.02214076e23, "6.02214076e+023"},
        {5e-324, "4.9406564584125e-324"},
        {std::numeric_limits<double>::infinity(), "1.e+999"},
        {-std::numeric_limits<double>::infinity(), "-1.e+999"},
        {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(text, Written<double>(value, [](auto... a) { return PSWriteDouble(a...); }))
            << value;
}

TEST(PropsTextForms, DoublesReadByTheDecimalRule) {
    // An exponent mark without digits is dropped, so "7e+" reads as 7. The point is the one
    // decimal separator, so "1,5" stops at the comma. Since "nan" has no digits it reads as 0: a
    // NaN is written but does not come back.
    const std::pair<const char*, double> cases[] = {
        {"1.", 1.0},
        {"5.e-002", 0.05},
        {"1.e+014", 1e14},
        {"0.33333333333333", 0.33333333333333},
        {"  -2.5xyz", -2.5},
        {"+.5", 0.5},
        {"7e", 7.0},
        {"7e+", 7.0},
        {"3E2", 300.0},
        {".", 0.0},
        {"", 0.0},
        {"abc", 0.0},
        // None of the C library's extra forms.
        {"nan", 0.0},
        {"inf", 0.0},
        {"0x1p3", 0.0},
        {"1,5", 1.0},
        {"1e-999", 0.0},
    };
    // The start of 9.0 is not an expected result, so texts without a number must actively store 0.
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, ReadBack<double>(
                             text, [](auto... a) { return PSReadDouble(a...); }, 9.0))
            << '"' << text << '"';
    auto read = [](auto... a) { return PSReadDouble(a...); };
    // This is the text written for infinity. Overflow on reading gives infinity again, so the
    // value makes the round trip.
    EXPECT_EQ(std::numeric_limits<double>::infinity(), ReadBack<double>("1.e+999", read));
    EXPECT_EQ(-std::numeric_limits<double>::infinity(), ReadBack<double>("-1e400", read));
    // Too small a number becomes zero but keeps its minus sign. Negative and positive zero compare
    // equal, so the sign bit has to be tested on its own.
    EXPECT_TRUE(std::signbit(ReadBack<double>("-1e-999", read)));
}

TEST(PropsTextForms, DoubleTextsReadBackToTheirValue) {
    // Every written text is the value to 14 significant digits.
    for (double value : {1.0, 0.05, 1e14, 1.0 / 3.0, -7.125e-7, 4.9e300, 123.456}) {
        const std::string text = PSFormatDouble(value);
        const double back = PSParseDouble(text);
        // The tolerance is relative. Rounding to 14 digits changes a value by at most 5e-14 of its
        // size, below the 1e-13 allowed; 1/3 read back from "0.33333333333333" is off by about
        // 1e-14 of its size.
        EXPECT_NEAR(value, back, std::fabs(value) * 1e-13) << text;
        // Formatting the rounded value again must give the same text. The save, load and save
        // tests rely on this when they compare whole documents.
        EXPECT_EQ(text, PSFormatDouble(back));
    }
}

TEST(PropsTextForms, Booleans) {
    auto write = [](auto... a) { return PSWriteBool(a...); };
    EXPECT_EQ("true", Written<bool>(true, write));
    EXPECT_EQ("false", Written<bool>(false, write));
    // The words match only as a whole and in one case throughout, so "True" and " true" are false.
    // For digits the first character decides: "10" and "1abc" are true, while "01" is false.
    const std::pair<const char*, bool> read[] = {
        {"true", true},  {"TRUE", true},   {"1", true},      {"10", true},     {"1abc", true},
        {"True", false}, {"yes", false},   {"2", false},     {"0", false},     {"01", false},
        {"", false},     {"false", false}, {" true", false}, {"true ", false},
    };
    // Starting from the opposite value proves that the reader assigns in both directions.
    for (const auto& [text, value] : read)
        EXPECT_EQ(value, ReadBack<bool>(
                             text, [](auto... a) { return PSReadBool(a...); }, !value))
            << '"' << text << '"';
}

TEST(PropsTextForms, Guids) {
    constexpr GUID kGuid = {
        0x872BA198, 0x578D, 0x472D, {0xB9, 0x1A, 0xA2, 0xCD, 0x7F, 0x01, 0x68, 0xC0}};
    auto write = [](auto... a) { return PSWriteGuid(a...); };
    auto read = [](auto... a) { return PSReadGuid(a...); };
    EXPECT_EQ("{872BA198-578D-472D-B91A-A2CD7F0168C0}", Written<GUID>(kGuid, write));
    EXPECT_EQ("{00000000-0000-0000-0000-000000000000}", Written<GUID>(GUID{}, write));
    EXPECT_EQ(kGuid, ReadBack<GUID>("{872BA198-578D-472D-B91A-A2CD7F0168C0}", read));
    // Lower case digits are accepted on reading although writing uses upper case.
    EXPECT_EQ(kGuid, ReadBack<GUID>("{872ba198-578d-472d-b91a-a2cd7f0168c0}", read));
    // Malformed texts still return S_OK, which ReadBack checks, and give the zero GUID. Starting
    // from kGuid shows that the old value is cleared. Braces are required at both ends, and the
    // last case fails on its G.
    for (const char* bad :
         {"", "{00000000-0000-0000-0000-000000000000}", "{872BA198}",
          "872BA198-578D-472D-B91A-A2CD7F0168C0", "{872BA198-578D-472D-B91A-A2CD7F0168C0",
          "{872BA198-578D-472D-B91A-A2CD7F0168CG}"})
        EXPECT_EQ(GUID{}, ReadBack<GUID>(bad, read, kGuid)) << bad;
}

TEST(PropsTextForms, WideTextIsUtf8) {
    auto write = [](auto... a) { return PSWriteWString(a...); };
    auto read = [](auto... a) { return PSReadWString(a...); };
    const std::u16string text = u"Gr\u00fc\u00dfe \u65e5\u672c \U0001F600";
    // The literal is split before "e" because a hexadecimal escape takes as many hex digits as
    // follow, so "\x9fe" would be one escape. The final character is a surrogate pair in UTF-16
    // and four bytes in UTF-8.
    const std::string utf8 = "Gr\xc3\xbc\xc3\x9f"
                             "e \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x98\x80";
    EXPECT_EQ(utf8, Written<std::u16string>(text, write));
    EXPECT_EQ(text, ReadBack<std::u16string>(utf8, read));
    EXPECT_EQ("", Written<std::u16string>(u"", write));
    EXPECT_EQ(u"", ReadBack<std::u16string>("", read, u"old"));
    // Written up to an embedded NUL; invalid bytes read leniently.
    EXPECT_EQ("ab", Written<std::u16string>(std::u16string(u"ab\0cd", 5), write));
    // The byte 0xFF cannot occur in UTF-8, so it becomes one U+FFFD and reading goes on with the
    // "b" behind it. The literal is split for the same reason as above.
    EXPECT_EQ(u"a\uFFFDb", ReadBack<std::u16string>("a\xff"
                                                    "b",
                                                    read));
}

TEST(PropsTextForms, NarrowTextAsItStands) {
    auto write = [](auto... a) { return PSWriteString(a...); };
    auto read = [](auto... a) { return PSReadString(a...); };
    // Quotes, markup characters and the line feed pass unchanged, because escaping belongs to the
    // XML layer and not to these routines.
    const std::string text = "a \"quoted\" <b> & line\nfeed";
    EXPECT_EQ(text, Written<std::string>(text, write));
    EXPECT_EQ(text, ReadBack<std::string>(text, read));
    EXPECT_EQ("", ReadBack<std::string>("", read, "old"));
}

TEST(PropsTextForms, StringLists) {
    auto write = [](auto... a) { return PSWriteStringList(a...); };
    CPSVectorOfStrings list;
    // The marker ends each item instead of standing between items. An empty item therefore leaves
    // a bare marker, and a list of one empty item (";A_Z") stays distinct from an empty list ("").
    list.items = {"a", "", "b"};
    EXPECT_EQ("a;A_Z;A_Zb;A_Z", Written<CPSVectorOfStrings>(list, write));
    EXPECT_EQ("", Written<CPSVectorOfStrings>(CPSVectorOfStrings{}, write));

    // Text after the last complete marker is dropped, so "a;A_Zb" yields just "a" and a cut-off
    // ";A_" adds nothing.
    const std::pair<const char*, std::vector<std::string>> read[] = {
        {"a;A_Z;A_Zb;A_Z", {"a", "", "b"}},
        {"a;A_Zb", {"a"}},
        {";A_Z", {""}},
        {"abc", {}},
        {"", {}},
        {"x;A_Z;A_", {"x"}},
    };
    for (const auto& [text, items] : read) {
        CPSVectorOfStrings parsed;
        // The old item must be gone afterwards even when the text holds no items.
        parsed.items = {"stale"};
        AttributeBag bag;
        bag.attributes["k"] = text;
        EXPECT_EQ(S_OK, PSReadStringList(&parsed, "k", &bag));
        EXPECT_EQ(items, parsed.items) << '"' << text << '"';
    }
    CPSVectorOfStrings parsed;
    // Split reports S_FALSE when it finds no item, while the reader above returns S_OK for the
    // same text.
    EXPECT_EQ(S_FALSE, parsed.Split("abc"));
    EXPECT_EQ(S_FALSE, parsed.Split(""));
    EXPECT_EQ(S_OK, parsed.Split("x;A_Z"));
}

TEST(PropsTextForms, StringListItemAccess) {
    CPSVectorOfStrings list;
    list.items = {"a", "b", "c"};
    EXPECT_EQ("b", list.GetItem(1));
    // Index 3 is one past the end. Reading there gives an empty string, and setting or removing
    // out of range changes nothing.
    EXPECT_EQ("", list.GetItem(3));
    list.SetItem(1, "B");
    list.SetItem(9, "ignored");
    list.RemoveItem(0);
    list.RemoveItem(7);
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ((std::vector<std::string>{"B", "c"}), list.items);
}

TEST(PropsTextForms, EveryFieldTypeSurvivesADocument) {
    // Loading finds the class by the name of the root element, so registration has to come first.
    RegisterTestClasses();
    PSTestScalars original;
    original.lNumber = -123456;
    // Above the signed limit, so it travels as -294967296 and must come back as 4000000000.
    original.dwNumber = 4000000000u;
    // This value loses digits when written, which is why the check after loading expects
    // 0.66666666666667 and not the original.
    original.dValue = 2.0 / 3.0;
    original.bFlag = true;
    original.guidValue = {0x12345678, 0x9ABC, 0xDEF0, {1, 2, 3, 4, 5, 6, 7, 8}};
    original.sText = "<&\"'>";
    original.wsText = u"\u00e9t\u00e9";
    // Zero bytes and bytes above 127 would be lost or changed if the block were handled as a C
    // string.
    const BYTE bytes[] = {0, 1, 2, 254, 255};
    original.bbBytes.Assign(bytes, sizeof bytes);
    original.vsNames.items = {"one", "two"};

    const std::string text = SaveText(original);
    std::unique_ptr<PSTestScalars> loaded = LoadAs<PSTestScalars>(text);
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(original.lNumber, loaded->lNumber);
    EXPECT_EQ(original.dwNumber, loaded->dwNumber);
    EXPECT_DOUBLE_EQ(0.66666666666667, loaded->dValue);
    EXPECT_TRUE(loaded->bFlag);
    EXPECT_EQ(original.guidValue, loaded->guidValue);
    EXPECT_EQ(original.sText, loaded->sText);
    EXPECT_EQ(original.wsText, loaded->wsText);
    // Fatal, because the memcmp below reads this many bytes from the loaded block.
    ASSERT_EQ(sizeof bytes, loaded->bbBytes.count);
    EXPECT_EQ(0, std::memcmp(bytes, loaded->bbBytes.data, sizeof bytes));
    EXPECT_EQ(original.vsNames.items, loaded->vsNames.items);
    EXPECT_EQ(text, SaveText(*loaded));
}

TEST(PropsTextForms, AbsentAttributesGiveEmptyValues) {
    RegisterTestClasses();
    std::unique_ptr<PSTestScalars> loaded = LoadAs<PSTestScalars>("<PSTestScalars />");
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(0, loaded->lNumber);
    EXPECT_EQ(0.0, loaded->dValue);
    EXPECT_FALSE(loaded->bFlag);
    EXPECT_EQ(GUID{}, loaded->guidValue);
    EXPECT_TRUE(loaded->sText.empty());
    // An empty block is a null pointer with count 0, not a pointer to an empty buffer.
    EXPECT_EQ(nullptr, loaded->bbBytes.data);
    EXPECT_EQ(0u, loaded->bbBytes.count);
    EXPECT_TRUE(loaded->vsNames.items.empty());
}

} // namespace
