#include "media/avformat_packet_reader.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "media/h264_media_types.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/pixdesc.h>
}

namespace korvan::host {
namespace {

constexpr AVRational kReferenceTimeBase = {1, 10000000};
constexpr REFERENCE_TIME kDefaultFrameDuration = 400000; // 25 pictures a second

constexpr int kNalSps = 7;

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

std::string Extension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return "";
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Whether an Annex-B access unit holds a NAL unit of type t.
bool HoldsNalType(const std::vector<BYTE>& d, int t) {
    for (size_t i = 0; i + 3 < d.size(); ++i)
        if (d[i] == 0 && d[i + 1] == 0 && d[i + 2] == 1) {
            if ((d[i + 3] & 0x1F) == t)
                return true;
            i += 2;
        }
    return false;
}

bool StartsWithStartCode(const uint8_t* d, int n) {
    return (n >= 3 && d[0] == 0 && d[1] == 0 && d[2] == 1) ||
           (n >= 4 && d[0] == 0 && d[1] == 0 && d[2] == 0 && d[3] == 1);
}

// The field order libavformat found on its look into the stream, read as ffmpeg's YUV4MPEG2
// writer reads it: the field shown first decides.
FieldOrder FieldOrderOf(AVFieldOrder order) {
    switch (order) {
    case AV_FIELD_TT:
    case AV_FIELD_TB:
        return FieldOrder::TopFirst;
    case AV_FIELD_BB:
    case AV_FIELD_BT:
        return FieldOrder::BottomFirst;
    default:
        return FieldOrder::Progressive;
    }
}

REFERENCE_TIME FrameDuration(AVFormatContext* format, AVStream* stream) {
    const AVRational rate = av_guess_frame_rate(format, stream, nullptr);
    if (rate.num > 0 && rate.den > 0)
        return av_rescale_q(1, av_inv_q(rate), kReferenceTimeBase);
    return kDefaultFrameDuration;
}

} // namespace

struct CAvFormatPacketReader::State {
    AVFormatContext* format = nullptr;
    AVPacket* packet = nullptr;
    int stream = -1;
    AVRational timeBase{1, 1};
    bool startCodes = true; // no decoder configuration: the packets are Annex-B
    REFERENCE_TIME frameDuration = kDefaultFrameDuration;
    int64_t firstTime = AV_NOPTS_VALUE;
    int64_t index = 0;
    // Parameter sets of the container in start-code form, for a first access unit without any.
    std::vector<BYTE> leadingParameterSets;

