/*
 * Muxes H.264 access units into MP4 or Matroska through libavformat, with all times counted in
 * whole pictures until a packet is made. Open prepares the context and the file, and the first
 * Write builds the header from that unit's parameter sets. Each Write then adds the unit to both
 * the display order and the pending queue, and WriteReady sends on the units whose display
 * position is known. Finish drains the queue, writes the trailer and closes the file. The first
 * error is kept in the state and makes every later call fail.
 */
#include "encode/container_stream_file.h"

#include <cmath>
#include <deque>
#include <vector>

#include "media/avc_configuration.h"
#include "media/display_order.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

namespace korvan::host {
namespace {

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}

const char* MuxerName(StreamContainer container) {
    return container == StreamContainer::Mp4 ? "mp4" : "matroska";
}

struct PendingUnit {
    std::vector<BYTE> sample; // length-prefixed
    int64_t dts;              // in pictures
    bool key;
};

} // namespace

struct CContainerStreamFile::State {
    std::string name; // of the file, in messages
    AVFormatContext* format = nullptr;
    AVStream* stream = nullptr;
    AVRational pictureTime{1, 25}; // one tick per picture
    REFERENCE_TIME frameDuration = 400000;
    bool headerWritten = false;
    bool finished = false;
    std::string error;
    CDisplayOrder order;
    std::deque<PendingUnit> pending;
    int64_t units = 0;
    int64_t firstDts = 0;
    int64_t lastDts = 0;

    // Also cleans up after an Open that failed halfway or a stream that was never finished.
    // avio_closep sets pb to null, so after a complete Finish only the context is left to free.
    ~State() {
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }

    HRESULT Fail(const std::string& text) {
        if (error.empty())
            error = text;
        return E_FAIL;
    }

    HRESULT WriteHeader(const AccessUnit& unit);
    HRESULT WriteReady();
};

HRESULT CContainerStreamFile::State::WriteHeader(const AccessUnit& unit) {
    CParameterSets sets;
    const NalUnit* spsUnit = nullptr;
    const NalUnit* ppsUnit = nullptr;
    const std::vector<NalUnit> units = SplitAnnexB(unit.data, unit.size);
    for (const NalUnit& nal : units) {
        // The first SPS and the first PPS of the unit are used. The pointers refer to elements of
        // units, which must therefore stay unchanged until the record is built.
        if (nal.Type() == kNalSps && !spsUnit)
            spsUnit = &nal;
        if (nal.Type() == kNalPps && !ppsUnit)
            ppsUnit = &nal;
    }
    SequenceParameterSet sps;
    if (!spsUnit || !ppsUnit)
        return Fail(name + ": the stream does not begin with its SPS and PPS");
    if (!ParseSequenceParameterSet(*spsUnit, &sps))
        return Fail(name + ": the stream's SPS cannot be read");
    const std::vector<BYTE> record = BuildAvcDecoderConfiguration(*spsUnit, *ppsUnit, sps);

    AVCodecParameters* par = stream->codecpar;
    // libavformat frees extradata together with the codec parameters, so it has to come from
    // libavutil's allocator. The zeroed padding after the record is required because bitstream
    // readers may read past its end.
    par->extradata =
        static_cast<uint8_t*>(av_mallocz(record.size() + AV_INPUT_BUFFER_PADDING_SIZE));
    if (!par->extradata)
        return Fail("out of memory");
    std::copy(record.begin(), record.end(), par->extradata);
    par->extradata_size = static_cast<int>(record.size());
    // The muxer may replace stream->time_base during this call, which is why WriteReady rescales
    // each packet's times instead of using picture counts directly.
    const int r = avformat_write_header(format, nullptr);
    if (r < 0)
        return Fail("cannot write " + name + ": " + AvError(r));
    headerWritten = true;
    return S_OK;
}

// Sends units from the front of the queue, in decoding order, until one has no known display
// position yet. pending and order describe the same units and must be added to and popped
// together, or positions would go to the wrong samples.
HRESULT CContainerStreamFile::State::WriteReady() {
    const int depth = order.ReorderDepth();
    int64_t position = 0;
    while (!pending.empty() && order.FrontReady(&position)) {
        PendingUnit& unit = pending.front();
        AVPacket* packet = av_packet_alloc();
        if (!packet || av_new_packet(packet, static_cast<int>(unit.sample.size())) < 0) {
            av_packet_free(&packet);
            return Fail("out of memory");
        }
        std::copy(unit.sample.begin(), unit.sample.end(), packet->data);
        packet->stream_index = stream->index;
        // The first picture shown is shown at the stream's start; the units decoded before it
        // are decoded before that, at negative times, as x264 and ffmpeg write them.
        packet->dts = unit.dts - depth;
        // With a depth of 1, a first time of 0 and three units shown at positions 0, 2 and 1, the
        // decoding times are -1, 0 and 1 and the presentation times 0, 2 and 1, so none is shown
        // before it is decoded.
        packet->pts = firstDts + position;
        packet->duration = 1;
        if (unit.key)
            packet->flags |= AV_PKT_FLAG_KEY;
        // Converts both times and the duration from pictures to the muxer's ticks: at 25 pictures
        // a second and a time base of 1/1000, picture 3 becomes 120.
        av_packet_rescale_ts(packet, pictureTime, stream->time_base);
        // The muxer takes over the packet's data even when it fails, so the call below frees only
        // the emptied packet structure.
        const int r = av_interleaved_write_frame(format, packet);
        av_packet_free(&packet);
        if (r < 0)
            return Fail("cannot write " + name + ": " + AvError(r));
        pending.pop_front();
        order.PopFront();
    }
    return S_OK;
}

