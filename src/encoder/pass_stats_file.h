// CAVCPassStatsFile: the two-pass statistics file in the system's own record format.
//
// File: the 16 bytes of PassStatsFileHeaderGuid, then records up to the end of the file. A record
// is a 32-bit flags word (written 0xFF000001), a signed 32-bit byte count n and n bytes of text.
// A record whose flags have a non-zero high byte and bit 0 set holds its text in the 64-symbol
// form (an 8-character count field, then 4 symbols per 3 bytes); any other record holds its
// bytes as they are. The concatenated texts of all records are the engine's first-pass
// statistics text: its options line first, then one line per picture in encoding order.
//
// One object is used by one encoder on one thread at a time; every scratch buffer belongs to the
// object, so encoders in different threads never share one.
#pragma once

#include <cstdio>
#include <string>

#include "platform/win32/windows.h"

// {F68C0072-9494-43A8-B5E9-9904A3262CFA}
DEFINE_GUID(PassStatsFileHeaderGuid, 0xf68c0072, 0x9494, 0x43a8, 0xb5, 0xe9, 0x99, 0x04, 0xa3, 0x26,
            0x2c, 0xfa);

// Flags of a record holding 64-symbol text.
inline constexpr DWORD kPassStatsCodecTextFlags = 0xFF000001u;
// Decoded bytes one record can carry back: a stated count of 512 or more is refused.
inline constexpr int kPassStatsMaxDecodedBytes = 511;
// The read buffer: the stored text of the longest readable record (8 + 4 * 171 = 692
// characters for 511 decoded bytes) and its NUL.
inline constexpr int kPassStatsReadBufferBytes = 693;
// The longest text a writer should put into one record so that a reader with the smallest
// buffer of 512 bytes still reads it back (8 + 4 * 125 = 508 characters).
inline constexpr int kPassStatsPortableRecordBytes = 375;

// The 64-symbol form of the n bytes at data (n < 0 counts as 0) into out. S_OK, or E_FAIL (out
// empty) when data is NULL with bytes to encode.
HRESULT EncodeText64(std::string& out, const BYTE* data, int n);

// Decodes the 64-symbol text of length characters at buffer into the same buffer and ends the
// decoded bytes with a NUL; *count receives their number. E_FAIL for a text below 8 characters
// or a count below 0 or above 511 (the buffer untouched); S_FALSE for a count of 0 (the buffer
// untouched, *count 0). The buffer must hold at least max(length, count) + 1 bytes.
HRESULT DecodeText64(int* count, char* buffer, int length);

class CAVCPassStatsFile {
public:
    static constexpr LONG kModeClosed = 0;
    static constexpr LONG kModeWrite = 1;
    static constexpr LONG kModeRead = 2;

    CAVCPassStatsFile() = default;
    ~CAVCPassStatsFile();

    CAVCPassStatsFile(const CAVCPassStatsFile&) = delete;
    CAVCPassStatsFile& operator=(const CAVCPassStatsFile&) = delete;

    // Clears the stored name and closes an open file, then: mode 0 S_FALSE (nothing opened);
    // path NULL E_POINTER; mode 1 creates or empties the file and writes the header; any other
    // mode opens an existing file for reading and checks its header. E_FAIL (file closed) when
    // the open, the header write or the header read fails or the header differs (for writing:
    // when the header does not reach the file). On S_OK the path is stored and the mode is 1
    // for writing, 2 for reading whatever other mode was given.
    HRESULT Open(LONG mode, LPCWSTR path);
    // Closes the file when it is open; mode and name stay. E_FAIL when the file was open for
    // writing and not every record written reached it (a write, the last flush or the close
    // itself failed), else S_OK.
    HRESULT Close();
    // Hands the records written so far to the file system. E_ACCESSDENIED unless open for
    // writing; E_FAIL when not every one of them reached the file (the file stays open).
    HRESULT Flush();
    // Close, then deletes the file of the stored name (when there is one); the deletion's result
    // is not looked at.
    void CloseAndDelete();

    // Appends one record of the n bytes at text (n < 0 counts as 0) in the 64-symbol form.
    // E_POINTER for NULL text, E_ACCESSDENIED unless open for writing, E_FAIL when a write falls
    // short. Records are buffered: only Flush and Close tell that they reached the file.
    HRESULT WriteRecord(const char* text, int n);
    // Reads the next record into the read buffer (see Buffer). *count (when not NULL) receives
    // the number of bytes the buffer holds. E_ACCESSDENIED unless open for reading; E_FAIL at the
    // end of the file, for a record that ends early, a stored length below 0 or too long for the
    // buffer (nothing is read into it then), or codec text that does not decode. A codec text
    // whose count is 0 leaves the buffer holding the text as read.
    HRESULT ReadRecord(int* count);
    // The read buffer: the last record's bytes, always ended by a NUL.
    const char* Buffer() const { return m_readBuffer; }

    // Reads records while ReadRecord answers S_OK, appending each buffer's text up to its first
    // NUL, then CloseAndDelete in every case. E_POINTER for NULL out (nothing read or deleted);
    // otherwise *out = NULL first. E_FAIL when nothing was collected; E_OUTOFMEMORY when the
    // copy cannot be allocated. On S_OK *out is a block from the engine's allocator (x264_malloc)
    // of the text's length + 2 bytes, ended by two zero bytes; the caller frees it (x264_free).
    HRESULT ReadAll(char** out);

    LONG Mode() const { return m_mode; }
    const std::u16string& Name() const { return m_name; }
    bool IsOpen() const { return m_file != nullptr; }

private:
    FILE* m_file = nullptr;
    LONG m_mode = kModeClosed;
    std::u16string m_name;
    // Scratch storage of this object alone.
    std::string m_encoded;
    char m_readBuffer[kPassStatsReadBufferBytes] = {};
};
