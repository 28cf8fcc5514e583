/*
 * Turns an avcC record into a stream description, and a stream description into DirectShow media
 * types. ParseAvcDecoderConfiguration reads the SPS list and then the PPS list with one shared
 * position. H264SourceTypes packs the same lists, again SPS first, into the format block of the
 * length-prefixed types; a start-code stream gets a plain VIDEOINFOHEADER instead.
 */
#include "media/h264_media_types.h"

#include <algorithm>
#include <cstring>

namespace korvan::host {
namespace {

constexpr DWORD kFourCCH264 = MakeFourCC('H', '2', '6', '4');

VIDEOINFOHEADER VideoHeader(const H264StreamInfo& info, DWORD compression) {
    VIDEOINFOHEADER vih{};
    vih.rcSource = {0, 0, info.width, info.height};
    vih.rcTarget = vih.rcSource;
    vih.AvgTimePerFrame = info.frameDuration;
    vih.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    vih.bmiHeader.biWidth = info.width;
    vih.bmiHeader.biHeight = info.height;
    vih.bmiHeader.biPlanes = 1;
    vih.bmiHeader.biBitCount = 24;
    vih.bmiHeader.biCompression = compression;
    return vih;
}

// Callers pass blocks that are local to them. This works because SetFormat of the DirectShow base
// classes copies the bytes into the media type; the const_cast only satisfies its parameter type.
CMediaType CompressedVideoType(const GUID& subtype, const GUID& format, const BYTE* block,
                               ULONG size) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&subtype);
    type.SetFormatType(&format);
    type.SetTemporalCompression(TRUE);
    type.SetVariableSize();
    type.SetFormat(const_cast<BYTE*>(block), size);
    return type;
}

// The length goes first, high byte first, and its two bytes can state at most 65535, the same
// limit ReadParameterSets has on its input.
void AppendUnit(std::vector<BYTE>& out, const std::vector<BYTE>& unit) {
    out.push_back(static_cast<BYTE>(unit.size() >> 8));
    out.push_back(static_cast<BYTE>(unit.size()));
    out.insert(out.end(), unit.begin(), unit.end());
}

// Reads the parameter sets of one kind: a count (masked), then 2-byte lengths and units. Every
// one is kept: the stream may refer to each of their ids.
bool ReadParameterSets(const BYTE* d, size_t n, size_t* pos, BYTE countMask,
                       std::vector<std::vector<BYTE>>* sets) {
    if (*pos >= n)
        return false;
    // On success *pos ends just behind the last unit, which is where the next list's count byte
    // stands.
    const int count = d[(*pos)++] & countMask;
    for (int i = 0; i < count; ++i) {
        // *pos never exceeds n here, so the subtraction cannot wrap, whereas adding a length to
        // *pos would need its own overflow check.
        if (n - *pos < 2)
            return false;
        const size_t length = (static_cast<size_t>(d[*pos]) << 8) | d[*pos + 1];
        *pos += 2;
        if (length == 0 || n - *pos < length)
            return false;
        sets->emplace_back(d + *pos, d + *pos + length);
        *pos += length;
    }
    return count > 0;
}

} // namespace

// *info is written only after both lists have been read, so a rejected record leaves it unchanged.
// The minimum of 7 bytes is the five fixed ones plus the two count bytes.
HRESULT ParseAvcDecoderConfiguration(const BYTE* data, size_t size, H264StreamInfo* info) {
    // version, profile, compatibility, level, 6 bits reserved + length size - 1.
    if (!data || size < 7 || data[0] != 1)
        return E_INVALIDARG;
    size_t pos = 5;
    std::vector<std::vector<BYTE>> sps, pps;
    // The SPS count shares its byte with three reserved high bits, hence the mask 0x1F; the PPS
    // count uses all eight bits.
    if (!ReadParameterSets(data, size, &pos, 0x1F, &sps) ||
        !ReadParameterSets(data, size, &pos, 0xFF, &pps))
        return E_INVALIDARG;
    info->framing = NalFraming::LengthPrefixed;
    info->profile = data[1];
    info->level = data[3];
    info->nalLengthSize = (data[4] & 0x03) + 1;
    info->sps = std::move(sps);
    info->pps = std::move(pps);
    return S_OK;
}

std::vector<CMediaType> H264SourceTypes(const H264StreamInfo& info) {
    if (info.framing == NalFraming::StartCodes) {
        const VIDEOINFOHEADER vih = VideoHeader(info, kFourCCH264);
        return {CompressedVideoType(MEDIASUBTYPE_H264, FORMAT_VideoInfo,
                                    reinterpret_cast<const BYTE*>(&vih), sizeof(vih))};
    }
    std::vector<BYTE> sequenceHeader;
    for (const std::vector<BYTE>& unit : info.sps)
        AppendUnit(sequenceHeader, unit);
    for (const std::vector<BYTE>& unit : info.pps)
        AppendUnit(sequenceHeader, unit);
    const size_t headerOffset = offsetof(MPEG2VIDEOINFO, dwSequenceHeader);
    // MPEG2VIDEOINFO ends in a one-element array that the sequence header overruns, so the block
    // grows with the header but never falls below the struct's own size. An SPS of 25 bytes and a
    // PPS of 4 give 27 + 6 = 33 header bytes.
    std::vector<BYTE> block(std::max(sizeof(MPEG2VIDEOINFO), headerOffset + sequenceHeader.size()),
                            0);
    MPEG2VIDEOINFO mpeg2{};
    const VIDEOINFOHEADER vih = VideoHeader(info, kSubtypeAvc1.Data1);
    mpeg2.hdr.rcSource = vih.rcSource;
    mpeg2.hdr.rcTarget = vih.rcTarget;
    mpeg2.hdr.AvgTimePerFrame = vih.AvgTimePerFrame;
    mpeg2.hdr.dwPictAspectRatioX = static_cast<DWORD>(info.aspectX);
    mpeg2.hdr.dwPictAspectRatioY = static_cast<DWORD>(info.aspectY);
    mpeg2.hdr.bmiHeader = vih.bmiHeader;
    mpeg2.cbSequenceHeader = static_cast<DWORD>(sequenceHeader.size());
    mpeg2.dwProfile = info.profile;
    mpeg2.dwLevel = info.level;
    mpeg2.dwFlags = static_cast<DWORD>(info.nalLengthSize);
    // Only the part before the array is copied from the struct; the sequence header then starts
    // exactly at headerOffset.
    std::memcpy(block.data(), &mpeg2, headerOffset);
    std::copy(sequenceHeader.begin(), sequenceHeader.end(), block.begin() + headerOffset);
    const ULONG size = static_cast<ULONG>(block.size());
    return {CompressedVideoType(kSubtypeAvc1, FORMAT_MPEG2Video, block.data(), size),
            CompressedVideoType(MEDIASUBTYPE_H264, FORMAT_MPEG2Video, block.data(), size)};
}

} // namespace korvan::host
