/*
 * Drives the registry calls against a real hive file and checks return codes together with what
 * lies on disk: the hive's text, its inode and mode, and the names beside it. The fixture points
 * KORVAN_REGISTRY at a path in a fresh folder, so the variable has to be set before the first
 * registry call of a test. The early tests cover values, handles, buffers, deletion and
 * enumeration in one process. The later ones damage or protect the file, or fork a second process,
 * to check that saves replace the hive whole, lose no keys and wait for a KorvanRegistryHold.
 */
#include "platform/win32/registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/win_errors.h"

namespace {

// Each test gets a hive file of its own in a fresh directory.
class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X's, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/korvan-registry-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_dir = pattern;
        m_path = m_dir + "/registry";
        // Only the path is set here. No hive exists yet, so a test starts with an empty registry
        // until its first save or WriteFile.
        setenv("KORVAN_REGISTRY", m_path.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KORVAN_REGISTRY");
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

    // Opens the hive by path on every call, so after a save has renamed a new file into place this
    // returns the new one. A missing hive gives an empty string.
    std::string FileText() const {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in the hive's folder, sorted.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        if (DIR* dir = opendir(m_dir.c_str())) {
            while (const dirent* entry = readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.push_back(entry->d_name);
            closedir(dir);
        }
        // readdir returns names in no fixed order; the tests compare whole lists, so they need
        // one.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Truncates and writes the hive in place, without the registry's own lock or rename, and so
    // can plant text that no save would produce.
    void WriteFile(const std::string& text) const {
        std::ofstream out(m_path, std::ios::binary | std::ios::trunc);
        out << text;
    }
    // Creates a key below HKCR and returns its open handle.
    HKEY Create(const char16_t* path) {
        // EXPECT and not ASSERT, because the ASSERT macros return without a value and cannot be
        // used in a function that returns one.
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_SUCCESS);
        return key;
    }
    // The size passed counts the terminating NUL, so "abc" is stored as 4 bytes. A failed ASSERT
    // leaves only this helper; the calling test runs on.
    void SetString(HKEY key, const char* name, const std::string& text) {
        ASSERT_EQ(RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                 static_cast<DWORD>(text.size() + 1)),
                  ERROR_SUCCESS);
    }

    // Another process's save of a hive that looks like the one read before: key "Mine" renamed
    // "Ours" in place, the file keeping its inode (a rename may reuse the number of the file it
    // replaced), size and time stamp (one clock tick).
    void RenameMineToOursUnnoticed() {
        // The old and the new text are both 6 characters, a backslash, four letters and a bracket,
        // so the file keeps its size.
        std::string text = FileText();
        const size_t at = text.find("\\Mine]");
        ASSERT_NE(at, std::string::npos) << text;
        text.replace(at, 6, "\\Ours]");
        struct stat before {};
        ASSERT_EQ(stat(m_path.c_str(), &before), 0);
        {
            // Opening for both input and output does not truncate, so the bytes are written over
            // the same inode. The block closes the stream before the times are put back; a later
            // flush would move the time stamp again.
            std::fstream out(m_path, std::ios::binary | std::ios::in | std::ios::out);
            out << text;
        }
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        ASSERT_EQ(utimensat(AT_FDCWD, m_path.c_str(), times, 0), 0);
        struct stat after {};
        ASSERT_EQ(stat(m_path.c_str(), &after), 0);
        // These check the setup itself: if the inode or size had changed, a reader could notice
        // the save and the test would prove nothing. Callers wrap the helper in
        // ASSERT_NO_FATAL_FAILURE, since a failed ASSERT here would not stop them.
        ASSERT_EQ(after.st_ino, before.st_ino);
        ASSERT_EQ(after.st_size, before.st_size);
    }

    // Holds no trailing slash. The lock file and the temporary files of saves appear in this
    // folder too, which is why Listing shows more than the hive.
    std::string m_dir;
    std::string m_path;
};

