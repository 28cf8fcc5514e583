/*
 * Turns the pictures of a file into timed samples: each Next reads one I420 picture into m_i420,
 * converts it into the packet in m_format and stamps it from its picture number. That number,
 * m_pictures, is the only position kept here, so Rewind has to reset it along with the file. Types
 * and SampleBytes describe the same format and size that Next writes.
 */
#include "encode/yuv_picture_reader.h"

namespace korvan::host {

REFERENCE_TIME FrameDurationFor(int rateNum, int rateDen) {
    if (rateNum <= 0 || rateDen <= 0)
        return 0;
    // Doubling both sides and adding rateNum rounds to the nearest unit: 30000/1001 gives
    // 20020030000 / 60000 = 333667.
    return (static_cast<int64_t>(20000000) * rateDen + rateNum) / (2 * int64_t{rateNum});
}

CYuvPictureReader::CYuvPictureReader(std::unique_ptr<CYuvFileReader> file, const YuvVideoInfo& info,
                                     SourceFormat format, bool topDown)
    : m_file(std::move(file)), m_info(info), m_format(format), m_topDown(topDown) {}

std::vector<CMediaType> CYuvPictureReader::Types() const {
    std::vector<CMediaType> types;
    // A VIDEOINFOHEADER means square pixels: other pixels need their aspect stated.
    if (m_info.sarNum > 0 && m_info.sarDen > 0 && m_info.sarNum != m_info.sarDen)
        types.push_back(SourcePictureTypeWithAspect(m_format, m_info.width, m_info.height,
                                                    FrameDuration(), m_topDown, m_info.sarNum,
                                                    m_info.sarDen));
    types.push_back(
        SourcePictureType(m_format, m_info.width, m_info.height, FrameDuration(), m_topDown));
    return types;
}

size_t CYuvPictureReader::SampleBytes() const {
    return SourcePictureBytes(m_format, m_info.width, m_info.height);
}

REFERENCE_TIME CYuvPictureReader::TimeOf(int64_t n) const {
    // n * 10^7 * den / num, rounded, without the error of adding rounded durations.
    // 128 bits: a long file at a rate stated with a large denominator passes 64.
    const __int128 twice = static_cast<__int128>(n) * 20000000 * m_info.rateDen;
    // At 30000/1001 the starts are 0, 333667, 667333 and 1001000, where adding up 333667 would
    // give 1001001 for the last.
    return static_cast<REFERENCE_TIME>((twice + m_info.rateNum) / (2 * int64_t{m_info.rateNum}));
}

HRESULT CYuvPictureReader::Next(CompressedPacket* packet) {
    const HRESULT hr = m_file->ReadPicture(&m_i420);
    if (hr != S_OK)
        return hr;
    const int64_t n = m_pictures.load();
    packet->data.resize(SampleBytes());
    ConvertFromI420(m_format, m_topDown, m_info.width, m_info.height, m_i420.data(),
                    packet->data.data());
    packet->hasTime = true;
    packet->start = TimeOf(n);
    packet->stop = TimeOf(n + 1);
    packet->syncPoint = true;
    // The count moves only after a whole picture is converted, so a failed read leaves the
    // numbering as it was.
    m_pictures = n + 1;
    return S_OK;
}

bool CYuvPictureReader::Rewind(std::string* error) {
    if (!m_file->Rewind(error))
        return false;
    m_pictures = 0;
    return true;
}

} // namespace korvan::host
