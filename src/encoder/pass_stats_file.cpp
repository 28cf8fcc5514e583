/*
 * Stores text as length-prefixed records behind a fixed header and reads it back. Open must
 * succeed first and settles the direction; WriteRecord then encodes into m_encoded and appends,
 * while ReadAll loops over ReadRecord, which decodes in place in m_readBuffer. Close drops only
 * m_file: the mode and name outlive it, so the record methods test both mode and handle, and
 * CloseAndDelete still knows which file to remove.
 */
#include "encoder/pass_stats_file.h"

#include <cstdint>
#include <cstring>

#include "encoder/x264_exports.h"

#include "platform/win32/file_api.h"
#include "props/text_codec.h"
#include "props/text_value.h"

namespace {

constexpr size_t kHeaderBytes = sizeof(GUID);
static_assert(kHeaderBytes == 16, "the file starts with a GUID in its in-memory byte order");

// For example 0xFF000001 passes both tests, while 0x00000001 has an empty high byte and marks text
// stored as it is.
bool IsCodecText(DWORD flags) {
    return (flags & 0xFF000000u) != 0 && (flags & 1u) != 0;
}

bool WriteAll(FILE* file, const void* data, size_t n) {
    // With an item size of 1 the result counts bytes, so a short write shows. Success only means
    // that stdio took them.
    return n == 0 || std::fwrite(data, 1, n, file) == n;
}

bool ReadAllBytes(FILE* file, void* data, size_t n) {
    return n == 0 || std::fread(data, 1, n, file) == n;
}

// Both words of a record are little-endian 32-bit values.
void PutWord(BYTE* out, DWORD v) {
    // Shifting fixes the byte order whatever the host's: 0xFF000001 is written as 01 00 00 FF.
    out[0] = static_cast<BYTE>(v);
    out[1] = static_cast<BYTE>(v >> 8);
    out[2] = static_cast<BYTE>(v >> 16);
    out[3] = static_cast<BYTE>(v >> 24);
}

DWORD GetWord(const BYTE* in) {
    // Each byte is widened before its shift; as a promoted int, a top byte of 0x80 or more would
    // overflow into the sign.
    return DWORD(in[0]) | DWORD(in[1]) << 8 | DWORD(in[2]) << 16 | DWORD(in[3]) << 24;
}

} // namespace

HRESULT EncodeText64(std::string& out, const BYTE* data, int n) {
    if (n < 0)
        n = 0;
    return SUCCEEDED(PSEncodeText64(out, data, static_cast<size_t>(n))) ? S_OK : E_FAIL;
}

HRESULT DecodeText64(int* count, char* buffer, int length) {
    *count = 0;
    if (length < static_cast<int>(kPSCodecCountChars))
        return E_FAIL;
    // The count is read from characters 2 to 8, as the property framework's codec reads it.
    const LONG n = PSParseLong(std::string(buffer + 1, kPSCodecCountChars - 1));
    if (n == 0)
        return S_FALSE;
    // The upper bound also limits the write below. The count is not tied to length: a short text
    // may state 511, which puts the NUL at index 511, still inside ReadRecord's buffer.
    if (n < 0 || n > kPassStatsMaxDecodedBytes)
        return E_FAIL;
    BYTE* bytes = reinterpret_cast<BYTE*>(buffer);
    // Source and destination are the same memory, so the count had to be parsed before this call
    // overwrites it.
    PSDecodeSymbols64(buffer, static_cast<size_t>(length), bytes, static_cast<size_t>(n));
    buffer[n] = '\0';
    *count = static_cast<int>(n);
    return S_OK;
}

CAVCPassStatsFile::~CAVCPassStatsFile() {
    Close();
}

HRESULT CAVCPassStatsFile::Open(LONG mode, LPCWSTR path) {
    // Cleared first, so that after a failed Open CloseAndDelete has no earlier file's name to
    // delete.
    m_name.clear();
    Close();
    if (mode == kModeClosed)
        return S_FALSE;
    if (!path)
        return E_POINTER;
    const bool writing = mode == kModeWrite;
    m_file = _wfopen(path, writing ? u"wb" : u"rb");
    if (!m_file)
        return E_FAIL;
    bool sound;
    if (writing) {
        // Flushing the header at once lets an unwritable target fail here instead of at a later
        // Flush or Close.
        sound =
            WriteAll(m_file, &PassStatsFileHeaderGuid, kHeaderBytes) && std::fflush(m_file) == 0;
    } else {
        BYTE header[kHeaderBytes];
        sound = ReadAllBytes(m_file, header, kHeaderBytes) &&
                std::memcmp(header, &PassStatsFileHeaderGuid, kHeaderBytes) == 0;
    }
    if (!sound) {
        Close();
        return E_FAIL;
    }
    m_mode = writing ? kModeWrite : kModeRead;
    m_name = path;
    return S_OK;
}