// Sets one value of each of four types through the W calls, closes the key, then opens it again
// under a differently cased path and compares type and bytes.
TEST_F(RegistryTest, ValuesRoundTripThroughTheFileWithTheirTypes) {
    HKEY key = Create(u"CLSID\\{872BA198-578D-472D-B91A-A2CD7F0168C1}\\InprocServer32");
    const char16_t path[] = u"/usr/lib/libkorvan.so";
    ASSERT_EQ(
        RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), sizeof path),
        ERROR_SUCCESS);
    const DWORD number = 255;
    ASSERT_EQ(RegSetValueExW(key, u"CUSTOM1", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                             sizeof number),
              ERROR_SUCCESS);
    // A zero byte, a quote and a line feed would break a line-based text file if they were written
    // raw. The value name below carries a quote and a line feed for the same reason.
    const BYTE blob[] = {0, 1, 0xFE, 0xFF, '"', '\n'};
    ASSERT_EQ(RegSetValueExW(key, u"Blob \"quoted\"\n", 0, REG_BINARY, blob, sizeof blob),
              ERROR_SUCCESS);
    // Covers a character below U+0100, one above it, and one outside the basic plane that takes
    // two UTF-16 units. The %SystemRoot% part has to come back unexpanded.
    const char16_t expand[] = u"%SystemRoot%\\x \u00e9\u20ac\U0001F600";
    ASSERT_EQ(RegSetValueExW(key, u"Expand", 0, REG_EXPAND_SZ,
                             reinterpret_cast<const BYTE*>(expand), sizeof expand),
              ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // 255 is 0xff, written as eight hex digits with leading zeros.
    EXPECT_NE(FileText().find("\"CUSTOM1\"=dword:000000ff"), std::string::npos) << FileText();

    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT,
                            u"clsid\\{872ba198-578d-472d-b91a-a2cd7f0168c1}\\INPROCSERVER32", 0,
                            KEY_READ, &key),
              ERROR_SUCCESS);
    // The names differ in case from those that were set, as lookup ignores case. The empty name
    // finds the value set with a null name, and the number 255 reads back as the little-endian
    // bytes 255, 0, 0, 0.
    struct Case {
        const char16_t* name;
        DWORD type;
        std::vector<BYTE> data;
    } cases[] = {
        {u"",
         REG_SZ,
         {reinterpret_cast<const BYTE*>(path), reinterpret_cast<const BYTE*>(path) + sizeof path}},
        {u"custom1", REG_DWORD, {255, 0, 0, 0}},
        {u"BLOB \"QUOTED\"\n", REG_BINARY, {blob, blob + sizeof blob}},
        {u"expand",
         REG_EXPAND_SZ,
         {reinterpret_cast<const BYTE*>(expand),
          reinterpret_cast<const BYTE*>(expand) + sizeof expand}},
    };
    for (const Case& c : cases) {
        // The first query passes no buffer and learns only type and size; the second reads into a
        // buffer of exactly that size.
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, c.type);
        std::vector<BYTE> data(size);
        ASSERT_EQ(RegQueryValueExW(key, c.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        EXPECT_EQ(data, c.data);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, OpenNeverCreatesAndMissingThingsAreFileNotFound) {
    HKEY key = nullptr;
    // Asking for write access must not turn an open into a create.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{083863F1-70DE-11d0-BD40-00A0C911CE86}", 0,
                            KEY_WRITE, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    // The parent is missing as well, so the failed open above did not leave part of its path
    // behind.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    struct stat info {};
    EXPECT_NE(stat(m_path.c_str(), &info), 0) << "a failed open wrote the hive";

    // With the key present, a missing value and a missing subkey give the same code as a missing
    // key.
    key = Create(u"CLSID");
    DWORD size = 0;
    EXPECT_EQ(RegQueryValueExA(key, "absent", nullptr, nullptr, nullptr, &size),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueA(key, "absent"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(key, "absent"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST_F(RegistryTest, CreateReportsDispositionAndMakesTheWholePath) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    // None of the four levels exists yet; one call makes them all and reports the last one as new.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\DirectShow\\Debug", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    RegCloseKey(key);
    // Finds a key that was made only as a step on the way to a deeper one, and finds it in another
    // case.
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "software\\MICROSOFT", 0, nullptr, 0, KEY_READ,
                              nullptr, &key, &disposition),
              ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    // The name keeps the case it was created with.
    WCHAR name[32];
    // The length counts characters. Going in it is the buffer's room, 32; coming out it is the
    // name's length without the terminator, 9 for "Microsoft".
    DWORD length = 32;
    HKEY software = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE", 0, KEY_READ, &software), ERROR_SUCCESS);
    ASSERT_EQ(RegEnumKeyExW(software, 0, name, &length, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(name), u"Microsoft");
    EXPECT_EQ(length, 9u);
    RegCloseKey(software);
    RegCloseKey(key);
    // HKCR and HKLM are separate roots.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "SOFTWARE", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, BadPathsAndHandlesAreRefused) {
    HKEY key = nullptr;
    // A leading backslash and a doubled one both leave an empty name within the path, which is an
    // error and is not skipped.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "\\leading", 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_BAD_PATHNAME);
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "a\\\\b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_BAD_PATHNAME);
    // One character more than the 255 that Windows allows in a key name.
    const std::string longName(256, 'x');
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, longName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    // The address of a local variable was never given out as a handle, so it has to be recognised
    // as foreign and not used as a pointer to a key.
    int notAHandle = 0;
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(&notAHandle)), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(reinterpret_cast<HKEY>(&notAHandle), "x", 0, REG_SZ,
                             reinterpret_cast<const BYTE*>(""), 1),
              ERROR_INVALID_HANDLE);
    // A single backslash at the end is accepted, unlike an empty name at the start or in the
    // middle.
    key = Create(u"Trailing\\");
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Nothing is opened between the two closes, so the handle's value cannot have been given out
    // again and the second close must fail.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

// Access belongs to the handle and not to the key: two handles on the same key succeed and fail at
// opposite calls.
TEST_F(RegistryTest, HandlesOnlyDoWhatTheyWereOpenedFor) {
    RegCloseKey(Create(u"Rights"));
    HKEY reader = nullptr, writer = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Rights", 0, KEY_READ, &reader), ERROR_SUCCESS);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Rights", 0, KEY_WRITE, &writer), ERROR_SUCCESS);
    // The size 2 is the letter and its terminating NUL.
    EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegSetValueExA(writer, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2),
              ERROR_SUCCESS);
    DWORD size = 0;
    // Write access does not imply read access; even asking for the size alone is refused.
    EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    HKEY child = nullptr;
    EXPECT_EQ(
        RegCreateKeyExA(reader, "child", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child, nullptr),
        ERROR_ACCESS_DENIED);
    HKEY all = nullptr;
    // MAXIMUM_ALLOWED has to yield a handle with enough rights for the tree deletion below.
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Rights", 0, MAXIMUM_ALLOWED, &all), ERROR_SUCCESS);
    // A null subkey means the key behind the handle. KEY_WRITE was enough to set a value, but it
    // is not enough for this call.
    EXPECT_EQ(RegDeleteTreeW(all, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(writer, nullptr), ERROR_ACCESS_DENIED);
    RegCloseKey(all);
    RegCloseKey(reader);
    RegCloseKey(writer);
}

TEST_F(RegistryTest, QueryBufferRulesFollowWindows) {
    HKEY key = Create(u"Sizes");
    SetString(key, "text", "abc");
    // Seven letters and a NUL fill the buffer, so the comparison after the failed call shows
    // whether anything was written into it.
    char buffer[8] = "zzzzzzz";
    // "abc" needs 4 bytes, so 3 is short by the terminator alone. The call sets size to the 4 it
    // needs and still reports the type.
    DWORD size = 3;
    DWORD type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "TEXT", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_STREQ(buffer, "zzzzzzz") << "a too small buffer must stay untouched";
    size = sizeof buffer;
    EXPECT_EQ(RegQueryValueExA(key, "text", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(size, 4u);
    EXPECT_STREQ(buffer, "abc");
    // The W form sees the UTF-16 the hive keeps.
    EXPECT_EQ(RegQueryValueExW(key, u"text", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    // Four UTF-16 units, the terminator included, of 2 bytes each; the A form counts the same text
    // as 4 bytes.
    EXPECT_EQ(size, 8u);
    // The reserved argument has to be null, even though the value it points to is 0.
    DWORD reserved = 0;
    EXPECT_EQ(RegQueryValueExA(key, "text", &reserved, nullptr, nullptr, &size),
              ERROR_INVALID_PARAMETER);
    // A buffer without a size is refused, because the call could not know how much room there is.
    EXPECT_EQ(
        RegQueryValueExA(key, "text", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), nullptr),
        ERROR_INVALID_PARAMETER);
    RegCloseKey(key);
}

TEST_F(RegistryTest, AnsiFormsNarrowToWindows1252) {
    HKEY key = Create(u"Ansi");
    // In Windows-1252 the accented e is the byte E9 and the euro sign is 80; the Chinese character
    // has no place there and becomes a question mark.
    const char16_t text[] = u"caf\u00e9 \u20ac \u4e2d";
    ASSERT_EQ(
        RegSetValueExW(key, u"t", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof text),
        ERROR_SUCCESS);
    char buffer[32] = {};
    DWORD size = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, "t", nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    // Eight characters and the NUL make 9 bytes. The explicit count keeps that NUL in the expected
    // string, so the comparison covers it too.
    EXPECT_EQ(std::string(buffer, size), std::string("caf\xe9 \x80 ?\0", 9));
    RegCloseKey(key);
}

TEST_F(RegistryTest, TheOneMebibyteReadLimitIsExactAtTheByte) {
    HKEY key = Create(u"Big");
    // Both values are read with a buffer of exactly this size. With its NUL, "fits" takes 1048576
    // bytes and fills it; "over" takes 1048577 and misses by one.
    constexpr DWORD kLimit = 1048576;
    std::string fits(kLimit - 1, 'a');
    std::string over(kLimit, 'b');
    SetString(key, "fits", fits);
    SetString(key, "over", over);
    std::vector<BYTE> buffer(kLimit);
    DWORD size = kLimit;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "fits", nullptr, &type, buffer.data(), &size), ERROR_SUCCESS);
    EXPECT_EQ(size, kLimit);
    // The last byte of the full buffer is the terminator, so nothing was cut off to make the text
    // fit.
    EXPECT_EQ(buffer[kLimit - 1], 0);
    size = kLimit;
    EXPECT_EQ(RegQueryValueExA(key, "over", nullptr, &type, buffer.data(), &size), ERROR_MORE_DATA);
    // Values above the limit can be stored; the failed read reports the full size needed, so a
    // caller can try again with a larger buffer.
    EXPECT_EQ(size, kLimit + 1);
    RegCloseKey(key);
}

TEST_F(RegistryTest, DeleteKeyRefusesSubkeysAndDeleteTreeTakesThem) {
    RegCloseKey(Create(u"Tree\\Branch\\Leaf"));
    // Tree still holds Branch, and deleting a single key does not reach below it.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"Tree"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u"tree\\branch\\leaf"), ERROR_SUCCESS);
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Tree\\Branch\\Leaf", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    // Tree and Branch outlived the deletion above, so this only adds Leaf again.
    RegCloseKey(Create(u"Tree\\Branch\\Leaf"));
    // Kept open while the tree is deleted from above, to leave a handle whose key is gone.
    HKEY open = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Tree\\Branch", 0, KEY_ALL_ACCESS, &open),
              ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Tree"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Tree", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    // A handle whose key was deleted says so.
    EXPECT_EQ(RegSetValueExA(open, "x", 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 1),
              ERROR_KEY_DELETED);
    // The handle outlives its key and still has to be closed.
    RegCloseKey(open);
    // An empty name means the root itself, which cannot be deleted.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CLASSES_ROOT, u""), ERROR_ACCESS_DENIED);
}

// Creates three keys and two values in an order that differs from sorted order, then checks
// enumeration and the counts that RegQueryInfoKeyW reports.
TEST_F(RegistryTest, EnumerationOrdersKeysByNameAndValuesByCreation) {
    HKEY key = Create(u"Enum");
    for (const char16_t* name : {u"zeta", u"Alpha", u"beta"})
        RegCloseKey(Create((std::u16string(u"Enum\\") + name).c_str()));
    // Sorted by name, "first" would come at index 0; finding "second" there shows that values keep
    // the order they were set in.
    for (const char* name : {"second", "first"})
        SetString(key, name, name);
    std::vector<std::u16string> keys;
    WCHAR name[8];
    for (DWORD i = 0;; ++i) {
        // Set again in every round, because the call replaces the room given with the length of
        // the name it returned.
        DWORD length = 8;
        const LSTATUS status =
            RegEnumKeyExW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS)
            break;
        // Ends the test on an unexpected status; otherwise the loop, which stops only at
        // ERROR_NO_MORE_ITEMS, could run on without end.
        ASSERT_EQ(status, ERROR_SUCCESS);
        keys.push_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"Alpha", u"beta", u"zeta"}));
    // "Alpha" needs 6 characters with its terminator, so 4 is too few.
    DWORD small = 4;
    EXPECT_EQ(RegEnumKeyExW(key, 0, name, &small, nullptr, nullptr, nullptr, nullptr),
              ERROR_MORE_DATA);
    char valueName[16];
    DWORD length = sizeof valueName;
    DWORD type = 0;
    ASSERT_EQ(RegEnumValueA(key, 0, valueName, &length, nullptr, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_STREQ(valueName, "second");
    DWORD subKeys = 0, values = 0, longest = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subKeys, &longest, nullptr, &values,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(values, 2u);
    // The longest subkey name is "Alpha" with 5 characters; the terminator is not counted.
    EXPECT_EQ(longest, 5u);
    RegCloseKey(key);
}

TEST_F(RegistryTest, ACorruptHiveIsReportedAndNeverOverwritten) {
    // A whole hive is a header line, key lines in brackets with their values below, and a line END
    // closed by a line feed. Each text breaks one of these rules. The last lacks just the final
    // line feed, so a file cut short by one byte is noticed too.
    const std::string broken[] = {
        "not a hive\n",
        "KORVAN REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"x\"=sz:\"abc\"\n",       // cut: no END
        "KORVAN REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"x\"=dword:12\nEND\n",    // short dword
        "KORVAN REGISTRY 1\n[HKEY_NOWHERE\\A]\nEND\n",                         // unknown root
        "KORVAN REGISTRY 1\n\"x\"=sz:\"abc\"\nEND\n",                          // value before key
        "KORVAN REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\n\"x\"=sz:\"a\\q\"\nEND\n", // bad escape
        "KORVAN REGISTRY 1\n[HKEY_CLASSES_ROOT\\A]\nEND",                      // no line end
    };
    for (const std::string& text : broken) {
        WriteFile(text);
        // The registry keeps its diagnostic for the caller and prints nothing itself.
        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "A", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT)
            << text;
        // Taking an unreadable hive for an empty one would let this create save over it and lose
        // whatever it held.
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "B", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_REGISTRY_CORRUPT)
            << text;
        // Uses the root handle directly, without opening a key first, so the refusal has to come
        // from loading the hive for this very call.
        EXPECT_EQ(RegSetValueExA(HKEY_CLASSES_ROOT, "v", 0, REG_SZ,
                                 reinterpret_cast<const BYTE*>("x"), 2),
                  ERROR_REGISTRY_CORRUPT);
        EXPECT_EQ(FileText(), text) << "a corrupt hive was rewritten";
        std::string message;
        // Taking a failure returns it and clears it: the second take gives ERROR_SUCCESS and
        // empties the message.
        EXPECT_EQ(KorvanRegistryTakeFailure(&message), ERROR_REGISTRY_CORRUPT);
        // Searching backwards from position 0 can match only at the very start, so this tests that
        // the message begins with the hive's path.
        EXPECT_EQ(message.rfind(m_path + ": ", 0), 0u) << message;
        EXPECT_EQ(KorvanRegistryTakeFailure(&message), ERROR_SUCCESS) << "taken twice";
        EXPECT_EQ(message, "");
        // The check reports the corrupt file although the kept failure has just been taken, so it
        // does not depend on that failure.
        EXPECT_EQ(KorvanRegistryCheck(&message), ERROR_REGISTRY_CORRUPT);
        EXPECT_NE(message.find(m_path), std::string::npos) << message;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        // Drops any failure still kept, so that the next text starts with none.
        KorvanRegistryTakeFailure(nullptr);
    }
}

