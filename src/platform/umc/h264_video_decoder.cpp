#include "platform/umc/h264_video_decoder.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "platform/umc/frame_normaliser.h"
#include "platform/umc/picture_converter.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace UMC {
namespace {

struct CodecContextDeleter {
    void operator()(AVCodecContext* p) const { avcodec_free_context(&p); }
};
struct ParserDeleter {
    void operator()(AVCodecParserContext* p) const { av_parser_close(p); }
};
struct FrameDeleter {
    void operator()(AVFrame* p) const { av_frame_free(&p); }
};
struct PacketDeleter {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};

// A time the caller gave, or -1.0 (unknown) for a negative or not-a-number one.
Ipp64f KnownTimeOr(Ipp64f seconds) {
    return seconds >= 0.0 ? seconds : -1.0;
}

FrameType FrameTypeOf(const AVFrame* f) {
    switch (f->pict_type) {
    case AV_PICTURE_TYPE_I:
    case AV_PICTURE_TYPE_SI:
        return I_PICTURE;
    case AV_PICTURE_TYPE_B:
        return B_PICTURE;
    default:
        return f->key_frame ? I_PICTURE : P_PICTURE;
    }
}

// Input reaches the parser through a window of this many bytes.
constexpr size_t kWindowSize = 64 * 1024;

// Decode errors in a row that are taken as belonging to held pictures before the context is
// taken as broken.
constexpr int kMaxErrorsInARow = 1024;

// How many units' marks a session keeps, and as many more as it has threads. A unit's picture
// leaves libavcodec at most a few dozen units after the unit went in (a reordering delay of at
// most 16 pictures, one picture in flight per frame thread), so every picture finds its marks.
constexpr size_t kUnitRecords = 1024;

// What the input in which a unit began said of it: its time and whether it is preroll.
struct InputMarks {
    Ipp64f time = -1.0;
    bool preroll = false;
};

} // namespace

struct H264VideoDecoder::Session {
    enum class Phase { Decoding, Draining, Drained };

    H264VideoDecoderParams params;
    std::unique_ptr<AVCodecContext, CodecContextDeleter> codec;
    std::unique_ptr<AVCodecParserContext, ParserDeleter> parser;
    std::unique_ptr<AVFrame, FrameDeleter> frame;
    std::unique_ptr<AVPacket, PacketDeleter> pending; // parsed, not yet taken by the decoder
    bool hasPending = false;
    std::vector<Ipp8u> initial; // initial data, with the padding the parser reads past the end
    size_t initialSize = 0;
    size_t initialUsed = 0;
    std::vector<Ipp8u> window; // input on its way to the parser, padded likewise
    // Where in the parsed byte stream each input's marks begin (offset, marks), oldest first;
    // the parser counts offsets from its start.
    std::deque<std::pair<int64_t, InputMarks>> inputs;
    int64_t parsedBytes = 0;
    // The marks of the units handed to libavcodec, by unit number: a unit's number travels as
    // its pts, which libavcodec hands on to the unit's picture whatever the reordering, and the
    // picture finds its marks here. A slot holds the unit number it was last written for.
    std::vector<std::pair<int64_t, InputMarks>> units;
    int64_t nextUnit = 0;
    Phase phase = Phase::Decoding;
    bool parserFlushed = false;
    int stalls = 0; // turns in a row in which the decoder refused the pending unit
    bool endSent = false;
    FrameNormaliser normaliser;
    PictureConverter converter;
    std::vector<Ipp8u> canvas;
    Ipp32s lastWidth = 0;
    Ipp32s lastHeight = 0;

    // What one turn of the engine leaves the caller to do.
    enum class Turn {
        Return, // a picture was written, or a failure: answer with the result
        Again,  // something moved (a picture dropped, a unit taken): turn again
        Feed,   // nothing ready and nothing pending: the decoder needs bytes
    };

