// The stream corrector on a 1080p-sized IDR access unit (8 slices, 160 KB) against a plain
// memcpy of the same bytes: length-prefixed units into start codes, and parameter sets put in
// front of a start-code sync sample.
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "avc_input_type.h"
#include "decoder/stream_corrector.h"

namespace {

using Bytes = std::vector<BYTE>;

// Eight slices of 20000 bytes make 160000 payload bytes; the framing adds 32 more as length
// prefixes or 24 as start codes.
constexpr size_t kSlices = 8;
constexpr size_t kSliceBytes = 20000;

const Bytes kSequenceHeader = {0x00, 0x0A, 0x67, 0x64, 0x00, 0x28, 0xAC, 0xD9, 0x40,
                               0x78, 0x02, 0x27, 0x00, 0x04, 0x68, 0xEB, 0xE3, 0xCB};

// Slice payloads without zero bytes, so no start code appears inside them.
std::vector<Bytes> Slices() {
    // The fixed seed gives every run the same payload, so timings stay comparable. rng() % 255
    // lies in 0 to 254, and adding 1 moves it to 1 to 255, which keeps zero out.
    std::mt19937 rng(7);
    std::vector<Bytes> slices(kSlices, Bytes(kSliceBytes));
    for (Bytes& s : slices) {
        for (BYTE& b : s)
            b = static_cast<BYTE>(1 + rng() % 255);
        // Replaces the first random byte with an IDR slice header: the low five bits of 0x65 are
        // 5, the H.264 unit type for IDR.
        s[0] = 0x65;
    }
    return slices;
}

// Joins the units into one buffer, each behind a four-byte big-endian length or a three-byte start
// code. For 20000 bytes the shifts by 24, 16, 8 and 0 write 00 00 4E 20.
Bytes Framed(const std::vector<Bytes>& units, bool lengthPrefixed) {
    Bytes out;
    for (const Bytes& u : units) {
        if (lengthPrefixed)
            for (int b = 3; b >= 0; --b)
                out.push_back(static_cast<BYTE>(u.size() >> (8 * b)));
        else
            out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), u.begin(), u.end());
    }
    return out;
}

CEMMediaType InputType(bool withSequenceHeader) {
    return decoder_test::Mpeg2InputType(withSequenceHeader ? kSequenceHeader : Bytes(), 4, 1920,
                                        1080);
}

void RunCorrector(benchmark::State& state, bool lengthPrefixed) {
    Bytes data = Framed(Slices(), lengthPrefixed);
    CVeltoH264StreamCorrector corrector;
    const CEMMediaType type = InputType(lengthPrefixed);
    if (lengthPrefixed) {
        corrector.Init(&type, 0);
    } else {
        // The cache is filled from a first sample that carries the parameter sets.
        corrector.Init(&type, 0);
        Bytes first = {0, 0, 0, 1, 0x67, 0x64, 0x00, 0x28, 0, 0, 0, 1, 0x68, 0xEB, 0, 0, 1, 0x65};
        HRESULT hr = S_OK;
        CMediaSample sample(u"first", nullptr, &hr);
        sample.SetPointer(first.data(), static_cast<LONG>(first.size()));
        sample.SetSyncPoint(TRUE);
        StreamCorrectorOutput out;
        corrector.Correct(&out, &sample);
    }
    HRESULT hr = S_OK;
    CMediaSample sample(u"bench", nullptr, &hr);
    // The sample points into data and holds no copy, so data must stay alive and keep its size
    // until the loop ends.
    sample.SetPointer(data.data(), static_cast<LONG>(data.size()));
    sample.SetSyncPoint(TRUE);
    StreamCorrectorOutput out;
    for (auto _ : state) {
        // Only S_OK counts as corrected; another success code such as S_FALSE is reported as an
        // error too.
        if (corrector.Correct(&out, &sample) != S_OK)
            state.SkipWithError("not corrected");
        benchmark::DoNotOptimize(out.data);
    }
    // The rate is over input bytes, 160032 or 160024 an iteration, whatever the output's size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.size()));
}

void BM_LengthPrefixedToStartCodes(benchmark::State& state) {
    RunCorrector(state, true);
}
void BM_ParameterSetsIntoSyncSample(benchmark::State& state) {
    RunCorrector(state, false);
}

void BM_MemcpyOfTheSample(benchmark::State& state) {
    const Bytes data = Framed(Slices(), true);
    Bytes copy(data.size());
    for (auto _ : state) {
        std::memcpy(copy.data(), data.data(), data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(data.size()));
}

BENCHMARK(BM_LengthPrefixedToStartCodes);
BENCHMARK(BM_ParameterSetsIntoSyncSample);
BENCHMARK(BM_MemcpyOfTheSample);

} // namespace

BENCHMARK_MAIN();