// A read-only hive in a writable folder: a save would replace it with a rename, which needs only
// the folder's permission. The mode decides, also for root.
TEST_F(RegistryTest, AReadOnlyHiveIsReadButNeverReplaced) {
    HKEY key = Create(u"Kept");
    SetString(key, "v", "1");
    RegCloseKey(key);
    // None of these modes has a write bit; 0555 shows that execute bits make no difference.
    for (const mode_t mode : {0444, 0400, 0555}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(chmod(m_path.c_str(), mode), 0);
        const std::string text = FileText();
        struct stat before {};
        ASSERT_EQ(stat(m_path.c_str(), &before), 0);

        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &key, nullptr),
                  ERROR_ACCESS_DENIED);
        // Opening with full access succeeds on a read-only hive; the refusal comes only when a
        // call would change something.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Kept", 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
        EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("2"), 2),
                  ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteValueA(key, "v"), ERROR_ACCESS_DENIED);
        EXPECT_EQ(RegDeleteTreeW(HKEY_CLASSES_ROOT, u"Kept"), ERROR_ACCESS_DENIED);
        std::string message;
        // Several calls have failed by now. The message taken has to name the hive and say that it
        // is read-only.
        EXPECT_EQ(KorvanRegistryTakeFailure(&message), ERROR_ACCESS_DENIED);
        EXPECT_EQ(message.rfind(m_path + ": ", 0), 0u) << message;
        EXPECT_NE(message.find("read-only"), std::string::npos) << message;
        // What changes nothing still succeeds, and the hive reads as it stands.
        HKEY again = nullptr;
        DWORD disposition = 0;
        EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "Kept", 0, nullptr, 0, KEY_READ, nullptr,
                                  &again, &disposition),
                  ERROR_SUCCESS);
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        RegCloseKey(again);
        char data[4] = {};
        DWORD size = sizeof data;
        EXPECT_EQ(
            RegQueryValueExA(key, "v", nullptr, nullptr, reinterpret_cast<BYTE*>(data), &size),
            ERROR_SUCCESS);
        EXPECT_STREQ(data, "1");
        RegCloseKey(key);
        // The refused create must not live on in memory either, where later reads of this process
        // would find a key that the file lacks.
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "New", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);

        // An unchanged inode shows that no new file was renamed over the hive; equal text alone
        // could also come from a rewrite with the same content.
        struct stat after {};
        ASSERT_EQ(stat(m_path.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino) << "the hive was replaced";
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(FileText(), text);
        // The lock file is expected; a third name would be a temporary file left by a refused
        // save.
        EXPECT_EQ(Listing(), (std::vector<std::string>{"registry", "registry.lock"}));
    }
    // Writable again, it takes changes again.
    ASSERT_EQ(chmod(m_path.c_str(), 0644), 0);
    RegCloseKey(Create(u"New"));
    struct stat info {};
    ASSERT_EQ(stat(m_path.c_str(), &info), 0);
    // The save puts a new file in the hive's place, and the permissions set on the old one have to
    // carry over. The mask drops the file type bits from the mode.
    EXPECT_EQ(info.st_mode & 07777, 0644u);
}

