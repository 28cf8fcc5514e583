// The decode path as a graph: a packet source for the compressed stream, whatever registered
// decoder the graph manager finds for its types (IGraphBuilder::Connect, by media type and
// merit), and a picture writer of the chosen format; run until the stream ends.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "decode/picture_layout.h"
#include "decode/picture_sink.h"
#include "media/compressed_stream.h"

namespace korvan::host {

struct DecodeRequest {
    std::vector<CMediaType> types; // the source's, preferred first
    std::unique_ptr<IPacketReader> reader;
    LONG sampleSize = 1 << 20; // of the source's samples
    PictureFormat format = PictureFormat::YV12;
    IPictureSink* sink = nullptr;
    // Called about every progressMs while the graph runs, with the pictures so far and the
    // seconds since it started.
    std::function<void(int64_t pictures, double seconds)> progress;
    LONG progressMs = 250;
    // 0: wait for the end however long it takes; else give up after that many milliseconds.
    LONG timeoutMs = 0;
    // Asked on the streaming thread before every access unit: true ends the stream there, and
    // the decoder and the writer finish with the pictures before (an interrupted run).
    std::function<bool()> interrupted;
};

struct DecodeOutcome {
    bool ok = false;
    std::string error; // one line when !ok
    HRESULT hr = S_OK; // the error's code, when it has one
    int64_t pictures = 0;
    double seconds = 0;   // from Run to the end of the stream
    PictureLayout layout; // of the pictures written
    std::string decoder;  // the name of the filter the graph put between
    // The stream ended early (the input was cut short or unreadable, or held an access unit that
    // could not be taken): the pictures before that point were decoded and written.
    bool inputEndedEarly = false;
    // interrupted answered true: the stream ended before the input's end.
    bool interrupted = false;
};

// The source samples' size for a stream of width x height: room for the access units of nearly
// every stream (a larger one, up to CPacketSourceFilter::kMaxPacketBytes, gets a sample of its
// own).
LONG SampleSizeFor(LONG width, LONG height);

DecodeOutcome RunDecodeGraph(DecodeRequest request);

} // namespace korvan::host
