/*
 * Reads 4:2:0 pictures one at a time from a file opened by OpenY4m or OpenRaw, which settle the
 * picture size in bytes, the position of the first picture and, if the file size allows, the
 * picture count. ReadPicture depends on that state and moves through the file in order, with m_y4m
 * deciding whether a FRAME line is expected before the planes. A failed read leaves its text in
 * m_error and blocks further reads until Rewind clears it. The parsing helpers serve both the
 * header tags and the option texts.
 */
#include "encode/yuv_file_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace korvan::host {
namespace {

// Pictures larger than this on a side are refused.
constexpr LONG kMaxSide = 16384;
// YUV4MPEG2 header and FRAME lines are short; a longer line is no header.
constexpr size_t kMaxHeaderLine = 4096;

const char* const kColourTags[] = {"420", "420jpeg", "420paldv", "420mpeg2"};

// Chroma sides are rounded up, so a 5x3 picture has 15 luma bytes and two chroma planes of 3x2, 27
// bytes in all.
size_t I420Bytes(LONG w, LONG h) {
    const size_t cw = (static_cast<size_t>(w) + 1) / 2, ch = (static_cast<size_t>(h) + 1) / 2;
    return static_cast<size_t>(w) * static_cast<size_t>(h) + 2 * cw * ch;
}

// A positive decimal number of at most 9 digits filling text; 0 otherwise.
long PositiveNumber(const std::string& text) {
    // Nine digits reach at most 999999999, which fits a 32-bit int, so strtol cannot overflow and
    // the casts in ParseRatio lose nothing. Signs and spaces are refused as well.
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::strtol(text.c_str(), nullptr, 10);
}

bool ParseRatio(const std::string& text, char separator, int* num, int* den) {
    const size_t at = text.find(separator);
    // Without a separator substr takes the whole text and the denominator becomes 1: "25" gives
    // 25/1, while "30000/1001" is split at the slash. "25/" fails, as its second part is empty.
    // The outputs are written only when both parts are valid.
    const long n = PositiveNumber(text.substr(0, at));
    const long d = at == std::string::npos ? 1 : PositiveNumber(text.substr(at + 1));
    if (n <= 0 || d <= 0)
        return false;
    *num = static_cast<int>(n);
    *den = static_cast<int>(d);
    return true;
}

} // namespace

bool ParsePictureSize(const std::string& text, LONG* width, LONG* height) {
    int w = 0, h = 0;
    // ParseRatio would accept "64" as 64 to 1, so the x has to be looked for separately.
    if (!ParseRatio(text, 'x', &w, &h) || text.find('x') == std::string::npos || w > kMaxSide ||
        h > kMaxSide)
        return false;
    *width = w;
    *height = h;
    return true;
}

bool ParseFrameRate(const std::string& text, int* num, int* den) {
    return ParseRatio(text, '/', num, den);
}

CYuvFileReader::~CYuvFileReader() {
    if (m_file)
        std::fclose(m_file);
}

HRESULT CYuvFileReader::Fail(const std::string& error) {
    // Keeps the first error and returns E_FAIL, so that callers can report and return in one
    // statement.
    if (m_error.empty())
        m_error = error;
    return E_FAIL;
}

// Reads up to a newline and drops it. A line that the file's end cuts off counts as a failure,
// even if characters were read.
bool CYuvFileReader::ReadLine(std::string* line, size_t limit) {
    line->clear();
    for (;;) {
        const int c = std::fgetc(m_file);
        if (c == EOF)
            return false;
        if (c == '\n')
            return true;
        // Tested after the newline, so a line of exactly limit characters still passes; one more
        // character fails, which stops a binary file from being read in as one huge line.
        if (line->size() == limit)
            return false;
        line->push_back(static_cast<char>(c));
    }
}