    Status Open();
    // Takes a ready picture into picture, else hands the pending unit to the decoder.
    // *received is the decoder's answer to the request for a picture.
    Turn Pump(VideoData* picture, Status* result, int* received);
    // Turns the engine until it answers; feed (given the decoder's last answer) supplies bytes
    // or ends the call with its answer.
    template <class Feed> Status Run(VideoData* picture, Feed feed);
    Status Restart();
    Status Decode(MediaData* input, VideoData* picture);
    Status Drain(VideoData* picture);
    // One parser step over padded bytes, into the pending packet; the bytes it took.
    Status Parse(const Ipp8u* data, size_t size, size_t* used);
    // The marks of the input in which the byte at offset of the parsed stream arrived.
    InputMarks MarksAt(int64_t offset);
    // A number for a unit with these marks, to travel as its pts.
    int64_t NumberUnit(const InputMarks& marks);
    // The marks of the unit whose number a picture carries (none for an unknown number).
    InputMarks MarksOfUnit(int64_t number) const;
    Status ParseInput(MediaData* input, const InputMarks& marks);
    Status ParseInitial();
    // Hands the pending packet to the decoder. *taken is false when the decoder must give
    // out a picture first.
    Status SendPending(bool* taken);
    // Writes a received frame into picture; UMC_ERR_UNSUPPORTED when it cannot be shown.
    Status Deliver(VideoData* picture);
    Status FitToPicture(const YuvImage& decoded, VideoData* picture, YuvImage* fitted);
};

Status H264VideoDecoder::Session::Open() {
    const AVCodec* h264 = avcodec_find_decoder(AV_CODEC_ID_H264);
    if (!h264)
        return UMC_ERR_INIT;
    codec.reset(avcodec_alloc_context3(h264));
    frame.reset(av_frame_alloc());
    pending.reset(av_packet_alloc());
    if (!codec || !frame || !pending)
        return UMC_ERR_ALLOC;
    codec->thread_count = params.numThreads;
    codec->thread_type = FF_THREAD_FRAME;
    if (avcodec_open2(codec.get(), h264, nullptr) < 0)
        return UMC_ERR_INIT;
    parser.reset(av_parser_init(AV_CODEC_ID_H264));
    return parser ? UMC_OK : UMC_ERR_INIT;
}

Status H264VideoDecoder::Session::Restart() {
    avcodec_flush_buffers(codec.get());
    // The parser has no flush of its own; a new one forgets the held bytes.
    parser.reset(av_parser_init(AV_CODEC_ID_H264));
    if (!parser)
        return UMC_ERR_ALLOC;
    av_packet_unref(pending.get());
    hasPending = false;
    inputs.clear();
    parsedBytes = 0;
    phase = Phase::Decoding;
    parserFlushed = endSent = false;
    return UMC_OK;
}

Status H264VideoDecoder::Session::ParseInput(MediaData* input, const InputMarks& marks) {
    // The parser reads a little past the bytes it is given, so the caller's bytes go through a
    // padded window; only what the parser takes is consumed from the input.
    const size_t size = std::min(input->GetDataSize(), kWindowSize);
    std::memcpy(window.data(), input->GetDataPointer(), size);
    std::memset(window.data() + size, 0, AV_INPUT_BUFFER_PADDING_SIZE);
    if (inputs.empty() || inputs.back().second.time != marks.time ||
        inputs.back().second.preroll != marks.preroll)
        inputs.emplace_back(parsedBytes, marks);
    size_t used = 0;
    if (Status s = Parse(window.data(), size, &used); s != UMC_OK)
        return s;
    input->MoveDataPointer(used);
    // The parser takes bytes or hands out a unit on every step; anything else would spin.
    return used == 0 && !hasPending ? UMC_ERR_FAILED : UMC_OK;
}

Status H264VideoDecoder::Session::ParseInitial() {
    size_t used = 0;
    // Bytes past a step's end are the initial data's own or its padding.
    const size_t size = std::min(initialSize - initialUsed, kWindowSize);
    if (Status s = Parse(initial.data() + initialUsed, size, &used); s != UMC_OK)
        return s;
    initialUsed += used;
    return used == 0 && !hasPending ? UMC_ERR_FAILED : UMC_OK;
}

InputMarks H264VideoDecoder::Session::MarksAt(int64_t offset) {
    // Older inputs than the one the unit began in are done with: units leave in stream order.
    while (inputs.size() > 1 && inputs[1].first <= offset)
        inputs.pop_front();
    return inputs.empty() || inputs.front().first > offset ? InputMarks{} : inputs.front().second;
}