TEST_F(RegistryTest, AFailedSaveNamesTheHiveAndTheCause) {
    // The folder does not exist, so nothing can be created beside the hive. The registry has to
    // follow the changed variable within the same process.
    const std::string path = m_dir + "/missing/registry";
    setenv("KORVAN_REGISTRY", path.c_str(), 1);
    // Clears any failure kept from earlier, so the message read below belongs to the create that
    // follows.
    KorvanRegistryTakeFailure(nullptr);
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_CANTWRITE);
    std::string message;
    EXPECT_EQ(KorvanRegistryTakeFailure(&message), ERROR_CANTWRITE);
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
}

TEST_F(RegistryTest, KeysNestAtMostFiveHundredAndTwelveLevelsDeep) {
    // Builds a hive with a single key line of the given depth; a depth of 2 gives the key "a\a"
    // below the root.
    auto hiveWithDepth = [](int depth) {
        std::string text = "KORVAN REGISTRY 1\n[HKEY_CLASSES_ROOT";
        for (int i = 0; i < depth; ++i)
            text += "\\a";
        return text + "]\nEND\n";
    };
    std::u16string path;
    // 511 names with a backslash and a last one without make 512 levels, the deepest key that
    // still loads.
    for (int i = 0; i < 511; ++i)
        path += u"a\\";
    path += u"a";

    WriteFile(hiveWithDepth(512));
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_ALL_ACCESS, &key),
              ERROR_SUCCESS);
    // One level more cannot be created, so no save writes a hive that would not load again.
    HKEY deeper = nullptr;
    // The new name is a single level below an open handle, yet it is refused: depth counts from
    // the root and not from the handle.
    EXPECT_EQ(RegCreateKeyExW(key, u"b", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &deeper, nullptr),
              ERROR_INVALID_PARAMETER);
    EXPECT_EQ(deeper, nullptr);
    RegCloseKey(key);

    // A file naming deeper keys is no hive: a hundred thousand levels once exhausted the stack.
    for (int depth : {513, 100000}) {
        WriteFile(hiveWithDepth(depth));
        EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "a", 0, KEY_READ, &key), ERROR_REGISTRY_CORRUPT)
            << depth;
    }
}

