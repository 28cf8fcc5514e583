// Fixtures, checksums and a decode loop that checks the decoder's contract on every call.
#pragma once

#include <string>
#include <vector>

#include "platform/umc/h264_video_decoder.h"
#include "platform/umc/video_data.h"

namespace umc_test {

std::string FixturePath(const std::string& name);
std::vector<Ipp8u> ReadFixture(const std::string& name);
// The per-picture MD5s ffmpeg recorded for a fixture (its NAME.framemd5 file).
std::vector<std::string> ReadFrameMd5(const std::string& name);

// MD5 of a YV12 or YUV420 picture's image in Y, U, V order: ffmpeg's framemd5 of yuv420p.
std::string PictureMd5(const UMC::VideoData& picture);

struct DecodeOptions {
    size_t chunk = 0; // bytes per input container; 0: the whole stream at once
    Ipp32s threads = 2;
    UMC::ColorFormat format = UMC::YV12;
    Ipp32s width = 0; // picture size; 0: the stream's (from its first picture's MD5 header)
    Ipp32s height = 0;
};

struct DecodeResult {
    std::vector<std::string> md5s; // one per picture, in order
    std::vector<std::vector<Ipp8u>> pictures;
    std::vector<std::string> contractFaults; // empty when every call kept the contract
    UMC::Status failure = UMC::UMC_OK;       // a real failure that ended decoding
};

// Feeds data in chunks, taking every picture, then drains. Each GetFrame call is checked:
// -996 only with the input used up, progress on every call, a drained picture's byte count 0.
DecodeResult Decode(const std::vector<Ipp8u>& data, const DecodeOptions& options);
// Runs the same loop on an initialised decoder, appending to result.
void DecodeInto(UMC::H264VideoDecoder& decoder, const std::vector<Ipp8u>& data,
                const DecodeOptions& options, UMC::VideoData& picture, DecodeResult* result,
                bool drain = true);

// The picture size a fixture's framemd5 header states.
void FixtureSize(const std::string& name, Ipp32s* width, Ipp32s* height);

UMC::H264VideoDecoderParams DefaultParams(Ipp32s threads = 2);

} // namespace umc_test
