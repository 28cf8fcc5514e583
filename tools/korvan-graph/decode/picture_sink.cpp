#include "decode/picture_sink.h"

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <numeric>

namespace korvan::host {
namespace {

// The frame rate of a YUV4MPEG2 header from a frame duration in 100-ns units (25 pictures a
// second when the type states none). Durations are rounded to 100 ns, so a rate within 0.01 %
// of a whole or an NTSC (1001) rate is taken as that rate.
void FrameRate(REFERENCE_TIME duration, int64_t* num, int64_t* den) {
    if (duration <= 0) {
        *num = 25;
        *den = 1;
        return;
    }
    const double rate = 1e7 / static_cast<double>(duration);
    // n / 1 pictures a second, and the NTSC rates n x 1000 / 1001.
    const struct { int64_t den, step; } kSnaps[] = {{1, 1}, {1001, 1000}};
    for (const auto& snap : kSnaps) {
        const int64_t n = std::llround(rate * snap.den / snap.step) * snap.step;
        if (n > 0 && std::fabs(static_cast<double>(n) / snap.den - rate) < rate * 1e-4) {
            *num = n;
            *den = snap.den;
            return;
        }
    }
    const int64_t g = std::gcd<int64_t, int64_t>(10000000, duration);
    *num = 10000000 / g;
    *den = duration / g;
}

// The interlacing letter of a YUV4MPEG2 header.
char InterlacingLetter(FieldOrder order) {
    switch (order) {
    case FieldOrder::TopFirst:
        return 't';
    case FieldOrder::BottomFirst:
        return 'b';
    case FieldOrder::Progressive:
        break;
    }
    return 'p';
}

// The X tag of a stated range, as ffmpeg's YUV4MPEG2 writer puts it.
const char* RangeTag(ColourRange range) {
    switch (range) {
    case ColourRange::Full:
        return " XCOLORRANGE=FULL";
    case ColourRange::Limited:
        return " XCOLORRANGE=LIMITED";
    case ColourRange::Unstated:
        break;
    }
    return "";
}

} // namespace

CPictureFile::~CPictureFile() {
    if (m_file)
        std::fclose(m_file);
}

bool CPictureFile::Open(const std::string& path, const std::string& name, Container container,
                        std::string* error) {
    m_file = std::fopen(path.c_str(), "wb");
    if (!m_file) {
        *error = "cannot create " + name + ": " + std::strerror(errno);
        return false;
    }
    m_name = name;
    m_container = container;
    return true;
}

HRESULT CPictureFile::WriteFailed(int error) {
    if (m_error.empty())
        m_error = "cannot write " + m_name + ": " + std::strerror(error);
    return E_FAIL;
}

HRESULT CPictureFile::WriteBytes(const void* data, size_t n) {
    return std::fwrite(data, 1, n, m_file) == n ? S_OK : WriteFailed(errno);
}

HRESULT CPictureFile::WritePlane(const PicturePlane& plane, const BYTE* buffer) {
    const BYTE* row = buffer + plane.offset;
    for (LONG r = 0; r < plane.rows; ++r, row += plane.pitch) {
        const HRESULT hr = WriteBytes(row, plane.rowBytes);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT CPictureFile::Write(const PictureLayout& layout, const BYTE* buffer, size_t size) {
    if (!m_file)
        return E_UNEXPECTED;
    if (size < layout.bufferBytes)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (m_container == Container::Y4m) {
        if (layout.format != PictureFormat::YV12)
            return E_INVALIDARG;
        if (!m_headerWritten) {
            int64_t num = 0, den = 0;
            FrameRate(layout.avgTimePerFrame, &num, &den);
            char header[160];
            const int n = std::snprintf(
                header, sizeof(header),
                "YUV4MPEG2 W%d H%d F%" PRId64 ":%" PRId64 " I%c A%d:%d C420mpeg2%s\n",
                static_cast<int>(layout.width), static_cast<int>(layout.height), num, den,
                InterlacingLetter(m_fieldOrder), m_sarNum > 0 && m_sarDen > 0 ? m_sarNum : 0,
                m_sarNum > 0 && m_sarDen > 0 ? m_sarDen : 0, RangeTag(m_range));
            hr = WriteBytes(header, static_cast<size_t>(n));
            if (FAILED(hr))
                return hr;
            m_headerWritten = true;
            m_width = layout.width;
            m_height = layout.height;
        } else if (layout.width != m_width || layout.height != m_height) {
            return E_INVALIDARG; // a YUV4MPEG2 stream has one picture size
        }
        static const char kFrame[] = "FRAME\n";
        hr = WriteBytes(kFrame, sizeof(kFrame) - 1);
        // YV12 keeps V before U; 4:2:0 files keep U first.
        for (int p : {0, 2, 1})
            if (SUCCEEDED(hr))
                hr = WritePlane(layout.planes[p], buffer);
        return hr;
    }
    for (int p = 0; p < layout.planeCount && SUCCEEDED(hr); ++p)
        hr = WritePlane(layout.planes[p], buffer);
    return hr;
}

HRESULT CPictureFile::Finish() {
    if (!m_file)
        return S_OK;
    int error = std::fflush(m_file) == 0 && !std::ferror(m_file) ? 0 : (errno ? errno : EIO);
    if (std::fclose(m_file) != 0 && error == 0)
        error = errno;
    m_file = nullptr;
    return error == 0 ? S_OK : WriteFailed(error);
}

} // namespace korvan::host
