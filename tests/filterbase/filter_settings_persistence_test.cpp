// The filter template's settings persistence: the record bytes in a persistent stream, reading
// records back (short, malformed, odd-length and oversized ones), a failed save, and the
// registry at creation and destruction.
#include "filterbase/scoped_bstr.h"
#include "support/temp_registry.h"
#include "test_decoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace korvan::testing;

constexpr char kInstanceKey[] = "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}\\Instance\\"
                                "{5A1B7E0C-3D2F-4B6A-9C8E-7F6D5E4C3B01}";

// A stream's bytes from UTF-16 text (little-endian, as the records are).
std::vector<BYTE> Utf16Bytes(const std::u16string& text) {
    // The low byte goes first: U+4E2D becomes 2D 4E. Nothing marks the end, so a terminating zero
    // must be part of the text passed in.
    std::vector<BYTE> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return bytes;
}

class PersistenceTest : public ::testing::Test {
protected:
    // Returns a filter holding one reference, which the caller must release. With registry set to
    // true the constructor already reads the stored settings and the last release writes them, so
    // registry values have to be in place before this call.
    CTestDecoderFilter* MakeFilter(std::vector<std::u16string> names, bool registry = false) {
        CTestDecoderFilter::Options options;
        options.settingsNames = std::move(names);
        options.keepsSettings = true;
        options.persistInRegistry = registry;
        auto* filter = new CTestDecoderFilter(options);
        filter->AddRef();
        return filter;
    }
    // The caller owns the returned stream and releases it. Reading starts at the first of the
    // given bytes.
    KorvanMemoryStream* Stream(const std::vector<BYTE>& bytes = {}) {
        KorvanMemoryStream* stream = KorvanMemoryStream::Create();
        stream->SetContents(bytes.data(), bytes.size());
        return stream;
    }
    // The 24-byte version field the persistent stream starts with, then the records.
    static std::vector<BYTE> WithVersion(const std::vector<BYTE>& records) {
        // Eleven digits and a blank are 12 characters, which makes the 24 bytes.
        std::vector<BYTE> bytes = Utf16Bytes(u"00000000000 ");
        bytes.insert(bytes.end(), records.begin(), records.end());
        return bytes;
    }
    // Creates the instance key that SetValue expects to exist. The tests that call this set up a
    // TempRegistry first.
    void RegisterFilterKey() {
        HKEY key = nullptr;
        ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, kInstanceKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        RegCloseKey(key);
    }
    void SetValue(const char* name, const char* text) {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, kInstanceKey, 0, KEY_ALL_ACCESS, &key),
                  ERROR_SUCCESS);
        // The size of a REG_SZ value includes its terminating zero, hence the added one.
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                       static_cast<DWORD>(std::strlen(text) + 1));
        RegCloseKey(key);
    }
    std::string Value(const char* name) {
        HKEY key = nullptr;
        if (RegOpenKeyExA(HKEY_CLASSES_ROOT, kInstanceKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return "(no key)";
        // The buffer is zeroed and its last byte is kept out of the size, so the text is
        // terminated even when the stored value has no zero of its own.
        char data[256] = {};
        DWORD size = sizeof(data) - 1;
        const LSTATUS status =
            RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size);
        RegCloseKey(key);
        // A missing value gives "(none)" and a missing key "(no key)", so a test can tell whether
        // the key itself was created.
        return status == ERROR_SUCCESS ? std::string(data) : "(none)";
    }
};

TEST_F(PersistenceTest, ARecordIsSixDigitsOfByteCountThenTheTextAndAZero) {
    CTestDecoderFilter* filter = MakeFilter({u"name"});
    KorvanMemoryStream* stream = Stream();
    CScopedBstr abc(SysAllocString(u"abc"));
    ASSERT_EQ(filter->WriteSettingsRecord(stream, abc.Get()), S_OK);
    // The count covers the text and its zero in bytes: (3 + 1) * 2 = 8. The explicit length 10
    // keeps the final zero in the expected string: 6 digits, 3 letters and the zero, which is 20
    // bytes.
    EXPECT_EQ(stream->Contents(), Utf16Bytes(std::u16string(u"000008abc\0", 10)));
    EXPECT_EQ(stream->Contents().size(), 20u);
    stream->Release();
    filter->Release();
}

