/*
 * Turns fixtures into expected values and runs the decoder over a byte stream, so that a test can
 * compare one list of MD5 strings with another. Decode builds a decoder and an output picture and
 * hands both to DecodeInto, which callers can also run repeatedly on a decoder they keep.
 * DecodeInto feeds the stream chunk by chunk, passes each delivered picture to TakePicture, and
 * then drains with null input. Breaches of the calling contract are collected as strings in the
 * result, while an error status while feeding ends the run at once.
 */
#include "decode_helpers.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/md5.h>
#include <libavutil/mem.h>
}

namespace umc_test {

// The directory is a macro that the build has to define as a string.
std::string FixturePath(const std::string& name) {
    return std::string(KORVAN_TEST_DATA_DIR) + "/" + name;
}

std::vector<Ipp8u> ReadFixture(const std::string& name) {
    std::ifstream in(FixturePath(name), std::ios::binary);
    // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
    // returning void. After a failed open the caller gets an empty vector.
    EXPECT_TRUE(in.good()) << name;
    return std::vector<Ipp8u>(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> ReadFrameMd5(const std::string& name) {
    std::ifstream in(FixturePath(name + ".framemd5"));
    EXPECT_TRUE(in.good()) << name;
    std::vector<std::string> md5s;
    for (std::string line; std::getline(in, line);) {
        // Lines starting with '#' are the file's header, not pictures.
        if (line.empty() || line[0] == '#')
            continue;
        // The hash is the last column, so the text after the last space is kept. A line without a
        // space is kept whole, since npos + 1 wraps to 0.
        md5s.push_back(line.substr(line.find_last_of(' ') + 1));
    }
    return md5s;
}

// Scans for the header line "#dimensions 0: 176x144" and stops at the first match. If the file has
// no lines to read, both outputs stay 0.
void FixtureSize(const std::string& name, Ipp32s* width, Ipp32s* height) {
    std::ifstream in(FixturePath(name + ".framemd5"));
    *width = *height = 0;
    for (std::string line; std::getline(in, line);)
        if (std::sscanf(line.c_str(), "#dimensions 0: %dx%d", width, height) == 2)
            return;
}

std::string PictureMd5(const UMC::VideoData& p) {
    AVMD5* md5 = av_md5_alloc();
    av_md5_init(md5);
    const bool yv12 = p.GetColorFormat() == UMC::YV12;
    // YV12 stores V before U, so its planes are visited as 0, 2, 1 to hash Y, U, V. YUV420 is
    // visited as 0, 1, 2, and both layouts give the same MD5 for the same image.
    const Ipp32s order[3] = {0, yv12 ? 2 : 1, yv12 ? 1 : 2};
    for (Ipp32s i = 0; i < 3; ++i) {
        // Chroma sizes round up: a luma width of 100 gives 50, and 101 gives 51.
        const Ipp32s w = i ? (p.GetWidth() + 1) / 2 : p.GetWidth();
        const Ipp32s h = i ? (p.GetHeight() + 1) / 2 : p.GetHeight();
        const Ipp8u* row = p.GetPlanePointer(order[i]);
        // Rows are hashed one at a time, w bytes each, so padding between the width and the pitch
        // never enters the checksum.
        for (Ipp32s r = 0; r < h; ++r, row += p.GetPlanePitch(order[i]))
            av_md5_update(md5, row, w);
    }
    uint8_t sum[16];
    av_md5_final(md5, sum);
    av_free(md5);
    // 32 hex digits and a terminator. Each snprintf writes two digits and a NUL that the next one
    // overwrites; the last NUL lands in text[32].
    char text[33];
    for (int i = 0; i < 16; ++i)
        std::snprintf(text + 2 * i, 3, "%02x", sum[i]);
    return text;
}

UMC::H264VideoDecoderParams DefaultParams(Ipp32s threads) {
    UMC::H264VideoDecoderParams params;
    params.numThreads = threads;
    params.info.streamType = UMC::H264_VIDEO;
    params.info.aspectWidth = params.info.aspectHeight = 1;
    params.info.framerate = 25.0;
    params.flags = UMC::FLAG_VDEC_REORDER;
    params.playbackRate = 1.0;
    return params;
}

namespace {

// Copies the bytes out, because the next GetFrame writes into the same picture. Only the two 4:2:0
// layouts get an MD5, so for RGB32 or YUY2 output md5s stays empty while pictures fills.
void TakePicture(const UMC::VideoData& picture, DecodeResult* result) {
    if (picture.GetColorFormat() == UMC::YV12 || picture.GetColorFormat() == UMC::YUV420)
        result->md5s.push_back(PictureMd5(picture));
    const Ipp8u* p = picture.GetDataPointer();
    result->pictures.emplace_back(p, p + picture.GetDataSize());
}

} // namespace

void DecodeInto(UMC::H264VideoDecoder& decoder, const std::vector<Ipp8u>& data,
                const DecodeOptions& options, UMC::VideoData& picture, DecodeResult* result,
                bool drain) {
    auto fault = [&](const std::string& what) { result->contractFaults.push_back(what); };
    // Empty data makes the chunk 0 too, which is harmless because the loop below then never runs.
    const size_t chunk = options.chunk ? options.chunk : data.size();
    std::vector<Ipp8u> copy;
    for (size_t at = 0; at < data.size(); at += chunk) {
        // Each chunk lives in a buffer of its own, as samples do, so reading past it shows.
        copy.assign(data.begin() + at, data.begin() + std::min(data.size(), at + chunk));
        UMC::MediaData input;
        input.SetBufferPointer(copy.data(), copy.size());
        input.SetDataSize(copy.size());
        // One chunk can hold several pictures, so GetFrame is called until the container is used
        // up.
        while (input.GetDataSize() > 0) {
            const size_t before = input.GetDataSize();
            const UMC::Status s = decoder.GetFrame(&input, &picture);
            if (s == UMC::UMC_OK) {
                if (picture.GetDataSize() != picture.GetMappingSize())
                    fault("picture byte count is not its layout");
                TakePicture(picture, result);
            } else if (s == UMC::UMC_ERR_NOT_ENOUGH_DATA) {
                if (input.GetDataSize() != 0)
                    fault("-996 with input left");
                if (picture.GetDataSize() != 0)
                    fault("-996 with a picture byte count");
            } else {
                // Any other status ends the run without draining; pictures taken so far stay in
                // the result.
                result->failure = s;
                return;
            }
            // A call that returns a picture is exempt, as it may deliver one without taking input.
            if (s != UMC::UMC_OK && input.GetDataSize() >= before)
                fault("no progress");
        }
    }
    if (!drain)
        return;
    // The bound turns a decoder that keeps returning pictures into a reported fault rather than a
    // hung test.
    for (int guard = 0; guard < 10000; ++guard) {
        const UMC::Status s = decoder.GetFrame(nullptr, &picture);
        if (s != UMC::UMC_OK) {
            if (picture.GetDataSize() != 0)
                fault("drain end with a picture byte count");
            return;
        }
        TakePicture(picture, result);
    }
    fault("drain never ends");
}

DecodeResult Decode(const std::vector<Ipp8u>& data, const DecodeOptions& options) {
    DecodeResult result;
    UMC::H264VideoDecoder decoder;
    UMC::H264VideoDecoderParams params = DefaultParams(options.threads);
    // Each step stores its status in failure and stops at the first error, so the result carries
    // the status of the step that failed.
    if ((result.failure = decoder.Init(&params)) != UMC::UMC_OK)
        return result;
    UMC::VideoData picture;
    if ((result.failure = picture.Init(options.width, options.height, options.format)) !=
            UMC::UMC_OK ||
        (result.failure = picture.Alloc()) != UMC::UMC_OK)
        return result;
    DecodeInto(decoder, data, options, picture, &result);
    return result;
}

} // namespace umc_test
