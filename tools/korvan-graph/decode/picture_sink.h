// Where decoded pictures go: a YUV4MPEG2 file (YV12 pictures, written as 4:2:0 in Y, U, V
// order, its header stating the pixel aspect and a stated range as ffmpeg writes them), a raw file
// (every picture's shown rows as the format lays them out, without row padding, top row first), or
// nowhere (counted only, for benchmarks).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "decode/picture_layout.h"
#include "media/colour_range.h"
#include "media/field_order.h"

namespace korvan::host {

class IPictureSink {
public:
    virtual ~IPictureSink() = default;
    // One picture of layout in buffer (size bytes): S_OK, or an error when it cannot be written.
    virtual HRESULT Write(const PictureLayout& layout, const BYTE* buffer, size_t size) = 0;
    // The stream ended: everything is on disk. S_OK or the write error.
    virtual HRESULT Finish() = 0;
};

class CNullPictureSink : public IPictureSink {
public:
    HRESULT Write(const PictureLayout&, const BYTE*, size_t) override { return S_OK; }
    HRESULT Finish() override { return S_OK; }
};

class CPictureFile : public IPictureSink {
public:
    enum class Container { Y4m, Raw };

    CPictureFile() = default;
    ~CPictureFile() override;
    CPictureFile(const CPictureFile&) = delete;
    CPictureFile& operator=(const CPictureFile&) = delete;

    // Creates (or truncates) path. false with *error when it cannot be. Messages call the file
    // name (path when not given: a temporary file is named as the output it becomes).
    bool Open(const std::string& path, Container container, std::string* error) {
        return Open(path, path, container, error);
    }
    bool Open(const std::string& path, const std::string& name, Container container,
              std::string* error);
    // How the pictures' fields were sampled, for a YUV4MPEG2 header (progressive unless set;
    // set before the first picture).
    void SetFieldOrder(FieldOrder order) { m_fieldOrder = order; }
    // The pixel aspect (0:0 unknown) and the sample range of the pictures, for a YUV4MPEG2
    // header (its A tag, and XCOLORRANGE when the range is stated). Set before the first
    // picture.
    void SetPixelAspect(int num, int den) {
        m_sarNum = num;
        m_sarDen = den;
    }
    void SetColourRange(ColourRange range) { m_range = range; }
    // E_INVALIDARG for a picture that is not YV12 in a YUV4MPEG2 file, or whose size differs
    // from the first picture's there, or a buffer too small for its layout; E_FAIL when the file
    // cannot be written.
    HRESULT Write(const PictureLayout& layout, const BYTE* buffer, size_t size) override;
    HRESULT Finish() override;
    // The first failure to write the file ("cannot write NAME: cause"); empty when none.
    const std::string& ErrorText() const { return m_error; }

private:
    HRESULT WriteBytes(const void* data, size_t n);
    HRESULT WritePlane(const PicturePlane& plane, const BYTE* buffer);

    HRESULT WriteFailed(int error);

    std::FILE* m_file = nullptr;
    std::string m_name;
    std::string m_error;
    Container m_container = Container::Raw;
    FieldOrder m_fieldOrder = FieldOrder::Progressive;
    int m_sarNum = 0;
    int m_sarDen = 0;
    ColourRange m_range = ColourRange::Unstated;
    bool m_headerWritten = false;
    LONG m_width = 0;
    LONG m_height = 0;
};

} // namespace korvan::host