TEST_F(PersistenceTest, SaveWritesOneRecordPerNonEmptyTextAfterTheVersion) {
    CTestDecoderFilter* filter = MakeFilter({u"first", u"second"});
    filter->m_texts[u"first"] = u""; // nothing to store: no record
    filter->m_texts[u"second"] = u"<b/>";
    ULARGE_INTEGER size{};
    ASSERT_EQ(filter->GetSizeMax(&size), S_OK);
    // The maximum is 2 MB plus the 24-byte version field, and having two names does not double it.
    EXPECT_EQ(size.QuadPart, 0x200000u + 24);
    KorvanMemoryStream* stream = Stream();
    ASSERT_EQ(filter->Save(stream, TRUE), S_OK);
    // "<b/>" with its zero is 5 characters, so the count reads 10, and the record is 6 + 5 = 11
    // characters long.
    EXPECT_EQ(stream->Contents(), WithVersion(Utf16Bytes(std::u16string(u"000010<b/>\0", 11))));

    // Records carry no names: the one record is applied to the first name.
    CTestDecoderFilter* reader = MakeFilter({u"first", u"second"});
    // Saving leaves the position at the end of the data, and Load reads from wherever the stream
    // stands.
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    // The stream ends where the second record would begin: nothing is stored for that name.
    EXPECT_EQ(reader->Load(stream), S_OK);
    EXPECT_EQ(reader->m_applied, std::vector<std::u16string>({u"<b/>"}));
    EXPECT_EQ(reader->m_defaultsApplied, 0);
    stream->Release();
    reader->Release();
    filter->Release();
}

TEST_F(PersistenceTest, RecordsReadBackInOrder) {
    CTestDecoderFilter* filter = MakeFilter({u"a", u"b"});
    filter->m_texts[u"a"] = u"alpha";
    // The count is in bytes of UTF-16, not of an encoded form: these 5 characters and the zero
    // give 12, whatever the characters are.
    filter->m_texts[u"b"] = u"\u00e9t\u00e9 \u4e2d";
    KorvanMemoryStream* stream = Stream();
    ASSERT_EQ(filter->Save(stream, TRUE), S_OK);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    CTestDecoderFilter* reader = MakeFilter({u"a", u"b"});
    EXPECT_EQ(reader->Load(stream), S_OK);
    EXPECT_EQ(reader->m_applied, std::vector<std::u16string>({u"alpha", u"\u00e9t\u00e9 \u4e2d"}));
    EXPECT_EQ(reader->m_defaultsApplied, 0);
    stream->Release();
    reader->Release();
    filter->Release();
}

TEST_F(PersistenceTest, MalformedRecordsAreRefusedOrCut) {
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        HRESULT expected;
        std::vector<std::u16string> applied;
        // Separates two kinds of failure. A malformed count or header returns an error and applies
        // nothing, not even the defaults, while a text that is cut short gives S_FALSE and applies
        // the defaults once.
        int defaults;
    } cases[] = {
        {"negative count", Utf16Bytes(u"-00001"), E_INVALIDARG, {}, 0},
        // A stream that ends where the record would begin stores nothing: the defaults.
        {"no record", {}, S_OK, {}, 1},
        {"header cut short", Utf16Bytes(u"0000"), E_FAIL, {}, 0},
        {"one byte of a header", {0x30}, E_FAIL, {}, 0},
        {"eleven bytes of a header",
         [] {
             // A whole header is 12 bytes. With one removed, the read is partial, which is an
             // error, unlike a stream with no bytes left at all.
             std::vector<BYTE> b = Utf16Bytes(u"000008");
             b.pop_back();
             return b;
         }(),
         E_FAIL,
         {},
         0},
        {"text cut short", Utf16Bytes(u"000010ab"), S_FALSE, {}, 1},
        // An odd count reads that many bytes only; the half character is no character.
        {"odd count",
         [] {
             // "xyz" supplies 6 bytes and the extra one makes the stated 7. Three whole characters
             // come out of them, and the last byte is dropped.
             std::vector<BYTE> b = Utf16Bytes(u"000007xyz");
             b.push_back(0x41);
             return b;
         }(),
         S_OK,
         {u"xyz"},
         0},
        // A text without its zero ends where its bytes end.
        {"no terminator", Utf16Bytes(u"000004pqrs"), S_OK, {u"pq"}, 0},
        {"empty record", Utf16Bytes(u"000000"), S_OK, {u""}, 0},
        {"text with a zero inside",
         Utf16Bytes(std::u16string(u"000008a\0bc", 10)),
         S_OK,
         {u"a"},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestDecoderFilter* reader = MakeFilter({u"only"});
        KorvanMemoryStream* stream = Stream(c.bytes);
        // ReadFromStream starts directly at the records, so these streams carry no version field;
        // Load is the call that expects one.
        EXPECT_EQ(reader->ReadFromStream(stream), c.expected);
        EXPECT_EQ(reader->m_applied, c.applied);
        EXPECT_EQ(reader->m_defaultsApplied, c.defaults);
        stream->Release();
        reader->Release();
    }
}

