/*
 * Encodes a picture set with libx264 directly and gathers the byte count, picture count, option
 * text and CPU time. EncoderEngineParams prepares a parameter set that EncodeDirect can then use
 * for several runs, since each run opens its own engine from a copy. Pictures go in one by one,
 * and the engine may hold some back, so a drain follows the input loop before the engine is
 * closed. ok is set only after all of that succeeds.
 */
#include "direct_encode.h"

#include "encoder/x264_exports.h"
#include "encoder_settings/avc_settings.h"
#include "encoder_settings/x264_params_adapter.h"
#include "thread_cpu.h"

namespace encoder_bench {

HRESULT EncoderEngineParams(PictureSize size, x264_param_t* params) {
    CKorvanAVCSettings settings;
    *params = x264_param_t{};
    const HRESULT hr = settings.ToCoreParams(params);
    if (FAILED(hr)) {
        ReleaseX264StatNames(params);
        return hr;
    }
    ReleaseX264StatNames(params);
    params->i_width = size.width;
    params->i_height = size.height;
    // As the encoder derives it from the input type's AvgTimePerFrame.
    params->i_fps_den = 10000;
    // With 400000 units a picture this is 10000000 / 400000 * 10000 = 250000, and 250000 / 10000
    // is 25 pictures a second.
    params->i_fps_num =
        static_cast<uint32_t>(10000000.0 / static_cast<double>(kFrameDuration) * 10000.0);
    return S_OK;
}

DirectOutcome EncodeDirect(const x264_param_t& params, const PictureSet& i420, PictureSize size,
                           int count, bool keepStream) {
    DirectOutcome outcome;
    if (i420.empty()) {
        outcome.error = "no pictures";
        return outcome;
    }
    const double cpuStart = ThreadCpuSeconds();
    x264_param_t opened = params;
    x264_t* engine = x264_encoder_open(&opened);
    if (!engine) {
        outcome.error = "x264_encoder_open refused the set";
        return outcome;
    }
    // Reads back the values the engine settled on when opening, so the option text describes those
    // and not the request.
    x264_encoder_parameters(engine, &opened);
    if (char* text = x264_param2string(&opened, 0)) {
        outcome.options = text;
        x264_free(text);
    }
    if (keepStream)
        outcome.stream.reserve(4 << 20);
    // Copies at once, because the payloads belong to the engine and a later encode call may reuse
    // them. One call yields at most one coded picture, however many units it has, and n is 0 while
    // the engine is still buffering.
    auto take = [&](const x264_nal_t* nals, int n) {
        for (int k = 0; k < n; ++k) {
            outcome.bytes += nals[k].i_payload;
            if (keepStream)
                outcome.stream.insert(outcome.stream.end(), nals[k].p_payload,
                                      nals[k].p_payload + nals[k].i_payload);
        }
        if (n > 0)
            ++outcome.pictures;
    };
    const int w = size.width;
    const int h = size.height;
    x264_picture_t out;
    x264_nal_t* nals = nullptr;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        x264_picture_t in;
        x264_picture_init(&in);
        in.i_type = X264_TYPE_AUTO;
        in.i_pts = 0;
        in.img.i_csp = X264_CSP_I420;
        in.img.i_plane = 3;
        in.img.i_stride[0] = w;
        in.img.i_stride[1] = in.img.i_stride[2] = w / 2;
        // The index wraps, so with 25 pictures, i = 25 hands over picture 0 again. The cast only
        // satisfies x264's non-const plane pointers; the engine reads from them.
        uint8_t* planes = const_cast<uint8_t*>(i420[i % i420.size()].data());
        in.img.plane[0] = planes;
        in.img.plane[1] = planes + w * h;
        in.img.plane[2] = planes + w * h + w * h / 4;
        if (x264_encoder_encode(engine, &nals, &n, &in, &out) < 0) {
            outcome.error = "x264_encoder_encode failed";
            x264_encoder_close(engine);
            return outcome;
        }
        take(nals, n);
    }
    // A null input picture asks for output still held back; without this loop the last pictures
    // would be missing from the counts.
    while (x264_encoder_delayed_frames(engine) > 0) {
        if (x264_encoder_encode(engine, &nals, &n, nullptr, &out) < 0) {
            outcome.error = "x264_encoder_encode failed while draining";
            x264_encoder_close(engine);
            return outcome;
        }
        take(nals, n);
    }
    x264_encoder_close(engine);
    // Taken after the close, so teardown is included; the error returns leave it at 0.
    outcome.cpuSeconds = ThreadCpuSeconds() - cpuStart;
    outcome.ok = true;
    return outcome;
}

} // namespace encoder_bench
