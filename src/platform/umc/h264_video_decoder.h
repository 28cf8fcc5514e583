// The kit's H.264 decoder, over libavcodec.
#pragma once

#include <memory>

#include "platform/umc/base_codec.h"
#include "platform/umc/h264_video_decoder_params.h"
#include "platform/umc/video_data.h"

namespace UMC {

// Decodes an H.264 (ITU-T H.264) start-code stream into pictures.
//
// Use: Init with H264VideoDecoderParams; then, for each piece of input, call GetFrame while the
// input still holds bytes, taking a picture from every call that answers UMC_OK; at the end of
// the stream (or to flush) call GetFrame with NULL input until it answers anything but UMC_OK.
//
// GetFrame (input, picture):
//  - input is consumed from its data pointer: its data size shrinks by what the decoder took.
//    It may be cut anywhere, not only between access units; the decoder keeps what it has
//    taken but cannot decode yet (at least the last access unit, until the next one begins).
//  - UMC_OK: one finished picture, in display order, was written into picture: its byte count
//    is then its layout size, its frame type I, P or B, and its time and preroll mark those of
//    the input in which its access unit began (time -1.0 when that input had none, or a
//    negative one). The marks follow each picture whatever the reordering: a picture decoded
//    from preroll input is handed out marked, for the caller to leave out, and no other is.
//  - UMC_ERR_NOT_ENOUGH_DATA (-996): no picture yet, all input consumed. It is never the answer
//    while the input still holds bytes, and every call either consumes input or hands out a
//    picture, so a loop "while input holds bytes" ends.
//  - Data that cannot be decoded (slices before any parameter set, garbage, a truncated unit)
//    is consumed and yields no picture; it is not a failure.
//  - Other answers are real failures: UMC_ERR_NOT_INITIALIZED before Init or for a picture
//    without a layout or buffer, UMC_ERR_NULL_PTR for a missing picture, UMC_ERR_ALLOC when
//    memory runs out, UMC_ERR_FAILED for a broken decoder context. Nothing is consumed when the
//    picture is unusable.
//  - NULL input drains: UMC_OK and one picture per call while the decoder holds pictures
//    (the last access unit included), then UMC_ERR_END_OF_STREAM with the picture's byte count
//    0, as often as asked. The next input starts a new stream (a flush or a seek): pictures
//    still held are dropped, parameter sets seen so far are kept.
//  - Pictures are always 8-bit 4:2:0 as decoded; 10-bit and 4:2:2/4:4:4 streams are converted
//    to that. A picture of another colour format is converted into (see ColorSpaceConversion);
//    a picture of another size gets the decoded picture at its top left, cut to its size, the
//    rest black. The picture carries the stream's colour description (BT.601 limited range
//    when the stream states none).
//
// Threads: every call comes on the caller's thread; numThreads frame threads of libavcodec
// decode beside it (0: as many as the machine has).
class H264VideoDecoder : public BaseCodec {
public:
    H264VideoDecoder();
    ~H264VideoDecoder() override;

    // Prepares decoding with H264VideoDecoderParams (closing any earlier session); initial
    // data, when present, is decoded ahead of the first input. UMC_ERR_NULL_PTR without params,
    // UMC_ERR_INVALID_PARAMS for other parameter types or negative thread counts,
    // UMC_ERR_UNSUPPORTED for another stream type, length-prefixed input or an allocator,
    // UMC_ERR_INIT when libavcodec cannot open.
    Status Init(BaseCodecParams* params) override;
    // As described above; picture must be a VideoData.
    Status GetFrame(MediaData* input, MediaData* picture) override;
    // Fills H264VideoDecoderParams with the parameters of Init (without the initial data), the
    // size of the last decoded picture in info.width/height once there is one.
    Status GetInfo(BaseCodecParams* info) override;
    // Forgets everything in flight (held input and pictures); parameter sets seen are kept and
    // the decoder stays ready. UMC_ERR_NOT_INITIALIZED before Init.
    Status Reset() override;
    // Ends the session; Init may start another. Always UMC_OK.
    Status Close() override;
    // The kit's decoding-speed control: 0 (no change) is taken; other changes are
    // UMC_ERR_UNSUPPORTED, this decoder never skips pictures.
    Status ChangeVideoDecodingSpeed(Ipp32s& change);

    const char* GetClassName() const override { return "H264VideoDecoder"; }

private:
    Status InitSession(BaseCodecParams* params);
    Status GetFrameGuarded(MediaData* input, MediaData* picture);

    struct Session;
    std::unique_ptr<Session> m_session;
};

} // namespace UMC