TEST_F(PersistenceTest, AStreamThatFailsGivesTheDefaults) {
    CTestDecoderFilter* reader = MakeFilter({u"only"});
    KorvanMemoryStream* stream = Stream(Utf16Bytes(u"000004ab"));
    // The very first read fails. The stream's own error code does not reach the caller: the result
    // is S_FALSE with the defaults applied, where a header cut short would have given E_FAIL.
    stream->FailReadAt(1, STG_E_READFAULT);
    EXPECT_EQ(reader->ReadFromStream(stream), S_FALSE);
    EXPECT_EQ(reader->m_defaultsApplied, 1);
    BSTR text = SysAllocString(u"freed");
    EXPECT_EQ(reader->ReadSettingsRecord(nullptr, &text), E_POINTER);
    EXPECT_EQ(reader->ReadFromStream(nullptr), E_POINTER);
    SysFreeString(text);
    stream->Release();
    reader->Release();
}

TEST_F(PersistenceTest, TextsTooLongForTheRecordAreRefused) {
    CTestDecoderFilter* filter = MakeFilter({u"name"});
    KorvanMemoryStream* stream = Stream();
    // The stated count is n = (chars + 1) * 2. For 1,048,570 characters n is 2,097,142, and with
    // the 12 header bytes that makes 2,097,154, two more than 2 MB. Its separate error code shows
    // that the size limit is tested ahead of the digit limit.
    struct Case {
        UINT chars;
        HRESULT expected;
    } cases[] = {
        {499999, S_OK},           // n = 1,000,000: still six digits? no: refused below
        {499998, S_OK},           // n = 999,998
        {500000, E_INVALIDARG},   // n = 1,000,002 needs seven digits
        {1048570, E_OUTOFMEMORY}, // n + 12 passes the 2 MB limit
    };
    // Replaces the S_OK in the table: (499,999 + 1) * 2 = 1,000,000 already needs a seventh digit,
    // so the longest text that fits has 499,998 characters.
    cases[0].expected = E_INVALIDARG;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chars);
        // Allocating from a null source leaves the characters unset, so they are filled before
        // use; a stray zero among them could otherwise end the text early.
        CScopedBstr text(SysAllocStringLen(nullptr, c.chars));
        std::fill(text.Get(), text.Get() + c.chars, u'x');
        EXPECT_EQ(filter->WriteSettingsRecord(stream, text.Get()), c.expected);
    }
    CScopedBstr empty(SysAllocString(u""));
    // The writer refuses an empty text, although the reader accepts a "000000" record. Save never
    // runs into this, because it skips names whose text is empty.
    EXPECT_EQ(filter->WriteSettingsRecord(stream, empty.Get()), E_INVALIDARG);
    // The text is empty here too, so E_POINTER shows that the stream pointer is tested before the
    // text.
    EXPECT_EQ(filter->WriteSettingsRecord(nullptr, empty.Get()), E_POINTER);

    // A text that reads back: the largest six digits can state.
    stream->SetContents(nullptr, 0);
    // (499,998 + 1) * 2 = 999,998, the highest even count that six digits hold. The stream was
    // emptied first, since the loop above had already written one such record to it.
    CScopedBstr largest(SysAllocStringLen(nullptr, 499998));
    std::fill(largest.Get(), largest.Get() + 499998, u'y');
    ASSERT_EQ(filter->WriteSettingsRecord(stream, largest.Get()), S_OK);
    stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
    CScopedBstr back;
    ASSERT_EQ(filter->ReadSettingsRecord(stream, back.Out()), S_OK);
    EXPECT_EQ(back.Length(), 499998u);
    stream->Release();
    filter->Release();
}

