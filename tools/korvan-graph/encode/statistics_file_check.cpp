/*
 * Decides before a pass runs whether a path can be written, or whether what it holds suits the
 * pictures to come. The write check opens the file, or creates and removes it. The read check
 * walks the record framing in the raw bytes, reads the same records again through
 * CAVCPassStatsFile, and then searches their joined text for picture size and count. The order
 * matters, because the framed count bounds the reader's loop and the text is complete only after
 * it. The first failure sets *error and ends the check.
 */
#include "encode/statistics_file_check.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "encoder/pass_stats_file.h"
#include "platform/win32/code_pages.h"

namespace korvan::host {
namespace {

// The header is a single GUID, compared byte for byte with PassStatsFileHeaderGuid; records begin
// right after it.
constexpr size_t kHeaderBytes = 16;
constexpr size_t kRecordHeadBytes = 8; // flags and length

std::string Named(const std::string& path) {
    return "the statistics file " + path;
}

int32_t LittleEndian32(const BYTE* p) {
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 |
                                static_cast<uint32_t>(p[3]) << 24);
}

// The records the file's framing holds, up to where it breaks off. *whole: the last one ends
// where the file does.
size_t FramedRecords(const std::vector<BYTE>& bytes, bool* whole, bool* negative) {
    // Starts past the header, so callers must have checked that the file has at least 16 bytes. A
    // 34-byte file whose first length is 10 moves pos from 16 to 34 and gives one whole record.
    size_t pos = kHeaderBytes, records = 0;
    *whole = true;
    *negative = false;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < kRecordHeadBytes) {
            *whole = false;
            break;
        }
        // The length is the second field of the record head; the flags before it play no part in
        // the framing.
        const int32_t n = LittleEndian32(bytes.data() + pos + 4);
        if (n < 0) {
            *negative = true;
            *whole = false;
            break;
        }
        // Subtracting from the size, rather than adding n to pos, cannot wrap: the head is known
        // to fit and n is not negative here.
        if (bytes.size() - pos - kRecordHeadBytes < static_cast<size_t>(n)) {
            *whole = false;
            break;
        }
        pos += kRecordHeadBytes + static_cast<size_t>(n);
        ++records;
    }
    return records;
}

// The picture size an options line states ("#options: 64x48 ..."); false when it states none.
bool OptionsSize(const std::string& text, long* width, long* height) {
    static const char kOptions[] = "#options: ";
    if (text.rfind(kOptions, 0) != 0)
        return false;
    char x = 0;
    // sizeof counts the terminating zero, hence the minus 1. From "64x48 ..." the stream takes 64,
    // the character x and 48, and leaves the rest unread.
    std::istringstream in(text.substr(sizeof(kOptions) - 1));
    return static_cast<bool>(in >> *width >> x >> *height) && x == 'x';
}

// The picture lines of the text: those after the options line that open with "in:".
int64_t PictureLines(const std::string& text) {
    int64_t lines = 0;
    // The search starts at the first newline, so the options line itself is never counted. A
    // newline at the very end compares an empty remainder, which does not match.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        lines += text.compare(at + 1, 3, "in:") == 0;
    return lines;
}

} // namespace

bool CheckStatisticsFileWritable(const std::string& path, std::string* error) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            *error = "cannot write " + Named(path) + ": it is a folder";
            return false;
        }
        // Opened without O_TRUNC, so statistics from an earlier run survive the check.
        const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            *error = "cannot write " + Named(path) + ": " + std::strerror(errno);
            return false;
        }
        close(fd);
        return true;
    }
    // O_EXCL makes the open fail if the file has appeared since stat, so the unlink below removes
    // only a file made here.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = "cannot create " + Named(path) + ": " + std::strerror(errno);
        return false;
    }
    close(fd);
    unlink(path.c_str());
    return true;
}

bool CheckStatisticsFileReadable(const std::string& path, const StatisticsInput& input,
                                 std::string* error, const std::string& shownAs) {
    const std::string& name = shownAs.empty() ? path : shownAs;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        *error = Named(name) + " cannot be read: " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = Named(name) + " is not a file";
        return false;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = Named(name) + " cannot be read: " + std::strerror(errno);
        return false;
    }
    const std::vector<BYTE> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    if (bytes.empty()) {
        *error = Named(name) + " is empty";
        return false;
    }
    if (bytes.size() < kHeaderBytes ||
        std::memcmp(bytes.data(), &PassStatsFileHeaderGuid, kHeaderBytes) != 0) {
        *error = Named(name) +
                 " is not a statistics file of this encoder (it does not begin with their header)";
        return false;
    }
    bool whole = false, negative = false;
    const size_t framed = FramedRecords(bytes, &whole, &negative);
    // Both hold only for a file of exactly 16 bytes; a broken first record has whole false and is
    // reported as record 1 below.
    if (framed == 0 && whole) {
        *error = Named(name) + " holds no statistics (only its header)";
        return false;
    }
    if (!whole) {
        *error = Named(name) + " is damaged: record " + std::to_string(framed + 1) +
                 (negative ? " states a length below 0" : " breaks off where the file ends");
        return false;
    }

    // The records as the encoder's own reader reads them.
    CAVCPassStatsFile file;
    // The reader opens path itself; shownAs is used only in messages.
    const std::u16string wide = KorvanToWide(CP_UTF8, path);
    if (FAILED(file.Open(CAVCPassStatsFile::kModeRead, wide.c_str()))) {
        *error = Named(name) + " cannot be opened by the encoder's statistics reader";
        return false;
    }
    std::string text;
    size_t read = 0;
    // Stopping at the framed count keeps the normal end of the file from being taken for a failed
    // read.
    for (; read < framed; ++read) {
        if (FAILED(file.ReadRecord(nullptr)))
            break;
        text += file.Buffer();
    }
    if (read < framed) {
        *error = Named(name) + " is damaged: record " + std::to_string(read + 1) + " of " +
                 std::to_string(framed) + " cannot be read";
        return false;
    }

    long width = 0, height = 0;
    if (!OptionsSize(text, &width, &height)) {
        *error = Named(name) + " holds no encoder statistics (they do not begin with the "
                               "encoder's options line)";
        return false;
    }
    if (width != input.width || height != input.height) {
        *error = Named(name) + " is of pictures of " + std::to_string(width) + "x" +
                 std::to_string(height) + "; the input's are " + std::to_string(input.width) + "x" +
                 std::to_string(input.height);
        return false;
    }
    const int64_t pictures = PictureLines(text);
    if (pictures == 0) {
        *error = Named(name) + " holds the statistics of no picture";
        return false;
    }
    // An unknown input count of 0 skips this comparison, but a file without picture lines has
    // already been refused.
    if (input.pictures > 0 && pictures != input.pictures) {
        *error = Named(name) + " holds the statistics of " + std::to_string(pictures) +
                 " pictures; the input has " + std::to_string(input.pictures);
        return false;
    }
    return true;
}

} // namespace korvan::host