TEST_F(RegistryTest, SavesReplaceTheFileAtomically) {
    HKEY key = Create(u"Atomic");
    SetString(key, "v", "1");
    struct stat before {};
    ASSERT_EQ(stat(m_path.c_str(), &before), 0);
    // A reader holding the old file keeps a complete old version: the save is a rename.
    std::ifstream reader(m_path, std::ios::binary);
    // Saved while the reader still holds the first version open; a save that wrote in place would
    // show the reader the new bytes.
    SetString(key, "v", "2");
    struct stat after {};
    ASSERT_EQ(stat(m_path.c_str(), &after), 0);
    // The open reader keeps the old inode in use, so its number cannot be given to the new file
    // and a rename must show as a different one.
    EXPECT_NE(before.st_ino, after.st_ino);
    std::stringstream old;
    old << reader.rdbuf();
    // The stored NUL is part of the value and appears in the text as the escape \0.
    EXPECT_NE(old.str().find("sz:\"1\\0\""), std::string::npos) << old.str();
    // The closing END line shows that the old version is complete and not cut off.
    EXPECT_NE(old.str().find("\nEND\n"), std::string::npos);
    EXPECT_NE(FileText().find("sz:\"2\\0\""), std::string::npos);
    // No temporary file is left behind.
    EXPECT_EQ(Listing(), (std::vector<std::string>{"registry", "registry.lock"}));
    RegCloseKey(key);
}