bool CYuvFileReader::OpenY4m(const std::string& path, YuvVideoInfo* info, std::string* error) {
    m_path = path;
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    std::string header;
    if (!ReadLine(&header, kMaxHeaderLine) || header.rfind("YUV4MPEG2 ", 0) != 0) {
        *error = path + " is not a YUV4MPEG2 file (no \"YUV4MPEG2\" header line)";
        return false;
    }
    YuvVideoInfo found;
    bool haveRate = false, haveColour = false;
    // Ten is the length of "YUV4MPEG2 " with its space, so the first tag starts here.
    size_t pos = 10;
    while (pos < header.size()) {
        size_t end = header.find(' ', pos);
        if (end == std::string::npos)
            end = header.size();
        const std::string tag = header.substr(pos, end - pos);
        pos = end + 1;
        // Two spaces in a row give an empty tag, which must be skipped before tag[0] and substr(1)
        // are used.
        if (tag.empty())
            continue;
        const std::string value = tag.substr(1);
        switch (tag[0]) {
        case 'W':
        case 'H': {
            const long n = PositiveNumber(value);
            if (n <= 0 || n > kMaxSide) {
                *error = path + ": the header's picture size " + tag + " is not valid";
                return false;
            }
            (tag[0] == 'W' ? found.width : found.height) = static_cast<LONG>(n);
            break;
        }
        case 'F':
            // F0:0 is how a writer says it does not know the rate.
            if (value != "0:0" && !ParseRatio(value, ':', &found.rateNum, &found.rateDen)) {
                *error = path + ": the header's frame rate F" + value + " is not valid";
                return false;
            }
            // F0:0 passes the parsing but leaves haveRate false, so the header is refused below as
            // having no rate.
            haveRate = value != "0:0";
            break;
        case 'C':
            found.colourTag = value;
            haveColour = true;
            break;
        case 'I':
            // A value that is not exactly one letter is reported as '?', distinct from the 0 of an
            // absent tag.
            found.interlacing = value.size() == 1 ? value[0] : '?';
            break;
        case 'A':
            // A0:0 is how a writer says it does not know the aspect; a ratio that does not read
            // is taken as unknown too, since the pictures' bytes do not depend on it.
            if (!ParseRatio(value, ':', &found.sarNum, &found.sarDen))
                found.sarNum = found.sarDen = 0;
            break;
        default: // X: nothing the pictures' bytes depend on
            break;
        }
    }
    if (found.width == 0 || found.height == 0) {
        *error = path + ": the header states no picture size (W and H)";
        return false;
    }
    if (!haveRate) {
        *error = path + ": the header states no frame rate (F)";
        return false;
    }
    // An absent C tag is accepted, but a bare "C" with no value is not, since the empty text
    // matches no entry.
    if (haveColour && std::none_of(std::begin(kColourTags), std::end(kColourTags),
                                   [&](const char* t) { return found.colourTag == t; })) {
        *error = path + ": the pictures are C" + found.colourTag +
                 "; only 8-bit 4:2:0 is read (C420, C420jpeg, C420paldv, C420mpeg2)";
        return false;
    }
    m_y4m = true;
    m_firstPicture = ftello(m_file); // -1 for a pipe, which cannot be rewound anyway
    m_pictureBytes = I420Bytes(found.width, found.height);
    struct stat st;
    // The count assumes bare FRAME lines. At 64x48 a picture takes 4608 bytes and 4614 with its
    // line, so a 46190-byte file with a 50-byte header holds 10. If a remainder is left, the count
    // stays 0 and the file is still accepted.
    const uint64_t frameBytes = m_pictureBytes + 6; // "FRAME\n" and the planes
    const uint64_t headerBytes = header.size() + 1;
    if (fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<uint64_t>(st.st_size) >= headerBytes &&
        (static_cast<uint64_t>(st.st_size) - headerBytes) % frameBytes == 0)
        m_pictureCount =
            static_cast<int64_t>((static_cast<uint64_t>(st.st_size) - headerBytes) / frameBytes);
    // The caller's info is filled only now, so a refused header leaves it unchanged.
    found.pictures = m_pictureCount;
    *info = found;
    return true;
}