    ~State() {
        av_packet_free(&packet);
        avformat_close_input(&format);
    }
};

CAvFormatPacketReader::CAvFormatPacketReader() = default;
CAvFormatPacketReader::~CAvFormatPacketReader() = default;

bool CAvFormatPacketReader::Open(const std::string& path, H264StreamInfo* info,
                                 std::string* error) {
    auto state = std::make_unique<State>();
    // Annex-B files have no container to probe: name the format by the extension.
    const std::string ext = Extension(path);
    const AVInputFormat* forced =
        ext == "264" || ext == "h264" ? av_find_input_format("h264") : nullptr;
    int r = avformat_open_input(&state->format, path.c_str(), forced, nullptr);
    if (r < 0) {
        *error = "cannot open " + path + ": " + AvError(r);
        return false;
    }
    r = avformat_find_stream_info(state->format, nullptr);
    if (r < 0) {
        *error = "cannot read " + path + ": " + AvError(r);
        return false;
    }
    state->stream = av_find_best_stream(state->format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (state->stream < 0) {
        *error = path + " holds no video stream";
        return false;
    }
    AVStream* stream = state->format->streams[state->stream];
    const AVCodecParameters* par = stream->codecpar;
    if (par->codec_id != AV_CODEC_ID_H264) {
        *error = path + ": the video stream is " + avcodec_get_name(par->codec_id) + ", not H.264";
        return false;
    }
    if (par->width <= 0 || par->height <= 0) {
        *error = path + ": the picture size of the H.264 stream cannot be told";
        return false;
    }

    *info = H264StreamInfo();
    info->width = par->width;
    info->height = par->height;
    state->frameDuration = FrameDuration(state->format, stream);
    info->frameDuration = state->frameDuration;
    info->fieldOrder = FieldOrderOf(par->field_order);
    AVRational sar = par->sample_aspect_ratio;
    if (sar.num <= 0 || sar.den <= 0)
        sar = {1, 1};
    av_reduce(&info->aspectX, &info->aspectY, static_cast<int64_t>(par->width) * sar.num,
              static_cast<int64_t>(par->height) * sar.den, INT32_MAX);
    const AVRational stated = av_guess_sample_aspect_ratio(state->format, stream, nullptr);
    if (stated.num > 0 && stated.den > 0)
        av_reduce(&info->sarNum, &info->sarDen, stated.num, stated.den, INT32_MAX);
    info->range = par->color_range == AVCOL_RANGE_JPEG   ? ColourRange::Full
                  : par->color_range == AVCOL_RANGE_MPEG ? ColourRange::Limited
                                                         : ColourRange::Unstated;
    if (const AVPixFmtDescriptor* samples =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
        info->bitDepth = samples->comp[0].depth;
        info->chromaFormat = samples->nb_components < 3    ? 0
                             : samples->log2_chroma_w == 0 ? 3
                             : samples->log2_chroma_h == 0 ? 2
                                                           : 1;
    }
    // For progress only: the container's count, else (Matroska keeps none) its duration over the
    // frame duration. Annex-B files tell neither.
    if (stream->nb_frames > 0) {
        info->pictures = stream->nb_frames;
    } else if (!forced) {
        const double seconds =
            stream->duration != AV_NOPTS_VALUE
                ? static_cast<double>(stream->duration) * av_q2d(stream->time_base)
            : state->format->duration > 0
                ? static_cast<double>(state->format->duration) / AV_TIME_BASE
                : 0.0;
        if (seconds > 0 && state->frameDuration > 0)
            info->pictures =
                std::llround(seconds * 1e7 / static_cast<double>(state->frameDuration));
    }
    if (par->extradata_size > 0 && par->extradata[0] == 1) {
        if (FAILED(ParseAvcDecoderConfiguration(par->extradata,
                                                static_cast<size_t>(par->extradata_size), info))) {
            *error = path + ": the H.264 decoder configuration cannot be read";
            return false;
        }
        state->startCodes = false;
    } else if (StartsWithStartCode(par->extradata, par->extradata_size)) {
        state->leadingParameterSets.assign(par->extradata, par->extradata + par->extradata_size);
    }
    state->timeBase = stream->time_base;
    if (stream->start_time != AV_NOPTS_VALUE)
        state->firstTime = stream->start_time;
    state->packet = av_packet_alloc();
    if (!state->packet) {
        *error = "out of memory";
        return false;
    }
    m_state = std::move(state);
    return true;
}

HRESULT CAvFormatPacketReader::Next(CompressedPacket* out) {
    if (!m_state)
        return E_UNEXPECTED;
    State& s = *m_state;
    for (;;) {
        const int r = av_read_frame(s.format, s.packet);
        if (r == AVERROR_EOF)
            return S_FALSE;
        if (r < 0)
            return E_FAIL;
        if (s.packet->stream_index == s.stream && s.packet->size > 0)
            break;
        av_packet_unref(s.packet);
    }
    // A file cut short ends inside a sample its index still lists: the container hands out what
    // is left of it, marked, and then ends as if the stream were complete.
    if (s.packet->flags & AV_PKT_FLAG_CORRUPT) {
        av_packet_unref(s.packet);
        return E_FAIL;
    }
    out->data.assign(s.packet->data, s.packet->data + s.packet->size);
    if (s.startCodes && s.index == 0 && !s.leadingParameterSets.empty() &&
        !HoldsNalType(out->data, kNalSps))
        out->data.insert(out->data.begin(), s.leadingParameterSets.begin(),
                         s.leadingParameterSets.end());
    // Where decoding can start: the container's sync samples, or in Annex-B streams what
    // libavformat's parser finds: IDR access units, and those that a recovery point starts (an
    // I picture of an open GOP, intra refresh), which streams cut from a longer one begin with.
    out->syncPoint = (s.packet->flags & AV_PKT_FLAG_KEY) != 0;
    // An edit list that starts after a sync sample lists the samples before its start as ones
    // that are decoded but not shown.
    out->preroll = (s.packet->flags & AV_PKT_FLAG_DISCARD) != 0;
    // Packets without times (Annex-B files carry none) follow each other a frame duration apart.
    int64_t t = s.packet->pts != AV_NOPTS_VALUE ? s.packet->pts : s.packet->dts;
    if (t != AV_NOPTS_VALUE && s.firstTime == AV_NOPTS_VALUE)
        s.firstTime = t;
    if (t == AV_NOPTS_VALUE) {
        out->start = s.index * s.frameDuration;
        out->stop = out->start + s.frameDuration;
    } else {
        out->start = av_rescale_q(t - s.firstTime, s.timeBase, kReferenceTimeBase);
        const REFERENCE_TIME duration =
            s.packet->duration > 0
                ? av_rescale_q(s.packet->duration, s.timeBase, kReferenceTimeBase)
                : s.frameDuration;
        out->stop = out->start + duration;
    }
    out->hasTime = true;
    ++s.index;
    av_packet_unref(s.packet);
    return S_OK;
}

} // namespace korvan::host