// A process killed in the middle of a save leaves its temporary file; the next save removes it
// and nothing else beside the hive.
TEST_F(RegistryTest, ASaveRemovesWhatAKilledSaveLeftBehind) {
    HKEY key = Create(u"Kept");
    SetString(key, "v", "1");
    RegCloseKey(key);
    const std::string text = FileText();

    // The child may write files of the hive's size and a little more: the save of a larger hive
    // kills it (SIGXFSZ) while it writes the temporary file.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        // The current hive would fit with 100 bytes to spare; the value of 65536 letters would
        // not, so the signal arrives partway through the temporary file.
        const rlimit fileSize{static_cast<rlim_t>(text.size() + 100),
                              static_cast<rlim_t>(text.size() + 100)};
        // Without core dumps the killed child leaves no extra file that could upset the listing. A
        // failed limit exits with 2, which the parent tells from a death by signal.
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &fileSize) != 0)
            _exit(2);
        const std::string big(65536, 'b');
        RegSetValueExA(HKEY_CLASSES_ROOT, "big", 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(big.c_str()),
                       static_cast<DWORD>(big.size() + 1));
        // Reached only if the save was not killed. _exit skips the exit handlers and stream
        // flushing that the child inherited from the test process.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;
    EXPECT_EQ(FileText(), text);
    std::vector<std::string> names = Listing();
    // The hive, its lock file and the temporary file of the killed save.
    ASSERT_EQ(names.size(), 3u) << "the killed save left no temporary file";

    // Neighbours that are no temporary file of this hive's saves: other lengths and characters,
    // another hive's, a folder, a link, and names a person could have chosen.
    const std::string outside = m_dir + "-outside";
    std::ofstream(outside) << "kept";
    // AbC12 and AbC1234 have one character too few and one too many next to six-character endings
    // such as Dir123, and Ab.123 has the length but contains a dot.
    const char* const kept[] = {"registry.backup",        "registry.AbC123",
                                "registry.saving-AbC12",  "registry.saving-AbC1234",
                                "registry.saving-Ab.123", "other.saving-AbC123"};
    for (const char* name : kept)
        std::ofstream(m_dir + "/" + name) << text;
    // The folder and the link bear names of the right shape, so only their file type can keep them
    // from being removed.
    ASSERT_EQ(mkdir((m_dir + "/registry.saving-Dir123").c_str(), 0700), 0);
    ASSERT_EQ(symlink(outside.c_str(), (m_dir + "/registry.saving-Lnk123").c_str()), 0);

    // Creating a key makes a save, and that save does the cleaning up.
    RegCloseKey(Create(u"Later"));
    names = Listing();
    std::vector<std::string> expected(std::begin(kept), std::end(kept));
    for (const char* name :
         {"registry", "registry.lock", "registry.saving-Dir123", "registry.saving-Lnk123"})
        expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    // The neighbours must keep their content as well as their names.
    for (const char* name : kept) {
        std::ifstream in(m_dir + "/" + name);
        std::stringstream got;
        got << in.rdbuf();
        EXPECT_EQ(got.str(), text) << name;
    }
    // Removing or emptying the file through the link would show here.
    std::ifstream in(outside);
    std::string word;
    in >> word;
    EXPECT_EQ(word, "kept");
    // TearDown removes only the test's own folder, so this file has to go by hand.
    unlink(outside.c_str());
}