TEST_F(PersistenceTest, ASaveThatCannotWriteReportsIt) {
    CTestDecoderFilter* filter = MakeFilter({u"a", u"b"});
    filter->m_texts[u"a"] = u"one";
    filter->m_texts[u"b"] = u"two";
    KorvanMemoryStream* failing = Stream();
    failing->FailWriteAt(2, STG_E_MEDIUMFULL); // the version field goes, the first record not
    EXPECT_EQ(filter->Save(failing, TRUE), STG_E_MEDIUMFULL);
    // Only the version field is there: the failed record left no bytes, and the text of "b" was
    // not written after it.
    EXPECT_EQ(failing->Contents().size(), 24u);
    KorvanMemoryStream* shortWrites = Stream();
    // The record for "one" takes 12 + 8 = 20 bytes, so a stream that takes 10 at a time accepts
    // just part of it. The writer reports that as E_FAIL and does not send the rest in a second
    // call.
    shortWrites->SetMaxTransfer(10);
    EXPECT_EQ(filter->WriteToStream(shortWrites), E_FAIL);
    failing->Release();
    shortWrites->Release();
    filter->Release();
}

TEST_F(PersistenceTest, AFilterWithoutSettingsWritesNoRecord) {
    CTestDecoderFilter::Options options;
    options.settingsNames = {u"Veltoh264DecoderFilter"};
    auto* filter = new CTestDecoderFilter(options); // E_NOTIMPL in both directions
    filter->AddRef();
    KorvanMemoryStream* stream = Stream();
    ASSERT_EQ(filter->Save(stream, TRUE), S_OK);
    // A filter that answers E_NOTIMPL for its text still saves successfully. The stream then holds
    // the 24-byte version field alone, even though a settings name is listed.
    EXPECT_EQ(stream->Contents().size(), 24u);
    stream->Release();
    filter->Release();
}

TEST_F(PersistenceTest, TheRegistryGivesTheSettingsAtCreationAndTakesThemAtDestruction) {
    // Declared before the filter is made, and still alive when the filter is released, because
    // both creation and destruction use the registry.
    TempRegistry registry;
    RegisterFilterKey();
    SetValue("first", "<one/>");
    SetValue("second", "<two/>");
    CTestDecoderFilter* filter = MakeFilter({u"first", u"second"}, true);
    EXPECT_EQ(filter->m_applied, std::vector<std::u16string>({u"<one/>", u"<two/>"}));
    EXPECT_EQ(filter->m_defaultsApplied, 0);
    filter->m_texts[u"first"] = u"<new caf\u00e9/>";
    filter->m_texts[u"second"] = u""; // kept as it was
    // The last release destroys the filter, and that is what writes the settings. The values can
    // be checked only after it.
    EXPECT_EQ(filter->Release(), 0u);
    // Registry texts are stored as single-byte characters, so U+00E9 comes back as the one byte
    // E9.
    EXPECT_EQ(Value("first"), "<new caf\xe9/>");
    // An empty text is skipped, not stored as an empty value, so the earlier setting survives.
    EXPECT_EQ(Value("second"), "<two/>");
}

TEST_F(PersistenceTest, MissingOrRefusedStoredSettingsGiveTheDefaults) {
    TempRegistry registry;
    RegisterFilterKey();
    SetValue("first", "<one/>");
    CTestDecoderFilter* missing = MakeFilter({u"first", u"second"}, true);
    // The first text had been applied before the second was found missing. It is not withdrawn;
    // the defaults are then applied once after it.
    EXPECT_EQ(missing->m_applied, std::vector<std::u16string>({u"<one/>"}));
    EXPECT_EQ(missing->m_defaultsApplied, 1);
    missing->Release();

    // Set after the previous filter is gone, because a filter's destruction can itself write to
    // this key.
    SetValue("first", "refused");
    SetValue("second", "<two/>");
    CTestDecoderFilter* refused = MakeFilter({u"first", u"second"}, true);
    EXPECT_TRUE(refused->m_applied.empty()); // the loop stops at the refused text
    EXPECT_EQ(refused->m_defaultsApplied, 1);
    refused->Release();

    // Without names there is nothing to look up, and that counts as no stored settings: the
    // defaults are applied.
    CTestDecoderFilter* nameless = MakeFilter({}, true);
    EXPECT_EQ(nameless->m_defaultsApplied, 1);
    EXPECT_EQ(nameless->LoadSettings(nullptr), E_POINTER);
    EXPECT_EQ(nameless->SaveSettings(nullptr), E_POINTER);
    nameless->Release();
}

TEST_F(PersistenceTest, AFilterThatWasNeverRegisteredStoresNothing) {
    TempRegistry registry;
    CTestDecoderFilter* filter = MakeFilter({u"first"}, true);
    EXPECT_EQ(filter->m_defaultsApplied, 1);
    filter->m_texts[u"first"] = u"<x/>";
    filter->Release();
    // Saving opens the key but does not create it, so a filter that was never registered leaves no
    // trace in the registry.
    EXPECT_EQ(Value("first"), "(no key)");
}

} // namespace
