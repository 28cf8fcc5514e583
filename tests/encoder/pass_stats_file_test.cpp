// The two-pass statistics file: header, records, access rights and reading back.
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "encoder/pass_stats_file.h"
#include "encoder/x264_exports.h"
#include "encoder_test_support.h"
#include "platform/win32/wide_text.h"

namespace {

using korvan::test::FileExists;
using korvan::test::ReadFileBytes;
using korvan::test::ScopedTempDir;
using Bytes = std::vector<uint8_t>;

// The 16 bytes a statistics file begins with. Open in mode 1 writes exactly these, and Open for
// reading compares them before it accepts a file. They are spelled out as literals, so a change to
// the format in the class fails here.
const Bytes kHeader = {0x72, 0x00, 0x8C, 0xF6, 0x94, 0x94, 0xA8, 0x43,
                       0xB5, 0xE9, 0x99, 0x04, 0xA3, 0x26, 0x2C, 0xFA};

class PassStatsFile : public ::testing::Test {
protected:
    std::string Path(const char* name = "pass.stats") const { return dir.Path() + "/" + name; }
    // Widens byte by byte, which gives the right name only while the path is plain ASCII.
    std::u16string WidePath(const char* name = "pass.stats") const {
        const std::string path = Path(name);
        return std::u16string(path.begin(), path.end());
    }
    // Writes a file of the header and the given raw records (flags, stored length, bytes).
    void WriteRaw(const std::vector<std::pair<uint32_t, std::string>>& records,
                  const Bytes& header = kHeader, const char* name = "pass.stats") {
        Bytes bytes = header;
        for (const auto& [flags, text] : records) {
            // Flags and length go out low byte first on any host: a length of 12 becomes 0C 00 00
            // 00. The length is that of the stored text, so for an encoded record it includes the
            // count field.
            for (uint32_t word : {flags, static_cast<uint32_t>(text.size())})
                for (int k = 0; k < 4; ++k)
                    bytes.push_back(static_cast<uint8_t>(word >> (8 * k)));
            bytes.insert(bytes.end(), text.begin(), text.end());
        }
        // Mode wb empties an existing file, so a loop can write case after case under one name.
        FILE* file = std::fopen(Path(name).c_str(), "wb");
        ASSERT_TRUE(file);
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    std::string Encoded(const std::string& text) {
        std::string out;
        EXPECT_EQ(EncodeText64(out, reinterpret_cast<const BYTE*>(text.data()),
                               static_cast<int>(text.size())),
                  S_OK);
        return out;
    }
    // ReadAll's text, or the failure.
    HRESULT ReadAll(std::string* text) {
        CAVCPassStatsFile file;
        HRESULT hr = file.Open(2, WidePath().c_str());
        if (FAILED(hr))
            return hr;
        char* block = nullptr;
        hr = file.ReadAll(&block);
        // The block decides here, not hr. Without a block the string stays as the caller passed
        // it, which is why the failing cases expect an empty text. The copy stops at the first
        // zero byte: for "abc" that is block[3], and the check then looks at block[4]. The caller
        // owns the block and has to free it.
        if (block) {
            *text = block;
            EXPECT_EQ(block[text->size() + 1], '\0') << "two zero bytes end the text";
            x264_free(block);
        }
        return hr;
    }

    ScopedTempDir dir;
};

TEST_F(PassStatsFile, OpenModesAndArguments) {
    CAVCPassStatsFile file;
    // Mode 0 opens nothing and is still no error: S_FALSE passes SUCCEEDED, so a caller that needs
    // a file has to ask IsOpen.
    EXPECT_EQ(file.Open(0, WidePath().c_str()), S_FALSE);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(FileExists(Path()));
    EXPECT_EQ(file.Open(1, nullptr), E_POINTER);
    EXPECT_EQ(file.Open(2, nullptr), E_POINTER);
    EXPECT_EQ(file.Open(2, WidePath().c_str()), E_FAIL) << "no such file";

    ASSERT_EQ(file.Open(1, WidePath().c_str()), S_OK);
    EXPECT_EQ(file.Mode(), 1);
    EXPECT_EQ(file.Name(), WidePath());
    file.Close();
    // A file closed without any record holds the header and nothing after it.
    EXPECT_EQ(ReadFileBytes(Path()), kHeader);

    // A different header: not opened, the object closed, the name cleared.
    Bytes wrong = kHeader;
    // One flipped bit in the last byte is enough for a refusal, so the comparison has to reach the
    // end of the header.
    wrong[15] ^= 1;
    WriteRaw({}, wrong);
    EXPECT_EQ(file.Open(2, WidePath().c_str()), E_FAIL);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(file.Name().empty());
    WriteRaw({}, Bytes(kHeader.begin(), kHeader.begin() + 10));
    EXPECT_EQ(file.Open(2, WidePath().c_str()), E_FAIL) << "a header cut short";
}

TEST_F(PassStatsFile, AnyModeButWritingReads) {
    for (const LONG mode : {2, 3, -1, 400}) {
        SCOPED_TRACE(mode);
        // ReadAll deletes the file it reads, so each round has to write it anew.
        WriteRaw({{0xFF000001, Encoded("kept")}});
        CAVCPassStatsFile file;
        ASSERT_EQ(file.Open(mode, WidePath().c_str()), S_OK);
        // The object reports 2 for each of these values, not the number that was passed in.
        EXPECT_EQ(file.Mode(), 2);
        EXPECT_EQ(file.WriteRecord("x", 1), E_ACCESSDENIED);
        char* block = nullptr;
        ASSERT_EQ(file.ReadAll(&block), S_OK) << "a good file is read, not refused";
        EXPECT_STREQ(block, "kept");
        x264_free(block);
    }
}

TEST_F(PassStatsFile, RecordLayout) {
    CAVCPassStatsFile file;
    ASSERT_EQ(file.Open(1, WidePath().c_str()), S_OK);
    // The bytes of "abc" form the 24-bit value 0x616263. Taken six bits at a time from the low end
    // it gives the symbol indices 35, 9, 22 and 24, so three bytes become four symbols behind the
    // eight-character count.
    ASSERT_EQ(file.WriteRecord("abc", 3), S_OK);
    ASSERT_EQ(file.WriteRecord("", -5), S_OK) << "a negative count writes nothing";
    file.Close();
    const Bytes bytes = ReadFileBytes(Path());
    // 16 for the header, 8 + 12 for "abc" and 8 + 8 for the empty text make 52 bytes. The empty
    // record is not skipped: it stores its zero count.
    ASSERT_EQ(bytes.size(), 16u + 8 + 12 + 8 + 8);
    EXPECT_EQ(Bytes(bytes.begin() + 16, bytes.begin() + 24),
              (Bytes{0x01, 0x00, 0x00, 0xFF, 12, 0, 0, 0}));
    // The count field, then A[35] A[9] A[22] A[24].
    EXPECT_EQ(std::string(bytes.begin() + 24, bytes.begin() + 36), "00000003Z9MO");
    EXPECT_EQ(std::string(bytes.begin() + 44, bytes.end()), "00000000");
}

TEST_F(PassStatsFile, AccessRightsFollowTheMode) {
    CAVCPassStatsFile file;
    EXPECT_EQ(file.WriteRecord("x", 1), E_ACCESSDENIED) << "never opened";
    EXPECT_EQ(file.ReadRecord(nullptr), E_ACCESSDENIED);
    // The text pointer is checked before the access right: this object was never opened, yet the
    // result is E_POINTER.
    EXPECT_EQ(file.WriteRecord(nullptr, 1), E_POINTER);

    ASSERT_EQ(file.Open(1, WidePath().c_str()), S_OK);
    // In write mode the refusal comes first, so the null count pointer does not turn the result
    // into E_POINTER.
    EXPECT_EQ(file.ReadRecord(nullptr), E_ACCESSDENIED);
    ASSERT_EQ(file.WriteRecord("abc", 3), S_OK);
    file.Close();
    EXPECT_EQ(file.WriteRecord("abc", 3), E_ACCESSDENIED) << "closed";

    ASSERT_EQ(file.Open(2, WidePath().c_str()), S_OK);
    EXPECT_EQ(file.WriteRecord("abc", 3), E_ACCESSDENIED);
    file.Close();
    // Unlike ReadAll, opening for reading and closing again leaves the file in place.
    EXPECT_EQ(ReadFileBytes(Path()).size(), 16u + 8 + 12) << "nothing written in read mode";
}

TEST_F(PassStatsFile, ReadingBack) {
    const std::string longest(511, 'y');
    const std::string tooLong(512, 'z');
    // A record that cannot be read ends the reading, but text gathered before it is kept and the
    // result is S_OK. E_FAIL is left for files whose very first record is missing or bad. Lengths
    // 511 and 512 sit on either side of the limit for one record's decoded text.
    const struct {
        const char* what;
        std::vector<std::pair<uint32_t, std::string>> records;
        HRESULT result;
        std::string text;
    } cases[] = {
        {"header only", {}, E_FAIL, ""},
        {"two records",
         {{0xFF000001, Encoded("one ")}, {0xFF000001, Encoded("two")}},
         S_OK,
         "one two"},
        {"a 0-byte record reads as its count field",
         {{0xFF000001, Encoded("")}, {0xFF000001, Encoded("next")}},
         S_OK,
         "00000000next"},
        {"raw text stays as read",
         {{0x00000001, "plain"}, {0x01000000, "words"}},
         S_OK,
         "plainwords"},
        {"511 decoded bytes read back", {{0xFF000001, Encoded(longest)}}, S_OK, longest},
        {"512 decoded bytes stop the reading",
         {{0xFF000001, Encoded("kept")},
          {0xFF000001, Encoded(tooLong)},
          {0xFF000001, Encoded("lost")}},
         S_OK,
         "kept"},
        {"a stored length past the buffer",
         {{0xFF000001, Encoded("a")}, {0, std::string(693, 'q')}},
         S_OK,
         "a"},
        {"a count field cut short", {{0xFF000001, "0000"}}, E_FAIL, ""},
        {"a negative count", {{0xFF000001, "0-0000011234"}}, E_FAIL, ""},
        {"only a count of zero bytes but text",
         {{0xFF000001, "00000000abcd"}},
         S_OK,
         "00000000abcd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(c.records);
        std::string text;
        EXPECT_EQ(ReadAll(&text), c.result);
        EXPECT_EQ(text, c.text);
        EXPECT_FALSE(FileExists(Path())) << "ReadAll deletes the file in every case";
    }
}

TEST_F(PassStatsFile, StoredLengthsThatDoNotFitAreRefused) {
    // A record ending early, a negative length and one longer than the buffer each end the
    // reading without touching memory past the buffer (AddressSanitizer watches).
    for (const uint32_t length : {0xFFFFFFFFu, 0x80000000u, 693u, 100000u}) {
        Bytes bytes = kHeader;
        for (uint32_t word : {0xFF000001u, length})
            for (int k = 0; k < 4; ++k)
                bytes.push_back(static_cast<uint8_t>(word >> (8 * k)));
        // With 800 bytes behind the record head, 693 bytes really are in the file, so that length
        // must be refused for the buffer's size and not for an early end of file.
        bytes.resize(bytes.size() + 800, 'A');
        FILE* file = std::fopen(Path().c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
        CAVCPassStatsFile stats;
        ASSERT_EQ(stats.Open(2, WidePath().c_str()), S_OK);
        // Starts at -1 so that the 0 expected below proves ReadRecord sets the count even when it
        // fails.
        int count = -1;
        EXPECT_EQ(stats.ReadRecord(&count), E_FAIL) << length;
        EXPECT_EQ(count, 0);
        EXPECT_STREQ(stats.Buffer(), "");
    }
    // "abcdef" is stored as 8 count characters and 8 symbols. Cutting at 12 keeps the count of 6
    // but only the symbols of "abc"; the other three bytes decode as zeros, and the C string ends
    // before them.
    WriteRaw({{0xFF000001, Encoded("abcdef").substr(0, 12)}});
    std::string text;
    EXPECT_EQ(ReadAll(&text), S_OK) << "missing symbols decode as zero bytes";
    EXPECT_EQ(text, "abc");
}

TEST_F(PassStatsFile, ObjectsOnTwoThreadsKeepTheirOwnBuffers) {
    // Each thread has its own object, file and result string, so nothing here needs a lock. An
    // early return leaves the result empty, and the comparison after the joins reports it.
    auto roundTrip = [this](const char* name, char fill, std::string* result) {
        const std::string path = Path(name);
        const std::u16string wide(path.begin(), path.end());
        CAVCPassStatsFile file;
        if (file.Open(1, wide.c_str()) != S_OK)
            return;
        const std::string line(300, fill);
        for (int i = 0; i < 200; ++i)
            file.WriteRecord(line.data(), static_cast<int>(line.size()));
        file.Close();
        if (file.Open(2, wide.c_str()) != S_OK)
            return;
        char* block = nullptr;
        if (file.ReadAll(&block) == S_OK)
            *result = block;
        x264_free(block);
    };
    std::string a, b;
    std::thread first(roundTrip, "a.stats", 'a', &a);
    std::thread second(roundTrip, "b.stats", 'b', &b);
    // The results may be read only after both joins, since the threads write them through plain
    // pointers.
    first.join();
    second.join();
    EXPECT_EQ(a, std::string(300 * 200, 'a'));
    EXPECT_EQ(b, std::string(300 * 200, 'b'));
}

TEST_F(PassStatsFile, CloseAndDeleteRemovesTheNamedFile) {
    CAVCPassStatsFile file;
    ASSERT_EQ(file.Open(1, WidePath().c_str()), S_OK);
    file.Close();
    EXPECT_TRUE(FileExists(Path()));
    // The object is already closed here, so the name has to outlive Close for the file to be
    // found. A failed Open, in contrast, clears it.
    file.CloseAndDelete();
    EXPECT_FALSE(FileExists(Path()));
    file.CloseAndDelete(); // a second time finds nothing and does nothing
}

} // namespace
