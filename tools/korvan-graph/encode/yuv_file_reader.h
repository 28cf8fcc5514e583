// CYuvFileReader: 8-bit 4:2:0 pictures from a YUV4MPEG2 file (.y4m) or from a raw file of I420
// pictures (.yuv), whose size and frame rate the caller states.
//
// YUV4MPEG2 headers must state W, H and F; the colour space tag may be C420, C420jpeg,
// C420paldv, C420mpeg2 or absent (4:2:0 all of them); any other C tag is refused. The
// interlacing (I) and pixel aspect (A) tags are reported; X tags are read past. Every picture is
// a FRAME line (its parameters ignored) and the planes Y, U, V.
#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>
#include <vector>

#include "platform/win32/windows.h"

namespace korvan::host {

struct YuvVideoInfo {
    LONG width = 0;
    LONG height = 0;
    int rateNum = 0; // pictures a second as a fraction
    int rateDen = 0;
    std::string colourTag; // the C tag's value; empty when absent (raw files too)
    char interlacing = 0;  // the I tag's letter (p, t, b or m); 0 when absent (raw files too)
    int sarNum = 0;        // the pixel aspect of the A tag; 0:0 when unknown or absent
    int sarDen = 0;
    int64_t pictures = 0; // in the file, when its size tells (see CYuvFileReader::PictureCount)
};

class CYuvFileReader {
public:
    CYuvFileReader() = default;
    ~CYuvFileReader();
    CYuvFileReader(const CYuvFileReader&) = delete;
    CYuvFileReader& operator=(const CYuvFileReader&) = delete;

    // A YUV4MPEG2 file. false with *error (one line, naming the file) when it cannot be opened,
    // is no YUV4MPEG2 file, lacks a picture size or frame rate, or is not 8-bit 4:2:0.
    bool OpenY4m(const std::string& path, YuvVideoInfo* info, std::string* error);
    // A raw file of I420 pictures of info's size and rate. false with *error when it cannot be
    // opened, the size or rate is not positive, or the file is not a whole number of pictures.
    bool OpenRaw(const std::string& path, const YuvVideoInfo& info, std::string* error);

    // The bytes of one I420 picture: w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2).
    size_t PictureBytes() const { return m_pictureBytes; }
    // The pictures the file holds as its size tells: a raw file's size over PictureBytes; a
    // YUV4MPEG2 file's rest after its header when every picture has a bare FRAME line. 0 when
    // the size does not tell (FRAME lines with parameters, a file that is no regular file).
    int64_t PictureCount() const { return m_pictureCount; }
    // The next picture into *picture (I420, PictureBytes() bytes): S_OK; S_FALSE after the last;
    // E_FAIL when the file ends inside a picture, a FRAME marker is missing, or reading fails
    // (ErrorText() says which).
    HRESULT ReadPicture(std::vector<BYTE>* picture);
    // Pictures read so far.
    int64_t PicturesRead() const { return m_pictures; }
    // Whether the file can be read again from its first picture (false for a pipe).
    bool CanRewind() const;
    // Back to the first picture, every count and error forgotten, without opening the file
    // again. false with *error (one line, naming the file) when the file cannot seek.
    bool Rewind(std::string* error);
    std::string ErrorText() const { return m_error; }

private:
    HRESULT Fail(const std::string& error);
    bool ReadLine(std::string* line, size_t limit);

    std::FILE* m_file = nullptr;
    std::string m_path;
    off_t m_firstPicture = 0; // where the first picture (its FRAME line) begins
    bool m_y4m = false;
    size_t m_pictureBytes = 0;
    int64_t m_pictureCount = 0;
    int64_t m_pictures = 0;
    std::string m_error;
};

// "WxH" as --size spells it, and "N/D" (or "N") as --fps does; false for anything else or
// values that are not positive.
bool ParsePictureSize(const std::string& text, LONG* width, LONG* height);
bool ParseFrameRate(const std::string& text, int* num, int* den);

} // namespace korvan::host