TEST_F(RegistryTest, ASaveReadsTheFileAgainWhateverItsIdentity) {
    RegCloseKey(Create(u"Mine"));
    ASSERT_NO_FATAL_FAILURE(RenameMineToOursUnnoticed());

    // A save built from what this process remembers would write "Mine" back and drop "Ours". The
    // three checks below hold only if the save reads the file again and then adds its own key.
    RegCloseKey(Create(u"Later"));
    const std::string saved = FileText();
    EXPECT_NE(saved.find("\\Ours]"), std::string::npos) << "the other save was lost:\n" << saved;
    EXPECT_NE(saved.find("\\Later]"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\\Mine]"), std::string::npos) << saved;
}

// Another process replaces the hive again and again, a small and a larger version in turn, as
// saves do; every read sees one of the two whole.
TEST_F(RegistryTest, ReadsWhileAnotherProcessSavesSeeAWholeHive) {
    HKEY key = Create(u"Race");
    SetString(key, "v", "small");
    const std::string small = m_dir + "/small", large = m_dir + "/large";
    // The hard link keeps this version's file alive under a second name after the next save has
    // replaced the hive.
    ASSERT_EQ(link(m_path.c_str(), small.c_str()), 0);
    SetString(key, "v", std::string(4000, 'L'));
    ASSERT_EQ(link(m_path.c_str(), large.c_str()), 0);
    RegCloseKey(key);

    const std::string staged = m_dir + "/staged";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here: the test process may have other threads.
        for (unsigned i = 0;; ++i) {
            if (link((i & 1) ? large.c_str() : small.c_str(), staged.c_str()) != 0 ||
                rename(staged.c_str(), m_path.c_str()) != 0)
                _exit(1);
            // Reports once both versions have been put in place, so the parent's reads begin while
            // the swapping is under way.
            if (i == 1 && write(ready[1], "r", 1) != 1)
                _exit(1);
        }
    }
    // Ends and reaps the child, which loops without end, however the test is left, including by a
    // failed ASSERT. This happens before TearDown removes the folder.
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } stop{child};
    char started = 0;
    ASSERT_EQ(read(ready[0], &started, 1), 1) << "the saving process did not start";
    close(ready[0]);
    close(ready[1]);

    int failures = 0;
    LSTATUS failure = ERROR_SUCCESS;
    for (int i = 0; i < 1000; ++i) {
        // The hive may be swapped between the open and the query. Both versions hold the key and
        // the value, so either is a valid answer.
        LSTATUS status = RegOpenKeyExA(HKEY_CLASSES_ROOT, "Race", 0, KEY_READ, &key);
        if (status == ERROR_SUCCESS) {
            DWORD size = 0;
            status = RegQueryValueExA(key, "v", nullptr, nullptr, nullptr, &size);
            // "small" takes 6 bytes with its NUL and the 4000 letters take 4001; another size
            // would mean a read that mixed or cut the versions.
            if (status == ERROR_SUCCESS && size != 6 && size != 4001)
                status = ERROR_INVALID_DATA;
            RegCloseKey(key);
        }
        if (status != ERROR_SUCCESS) {
            ++failures;
            failure = status;
        }
    }
    int status = 0;
    // With WNOHANG, 0 means that the child is still running. Had it stopped early, some reads
    // would have met no competing save and the count of failures would mean little.
    EXPECT_EQ(waitpid(child, &status, WNOHANG), 0) << "the saving process stopped early";
    EXPECT_EQ(failures, 0) << "of 1000 reads, the last failure " << failure;
}

TEST_F(RegistryTest, TwoProcessesNeverLoseEachOthersKeys) {
    constexpr int kKeys = 40;
    RegCloseKey(Create(u"Shared"));
    // Returns a bool, because a failed check inside the child would not reach the parent's test
    // result. Each key takes two changes, its creation and its default value, so the two processes
    // get many chances to collide.
    auto writeKeys = [&](const char* prefix) {
        for (int i = 0; i < kKeys; ++i) {
            HKEY key = nullptr;
            const std::string name = std::string("Shared\\") + prefix + std::to_string(i);
            if (RegCreateKeyExA(HKEY_CLASSES_ROOT, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                nullptr, &key, nullptr) != ERROR_SUCCESS)
                return false;
            const std::string data = name;
            const bool ok =
                RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()),
                               static_cast<DWORD>(data.size() + 1)) == ERROR_SUCCESS;
            RegCloseKey(key);
            if (!ok)
                return false;
        }
        return true;
    };
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The exit code carries the child's result back to the parent.
    if (child == 0)
        _exit(writeKeys("child") ? 0 : 1);
    const bool parentOk = writeKeys("parent");
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(parentOk);

    HKEY shared = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Shared", 0, KEY_READ, &shared), ERROR_SUCCESS);
    DWORD subKeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(shared, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    // Each process adds 40 keys with its own prefix, so 80 must remain. A save made from an
    // outdated copy would drop keys of the other process.
    EXPECT_EQ(subKeys, 2u * kKeys);
    RegCloseKey(shared);
}

} // namespace