int64_t H264VideoDecoder::Session::NumberUnit(const InputMarks& marks) {
    const int64_t number = nextUnit++;
    units[static_cast<size_t>(number) % units.size()] = {number, marks};
    return number;
}

InputMarks H264VideoDecoder::Session::MarksOfUnit(int64_t number) const {
    if (number < 0)
        return {};
    const auto& slot = units[static_cast<size_t>(number) % units.size()];
    return slot.first == number ? slot.second : InputMarks{};
}

Status H264VideoDecoder::Session::Parse(const Ipp8u* data, size_t size, size_t* used) {
    uint8_t* out = nullptr;
    int outSize = 0;
    const int took = av_parser_parse2(parser.get(), codec.get(), &out, &outSize, data,
                                      static_cast<int>(size), AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
    *used = took < 0 ? size : static_cast<size_t>(took);
    parsedBytes += static_cast<int64_t>(*used);
    if (outSize <= 0)
        return UMC_OK;
    if (av_new_packet(pending.get(), outSize) < 0)
        return UMC_ERR_ALLOC;
    std::memcpy(pending->data, out, static_cast<size_t>(outSize));
    // The parser's own time keeping ties a time to a unit only when one input holds one unit;
    // the unit's start offset finds its input whatever the cut.
    pending->pts = NumberUnit(MarksAt(parser->frame_offset));
    if (parser->key_frame == 1)
        pending->flags |= AV_PKT_FLAG_KEY;
    hasPending = true;
    return UMC_OK;
}

Status H264VideoDecoder::Session::SendPending(bool* taken) {
    const int r = avcodec_send_packet(codec.get(), pending.get());
    *taken = r != AVERROR(EAGAIN);
    if (!*taken)
        return UMC_OK;
    // A packet the decoder refuses as invalid is dropped like any undecodable data.
    av_packet_unref(pending.get());
    hasPending = false;
    return r == AVERROR(ENOMEM) ? UMC_ERR_ALLOC : UMC_OK;
}

Status H264VideoDecoder::Session::FitToPicture(const YuvImage& decoded, VideoData* picture,
                                               YuvImage* fitted) {
    const Ipp32s w = picture->GetWidth(), h = picture->GetHeight();
    const Ipp32s cw = (w + 1) / 2, ch = (h + 1) / 2;
    const size_t luma = static_cast<size_t>(w) * h, chroma = static_cast<size_t>(cw) * ch;
    canvas.resize(luma + 2 * chroma);
    Ipp8u* y = canvas.data();
    Ipp8u* u = y + luma;
    Ipp8u* v = u + chroma;
    std::memset(y, decoded.range == COLOR_RANGE_FULL ? 0 : 16, luma);
    std::memset(u, 128, 2 * chroma);
    const Ipp32s cutW = std::min(w, decoded.width), cutH = std::min(h, decoded.height);
    const Ipp32s cutCw = std::min(cw, (decoded.width + 1) / 2);
    const Ipp32s cutCh = std::min(ch, (decoded.height + 1) / 2);
    for (Ipp32s r = 0; r < cutH; ++r)
        std::memcpy(y + static_cast<size_t>(r) * w,
                    decoded.y + static_cast<ptrdiff_t>(r) * decoded.yPitch,
                    static_cast<size_t>(cutW));
    for (Ipp32s r = 0; r < cutCh; ++r) {
        std::memcpy(u + static_cast<size_t>(r) * cw,
                    decoded.u + static_cast<ptrdiff_t>(r) * decoded.uPitch,
                    static_cast<size_t>(cutCw));
        std::memcpy(v + static_cast<size_t>(r) * cw,
                    decoded.v + static_cast<ptrdiff_t>(r) * decoded.vPitch,
                    static_cast<size_t>(cutCw));
    }
    *fitted = decoded;
    fitted->y = y;
    fitted->u = u;
    fitted->v = v;
    fitted->yPitch = w;
    fitted->uPitch = fitted->vPitch = cw;
    fitted->width = w;
    fitted->height = h;
    return UMC_OK;
}

Status H264VideoDecoder::Session::Deliver(VideoData* picture) {
    YuvImage view;
    Status s = normaliser.View(frame.get(), &view);
    if (s == UMC_OK && (view.width != picture->GetWidth() || view.height != picture->GetHeight()))
        s = FitToPicture(view, picture, &view);
    if (s == UMC_OK)
        s = converter.Convert(view, picture);
    if (s == UMC_OK) {
        const InputMarks marks =
            MarksOfUnit(frame->pts == AV_NOPTS_VALUE ? -1 : static_cast<int64_t>(frame->pts));
        picture->SetTime(marks.time);
        picture->SetPreroll(marks.preroll);
        picture->SetFrameType(FrameTypeOf(frame.get()));
        lastWidth = frame->width;
        lastHeight = frame->height;
    }
    av_frame_unref(frame.get());
    return s;
}

H264VideoDecoder::Session::Turn H264VideoDecoder::Session::Pump(VideoData* picture, Status* result,
                                                                int* received) {
    const int r = avcodec_receive_frame(codec.get(), frame.get());
    *received = r;
    if (r == 0) {
        *result = Deliver(picture);
        // A picture that cannot be shown is dropped.
        return *result == UMC_OK || *result == UMC_ERR_ALLOC ? Turn::Return : Turn::Again;
    }
    if (r == AVERROR(ENOMEM)) {
        *result = UMC_ERR_ALLOC;
        return Turn::Return;
    }
    // Otherwise no picture is ready, or one failed to decode (its data is gone): feed on.
    if (!hasPending)
        return Turn::Feed;
    bool taken = false;
    if ((*result = SendPending(&taken)) != UMC_OK)
        return Turn::Return;
    // Both sides refusing at once would be a broken context; so would errors without end while
    // the unit waits.
    stalls = taken ? 0 : stalls + 1;
    if (!taken && (r == AVERROR(EAGAIN) || stalls > kMaxErrorsInARow)) {
        *result = UMC_ERR_FAILED;
        return Turn::Return;
    }
    return Turn::Again;
}

template <class Feed> Status H264VideoDecoder::Session::Run(VideoData* picture, Feed feed) {
    for (;;) {
        Status s = UMC_OK;
        int received = 0;
        switch (Pump(picture, &s, &received)) {
        case Turn::Return:
            return s;
        case Turn::Again:
            break;
        case Turn::Feed:
            if (const std::optional<Status> answer = feed(received))
                return *answer;
            break;
        }
    }
}

Status H264VideoDecoder::Session::Decode(MediaData* input, VideoData* picture) {
    if (phase != Phase::Decoding)
        if (Status s = Restart(); s != UMC_OK)
            return s;
    Ipp64f start, end;
    input->GetTime(start, end);
    const InputMarks marks{KnownTimeOr(start), input->IsPreroll()};
    return Run(picture, [&](int) -> std::optional<Status> {
        Status s;
        if (initialUsed < initialSize)
            s = ParseInitial();
        else if (input->GetDataSize() > 0)
            s = ParseInput(input, marks);
        else
            return UMC_ERR_NOT_ENOUGH_DATA;
        if (s != UMC_OK)
            return s;
        return std::nullopt;
    });
}

Status H264VideoDecoder::Session::Drain(VideoData* picture) {
    if (phase == Phase::Drained)
        return UMC_ERR_END_OF_STREAM;
    phase = Phase::Draining;
    int errors = 0;
    return Run(picture, [&](int received) -> std::optional<Status> {
        Status s = UMC_OK;
        if (received == AVERROR_EOF) {
            phase = Phase::Drained;
            return UMC_ERR_END_OF_STREAM;
        }
        if (initialUsed < initialSize) {
            s = ParseInitial();
        } else if (!parserFlushed) {
            // No bytes: the parser hands out the access unit it still holds.
            size_t used = 0;
            parserFlushed = true;
            s = Parse(window.data(), 0, &used);
        } else if (!endSent) {
            endSent = true;
            if (avcodec_send_packet(codec.get(), nullptr) == AVERROR(ENOMEM))
                s = UMC_ERR_ALLOC;
        } else if (received == AVERROR(EAGAIN) || ++errors > kMaxErrorsInARow) {
            // Past the end only pictures, their errors or the end itself can come.
            phase = Phase::Drained;
            s = UMC_ERR_FAILED;
        }
        if (s != UMC_OK)
            return s;
        return std::nullopt;
    });
}

H264VideoDecoder::H264VideoDecoder() = default;
H264VideoDecoder::~H264VideoDecoder() = default;

// Storage that cannot be had ends the call with UMC_ERR_ALLOC, never with an exception.
Status H264VideoDecoder::Init(BaseCodecParams* params) {
    try {
        return InitSession(params);
    } catch (const std::bad_alloc&) {
        m_session.reset();
        return UMC_ERR_ALLOC;
    }
}

Status H264VideoDecoder::GetFrame(MediaData* input, MediaData* picture) {
    try {
        return GetFrameGuarded(input, picture);
    } catch (const std::bad_alloc&) {
        return UMC_ERR_ALLOC;
    }
}

Status H264VideoDecoder::InitSession(BaseCodecParams* params) {
    Close();
    if (!params)
        return UMC_ERR_NULL_PTR;
    const auto* p = dynamic_cast<const H264VideoDecoderParams*>(params);
    if (!p || p->numThreads < 0)
        return UMC_ERR_INVALID_PARAMS;
    if ((p->info.streamType != H264_VIDEO && p->info.streamType != UNDEF_VIDEO) ||
        p->inputForm != INPUT_START_CODES || p->memoryAllocator)
        return UMC_ERR_UNSUPPORTED;

    auto session = std::make_unique<Session>();
    session->params.numThreads = p->numThreads;
    session->params.info = p->info;
    session->params.flags = p->flags;
    session->params.playbackRate = p->playbackRate;
    session->params.inputForm = p->inputForm;
    if (const MediaDataEx* initial = p->initialData; initial && initial->GetDataSize() > 0) {
        const size_t n = initial->GetDataSize();
        session->initial.assign(n + AV_INPUT_BUFFER_PADDING_SIZE, 0);
        std::memcpy(session->initial.data(), initial->GetDataPointer(), n);
        session->initialSize = n;
    }
    session->window.resize(kWindowSize + AV_INPUT_BUFFER_PADDING_SIZE);
    session->units.assign(kUnitRecords + static_cast<size_t>(p->numThreads), {-1, InputMarks{}});
    if (Status s = session->Open(); s != UMC_OK)
        return s;
    m_session = std::move(session);
    return UMC_OK;
}

Status H264VideoDecoder::GetFrameGuarded(MediaData* input, MediaData* output) {
    if (!m_session)
        return UMC_ERR_NOT_INITIALIZED;
    if (!output)
        return UMC_ERR_NULL_PTR;
    auto* picture = dynamic_cast<VideoData*>(output);
    if (!picture)
        return UMC_ERR_INVALID_PARAMS;
    if (!picture->IsWritable())
        return UMC_ERR_NOT_INITIALIZED;
    picture->SetDataSize(0);
    picture->SetPreroll(false);
    return input ? m_session->Decode(input, picture) : m_session->Drain(picture);
}

Status H264VideoDecoder::GetInfo(BaseCodecParams* info) {
    if (!m_session)
        return UMC_ERR_NOT_INITIALIZED;
    auto* p = dynamic_cast<H264VideoDecoderParams*>(info);
    if (!p)
        return UMC_ERR_INVALID_PARAMS;
    const H264VideoDecoderParams& mine = m_session->params;
    p->numThreads = mine.numThreads;
    p->info = mine.info;
    if (m_session->lastWidth > 0) {
        p->info.width = m_session->lastWidth;
        p->info.height = m_session->lastHeight;
    }
    p->flags = mine.flags;
    p->playbackRate = mine.playbackRate;
    p->inputForm = mine.inputForm;
    p->initialData = nullptr;
    p->memoryAllocator = nullptr;
    return UMC_OK;
}

Status H264VideoDecoder::Reset() {
    if (!m_session)
        return UMC_ERR_NOT_INITIALIZED;
    return m_session->Restart();
}

Status H264VideoDecoder::Close() {
    m_session.reset();
    return UMC_OK;
}

Status H264VideoDecoder::ChangeVideoDecodingSpeed(Ipp32s& change) {
    if (!m_session)
        return UMC_ERR_NOT_INITIALIZED;
    return change == 0 ? UMC_OK : UMC_ERR_UNSUPPORTED;
}

} // namespace UMC
