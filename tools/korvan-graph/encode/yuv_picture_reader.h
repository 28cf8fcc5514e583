// CYuvPictureReader: the pictures of a CYuvFileReader, converted into one source format, as the
// samples a source filter delivers (CPacketSourceFilter reads it on its streaming thread): one
// picture a sample, every one a sync point, timed from 0 at the file's frame rate.
#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "encode/source_picture_format.h"
#include "encode/yuv_file_reader.h"
#include "media/compressed_stream.h"

namespace korvan::host {

// 10^7 * den / num rounded: the 100-ns units between pictures at num / den a second.
REFERENCE_TIME FrameDurationFor(int rateNum, int rateDen);

class CYuvPictureReader : public IPacketReader {
public:
    CYuvPictureReader(std::unique_ptr<CYuvFileReader> file, const YuvVideoInfo& info,
                      SourceFormat format, bool topDown);

    // The next picture in the format, times start = n * 10^7 * den / num (rounded) and
    // stop = the next picture's start. S_FALSE after the last; E_FAIL when the file cannot be
    // read on (ErrorText).
    HRESULT Next(CompressedPacket* packet) override;

    // The types the source offers, preferred first: when the file states pixels that are not
    // square, the format with a VIDEOINFOHEADER2 stating the picture aspect; then the format
    // with a VIDEOINFOHEADER.
    std::vector<CMediaType> Types() const;
    size_t SampleBytes() const;
    REFERENCE_TIME FrameDuration() const {
        return FrameDurationFor(m_info.rateNum, m_info.rateDen);
    }
    // Pictures handed out so far (any thread).
    int64_t Pictures() const { return m_pictures.load(); }
    // The file's: whether it can be read again, and back to its first picture (the count too),
    // for another pass over the same opened file. Only while no graph reads it.
    bool CanRewind() const { return m_file->CanRewind(); }
    bool Rewind(std::string* error);
    // Once the stream ended: the file's error, empty when none.
    std::string ErrorText() const { return m_file->ErrorText(); }

private:
    REFERENCE_TIME TimeOf(int64_t n) const;

    std::unique_ptr<CYuvFileReader> m_file;
    YuvVideoInfo m_info;
    SourceFormat m_format;
    bool m_topDown;
    std::vector<BYTE> m_i420;
    std::atomic<int64_t> m_pictures{0};
};

} // namespace korvan::host