bool CYuvFileReader::OpenRaw(const std::string& path, const YuvVideoInfo& info,
                             std::string* error) {
    m_path = path;
    // Checking the sides before anything else also keeps m_pictureBytes above 0 for the division
    // below.
    if (info.width <= 0 || info.height <= 0 || info.width > kMaxSide || info.height > kMaxSide) {
        *error = path + ": a raw file needs its picture size (--size WxH)";
        return false;
    }
    if (info.rateNum <= 0 || info.rateDen <= 0) {
        *error = path + ": a raw file needs its frame rate (--fps N/D)";
        return false;
    }
    m_file = std::fopen(path.c_str(), "rb");
    if (!m_file) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    m_pictureBytes = I420Bytes(info.width, info.height);
    struct stat st;
    // A pipe has no usable size, so the whole-picture test is skipped and the count stays 0; a cut
    // picture then shows up in ReadPicture.
    const bool sized = fstat(fileno(m_file), &st) == 0 && S_ISREG(st.st_mode);
    if (sized && static_cast<uint64_t>(st.st_size) % m_pictureBytes != 0) {
        *error = path + " is not a whole number of " + std::to_string(info.width) + "x" +
                 std::to_string(info.height) + " I420 pictures (" + std::to_string(m_pictureBytes) +
                 " bytes each)";
        return false;
    }
    if (sized)
        m_pictureCount = static_cast<int64_t>(static_cast<uint64_t>(st.st_size) / m_pictureBytes);
    m_y4m = false;
    m_firstPicture = 0;
    return true;
}

bool CYuvFileReader::CanRewind() const {
    // Seeking by 0 from the current position moves nothing, but fails on a pipe, which makes it a
    // harmless probe.
    return m_file && m_firstPicture >= 0 && lseek(fileno(m_file), 0, SEEK_CUR) >= 0;
}

bool CYuvFileReader::Rewind(std::string* error) {
    if (!CanRewind() || fseeko(m_file, m_firstPicture, SEEK_SET) != 0) {
        *error = m_path + " cannot be read again from its start (a pipe is read only once)";
        return false;
    }
    // Clears the stream's error flag together with m_error, since ReadPicture consults both. The
    // picture count from the file size stays valid.
    std::clearerr(m_file);
    m_pictures = 0;
    m_error.clear();
    return true;
}

HRESULT CYuvFileReader::ReadPicture(std::vector<BYTE>* picture) {
    // Errors are sticky: after a failure the position may be inside a picture, so reading on would
    // return shifted planes.
    if (!m_error.empty())
        return E_FAIL;
    if (!m_file)
        return Fail("the picture file is not open");
    const std::string where = m_path + ": picture " + std::to_string(m_pictures + 1);
    if (m_y4m) {
        // One byte is read ahead to tell a clean end between pictures from a file that stops
        // inside a FRAME line. It is pushed back so that ReadLine sees the line from its first
        // letter.
        const int c = std::fgetc(m_file);
        if (c == EOF)
            return std::ferror(m_file) ? Fail("cannot read " + m_path) : S_FALSE;
        std::ungetc(c, m_file);
        std::string line;
        if (!ReadLine(&line, kMaxHeaderLine) || (line != "FRAME" && line.rfind("FRAME ", 0) != 0))
            return Fail(where + " has no FRAME line");
    }
    picture->resize(m_pictureBytes);
    const size_t got = std::fread(picture->data(), 1, m_pictureBytes, m_file);
    // A raw file has no marker, so its end shows only as a read of no bytes. In a YUV4MPEG2 file
    // the FRAME line has already promised a picture, so no bytes there means it is cut short.
    if (got == 0 && !m_y4m && std::feof(m_file))
        return S_FALSE;
    if (got != m_pictureBytes)
        return Fail(std::ferror(m_file) ? "cannot read " + m_path
                                        : where + " is cut short (the file ends inside it)");
    // Counted only once complete, so the number in an error text is that of the picture that
    // failed, starting from 1.
    ++m_pictures;
    return S_OK;
}

} // namespace korvan::host