HRESULT CAVCPassStatsFile::Close() {
    if (!m_file)
        return S_OK;
    // A write error stays with the stream; the close writes what is still buffered.
    const bool written = !std::ferror(m_file);
    const bool closed = std::fclose(m_file) == 0;
    // Dropped even when fclose fails, since the stream may not be used again after it.
    m_file = nullptr;
    return m_mode != kModeWrite || (written && closed) ? S_OK : E_FAIL;
}

HRESULT CAVCPassStatsFile::Flush() {
    if (m_mode != kModeWrite || !m_file)
        return E_ACCESSDENIED;
    // The error flag is tested too, because an earlier write may have failed although this flush
    // succeeds.
    return std::fflush(m_file) == 0 && !std::ferror(m_file) ? S_OK : E_FAIL;
}

void CAVCPassStatsFile::CloseAndDelete() {
    Close();
    if (!m_name.empty())
        DeleteFileW(m_name.c_str());
}

HRESULT CAVCPassStatsFile::WriteRecord(const char* text, int n) {
    if (!text)
        return E_POINTER;
    if (m_mode != kModeWrite || !m_file)
        return E_ACCESSDENIED;
    if (n < 0)
        n = 0;
    if (FAILED(EncodeText64(m_encoded, reinterpret_cast<const BYTE*>(text), n)))
        return E_FAIL;
    BYTE words[8];
    PutWord(words, kPassStatsCodecTextFlags);
    // The length is that of the encoded text, not n: 375 bytes become 508 characters, stored as FC
    // 01 00 00.
    PutWord(words + 4, static_cast<DWORD>(m_encoded.size()));
    if (!WriteAll(m_file, words, sizeof(words)) ||
        !WriteAll(m_file, m_encoded.data(), m_encoded.size()))
        return E_FAIL;
    return S_OK;
}

HRESULT CAVCPassStatsFile::ReadRecord(int* count) {
    if (count)
        *count = 0;
    if (m_mode != kModeRead || !m_file)
        return E_ACCESSDENIED;
    m_readBuffer[0] = '\0';
    BYTE words[8];
    if (!ReadAllBytes(m_file, words, 4) || !ReadAllBytes(m_file, words + 4, 4))
        return E_FAIL;
    const DWORD flags = GetWord(words);
    // Read as signed, so 0xFFFFFFFF becomes -1 and is refused instead of turning into a huge size.
    const int32_t stored = static_cast<int32_t>(GetWord(words + 4));
    // The stored text and its NUL must fit the buffer; a length that does not is never read.
    if (stored < 0 || stored >= kPassStatsReadBufferBytes)
        return E_FAIL;
    if (!ReadAllBytes(m_file, m_readBuffer, static_cast<size_t>(stored)))
        return E_FAIL;
    m_readBuffer[stored] = '\0';
    // Stays the stored length for plain records and for a codec count of 0; only a completed
    // decode replaces it.
    int held = stored;
    if (IsCodecText(flags)) {
        int decoded = 0;
        const HRESULT hr = DecodeText64(&decoded, m_readBuffer, stored);
        if (FAILED(hr)) {
            m_readBuffer[0] = '\0';
            return E_FAIL;
        }
        if (hr == S_OK)
            held = decoded;
    }
    if (count)
        *count = held;
    return S_OK;
}

HRESULT CAVCPassStatsFile::ReadAll(char** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    std::string text;
    // The end of the file and a damaged record stop the loop alike, so text read before the damage
    // is still returned.
    while (ReadRecord(nullptr) == S_OK)
        text.append(m_readBuffer);
    // Deleted before the result is judged, so the statistics can be collected only once, even if
    // the allocation below fails.
    CloseAndDelete();
    if (text.empty())
        return E_FAIL;
    // A text of 1000 bytes takes a block of 1002, with zeros at 1000 and 1001.
    char* block = static_cast<char*>(x264_malloc(static_cast<int64_t>(text.size()) + 2));
    if (!block)
        return E_OUTOFMEMORY;
    std::memcpy(block, text.data(), text.size());
    block[text.size()] = '\0';
    block[text.size() + 1] = '\0';
    *out = block;
    return S_OK;
}