CContainerStreamFile::CContainerStreamFile() : m_state(std::make_unique<State>()) {}
CContainerStreamFile::~CContainerStreamFile() = default;

bool CContainerStreamFile::Open(const std::string& path, StreamContainer container, LONG width,
                                LONG height, int rateNum, int rateDen, REFERENCE_TIME frameDuration,
                                std::string* error) {
    return Open(path, path, container, width, height, rateNum, rateDen, frameDuration, error);
}

bool CContainerStreamFile::Open(const std::string& path, const std::string& name,
                                StreamContainer container, LONG width, LONG height, int rateNum,
                                int rateDen, REFERENCE_TIME frameDuration, std::string* error) {
    State& s = *m_state;
    s.name = name;
    if (rateNum <= 0 || rateDen <= 0 || frameDuration <= 0) {
        *error = "the stream's frame rate is unknown";
        return false;
    }
    // The time base is the inverse of the rate: 30000/1001 pictures a second give ticks of
    // 1001/30000 s.
    s.pictureTime = {rateDen, rateNum};
    s.frameDuration = frameDuration;
    int r = avformat_alloc_output_context2(&s.format, nullptr, MuxerName(container), path.c_str());
    if (r < 0 || !s.format) {
        *error = "cannot write " + name + ": " + AvError(r);
        return false;
    }
    s.stream = avformat_new_stream(s.format, nullptr);
    if (!s.stream) {
        *error = "out of memory";
        return false;
    }
    // Only a request to the muxer, which settles the final value when the header is written.
    s.stream->time_base = s.pictureTime;
    s.stream->avg_frame_rate = {rateNum, rateDen};
    AVCodecParameters* par = s.stream->codecpar;
    par->codec_type = AVMEDIA_TYPE_VIDEO;
    par->codec_id = AV_CODEC_ID_H264;
    par->width = width;
    par->height = height;
    r = avio_open(&s.format->pb, path.c_str(), AVIO_FLAG_WRITE);
    if (r < 0) {
        *error = "cannot create " + name + ": " + AvError(r);
        return false;
    }
    return true;
}

HRESULT CContainerStreamFile::Write(const AccessUnit& unit) {
    State& s = *m_state;
    if (!s.error.empty())
        return E_FAIL;
    if (!s.format || s.finished)
        return s.Fail("the stream file is not open");
    // Rounding to whole pictures absorbs the error of 100-ns times: with a duration of 333667, a
    // start of 1001000 is 2.99997 pictures and becomes 3. A unit without a time follows the last
    // one by one picture, starting at 0.
    const int64_t dts =
        unit.hasTime
            ? std::llround(static_cast<double>(unit.start) / static_cast<double>(s.frameDuration))
            : (s.units == 0 ? 0 : s.lastDts + 1);
    // Compared after rounding, so units that are too close fail as well: with a duration of
    // 400000, starts of 400000 and 500000 both become 1.
    if (s.units > 0 && dts <= s.lastDts)
        return s.Fail(s.name + ": access unit " + std::to_string(s.units) +
                      ": decoding times do not increase");
    if (!s.headerWritten && FAILED(s.WriteHeader(unit)))
        return E_FAIL;
    std::string error;
    if (!s.order.Add(unit.data, unit.size, &error))
        return s.Fail(s.name + ": " + error);
    if (s.units == 0)
        s.firstDts = dts;
    s.lastDts = dts;
    ++s.units;
    s.pending.push_back({ToLengthPrefixed(unit.data, unit.size), dts, unit.syncPoint});
    return s.WriteReady();
}

HRESULT CContainerStreamFile::Finish() {
    State& s = *m_state;
    if (!s.error.empty())
        return E_FAIL;
    if (!s.format || s.finished)
        return s.Fail("the stream file is not open");
    // A header that failed to be written has already left an error, so reaching this means that no
    // unit came.
    if (!s.headerWritten)
        return s.Fail("no access unit to write into " + s.name);
    // The order must learn that the stream has ended before WriteReady runs, so that units still
    // waiting for later pictures can be placed and written.
    s.order.Finish();
    if (FAILED(s.WriteReady()))
        return E_FAIL;
    // Set before the trailer, so that a second Finish is refused whether or not the trailer
    // succeeds.
    s.finished = true;
    int r = av_write_trailer(s.format);
    if (r < 0)
        return s.Fail("cannot write " + s.name + ": " + AvError(r));
    // Closing flushes the buffered output, so a write error may show only here.
    r = avio_closep(&s.format->pb);
    if (r < 0)
        return s.Fail("cannot write " + s.name + ": " + AvError(r));
    return S_OK;
}

std::string CContainerStreamFile::ErrorText() const {
    return m_state->error;
}

} // namespace korvan::host
