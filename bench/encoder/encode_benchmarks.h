// The benchmarks of one picture size, and what they leave for the summary.
//
//   Graph/WxH/FORMAT         pictures through source → Korvan Encoder → sink, the source handing
//                            its pictures over in place (the whole graph built, run to completion
//                            and torn down each run)
//   GraphCopy/WxH/FORMAT     the same with a source that writes every picture into a buffer of
//                            the connection's allocator
//   Direct/WxH/FORMAT        libx264 alone with the encoder's parameter set on the 4:2:0 pictures
//                            the encoder hands the engine for FORMAT (libyuv's conversion made
//                            beforehand)
//   Convert/WxH/FORMAT       libyuv's conversion alone, as the encoder calls it (RGB32, YUY2)
//   Plumbing/WxH/FORMAT      source → sink without the encoder, pictures in place: what the
//   PlumbingCopy/WxH/FORMAT  graph around the encoder costs, and with the copying source
//   Together/WxH/FORMAT      a graph run and a direct run at once on one CPU that they share, so
//                            that the machine's load falls on both alike; counters: each side's
//                            CPU time a picture and direct / graph (the graph's rate relative to
//                            libx264's)
//   Twin/WxH/I420            the same with libx264 alone on both sides: the bias and spread of
//                            the method itself (ideally 1)
//
// Every run encodes the same number of pictures, cycling through the size's picture set; each is
// one iteration, so that the caller's rounds interleave graph and direct runs (and swap their
// order from round to round). Rates are pictures per second of real time; counters add the
// process's pictures per CPU second, the kernel's share of that time and the page faults per
// picture.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "bench_pictures.h"

namespace encoder_bench {

inline const InputFormat kFormats[] = {InputFormat::I420, InputFormat::RGB32, InputFormat::YUY2};

// Registers the four kinds for every format at size, count pictures a run; the graph's run
// before or after libx264's.
void RegisterSizeBenchmarks(PictureSize size, int count, bool graphFirst);

// The last stream of each Graph/ and Direct/ benchmark by its name, and the engine's option text
// of each Direct/ one.
struct KeptStreams {
    std::map<std::string, std::vector<uint8_t>> streams;
    std::map<std::string, std::string> options;
};
KeptStreams& Kept();

} // namespace encoder_bench