namespace {

// Whether a byte arrives on fd within milliseconds.
bool Arrives(int fd, int milliseconds) {
    pollfd ready{fd, POLLIN, 0};
    return poll(&ready, 1, milliseconds) == 1;
}

} // namespace

// A hold makes a check and the changes that follow it one step: another process's save waits
// for the outermost hold to end, while this process saves on under it.
TEST_F(RegistryTest, AHoldKeepsOtherProcessesSavesWaitingUntilItEnds) {
    RegCloseKey(Create(u"Before"));
    // The go pipe tells the child to start its save, and done tells the parent that the save has
    // finished.
    int go[2], done[2];
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(done), 0);
    // Forked before the hold, so that the other process holds nothing of it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char byte = 0;
        HKEY key = nullptr;
        // The child blocks here until the parent has the hold and sends its byte; without that
        // wait it could save before the hold began.
        const bool saved = read(go[0], &byte, 1) == 1 &&
                           RegCreateKeyExA(HKEY_CLASSES_ROOT, "Theirs", 0, nullptr, 0,
                                           KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS;
        _exit(saved && write(done[1], "d", 1) == 1 ? 0 : 1);
    }
    {
        // Taken before the go byte is written, so the child's save can only start while the lock
        // is held.
        KorvanRegistryHold outer;
        ASSERT_EQ(outer.Status(nullptr), ERROR_SUCCESS);
        ASSERT_EQ(write(go[1], "g", 1), 1);
        {
            // A hold within a hold of the same process must neither block nor give the lock back
            // when it ends. The saves in this block must get through as well.
            KorvanRegistryHold inner;
            EXPECT_EQ(inner.Status(nullptr), ERROR_SUCCESS);
            HKEY key = Create(u"Mine");
            SetString(key, "v", "under the hold");
            RegCloseKey(key);
        }
        // The inner hold has ended; the outer one still holds the lock.
        EXPECT_FALSE(Arrives(done[0], 300)) << "the other process saved within the hold";
        // Looks at the file itself too, not only at the child's message.
        EXPECT_EQ(FileText().find("\\Theirs]"), std::string::npos);
    }
    // The ten seconds are only an upper limit; poll returns as soon as the byte arrives.
    EXPECT_TRUE(Arrives(done[0], 10000)) << "the other process did not save after the hold";
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {go[0], go[1], done[0], done[1]})
        close(fd);
    // "Mine" and "Theirs" are both there only if the child, once its wait was over, read the hive
    // again instead of saving an older state.
    const std::string text = FileText();
    for (const char* key : {"\\Before]", "\\Mine]", "\\Theirs]"})
        EXPECT_NE(text.find(key), std::string::npos) << key << " is missing:\n" << text;
}

// A hold reads the hive afresh whatever the file's identity says: another process's save may
// look like the file read before (same inode, size and time stamp).
TEST_F(RegistryTest, AHoldReadsTheFileAgainWhateverItsIdentity) {
    RegCloseKey(Create(u"Mine"));
    HKEY key = nullptr;
    // Makes this process read the hive before the file changes, so that there is an earlier state
    // which the hold must not rely on.
    ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Mine", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_NO_FATAL_FAILURE(RenameMineToOursUnnoticed());

    // The hold begins after the unnoticed change, so both opens below have to answer from the new
    // text.
    KorvanRegistryHold hold;
    ASSERT_EQ(hold.Status(nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Ours", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, "Mine", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

TEST_F(RegistryTest, AHoldThatCannotTakeTheLockSaysWhyAndHoldsNothing) {
    const std::string path = m_dir + "/missing/registry";
    setenv("KORVAN_REGISTRY", path.c_str(), 1);
    std::string message;
    {
        // Taking the lock fails in the constructor, which returns nothing; Status gives the code
        // and the message afterwards.
        KorvanRegistryHold hold;
        EXPECT_EQ(hold.Status(&message), ERROR_CANTWRITE);
    }
    EXPECT_EQ(message.rfind(path + ": ", 0), 0u) << message;
    EXPECT_NE(message.find("No such file or directory"), std::string::npos) << message;
    // Nothing is held: once the folder exists, saves go on.
    ASSERT_EQ(mkdir((m_dir + "/missing").c_str(), 0700), 0);
    HKEY key = nullptr;
    // Would fail or wait if the failed hold still counted as held, or if its destructor had left
    // the lock in a wrong state.
    EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "A", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
}
