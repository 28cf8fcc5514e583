// The encode path as a graph: a source filter of uncompressed pictures (CPacketSourceFilter over
// the caller's reader), the encoder filter the caller created and configured, and a stream
// writer into the caller's sink, connected pin to pin; run until the stream ends.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "encode/access_unit_sink.h"
#include "encode/stream_writer_filter.h"
#include "media/compressed_stream.h"

namespace korvan::host {

struct EncodeRequest {
    std::vector<CMediaType> types;   // the source's, preferred first
    IPacketReader* reader = nullptr; // the caller's; read on the streaming thread
    LONG sampleSize = 0;             // of the source's samples
    IBaseFilter* encoder = nullptr;  // not yet in a graph; the graph holds a reference meanwhile
    IAccessUnitSink* sink = nullptr;
    // Called about every progressMs while the graph runs, with the pictures the source handed
    // on, what the writer received, and the seconds since the graph started.
    std::function<void(int64_t pictures, const StreamWriterCounts& written, double seconds)>
        progress;
    LONG progressMs = 250;
    // 0: wait for the end however long it takes; else give up after that many milliseconds.
    LONG timeoutMs = 0;
    // Asked on the streaming thread before every picture: true ends the stream there, and the
    // encoder and the writer finish with the pictures before (an interrupted run).
    std::function<bool()> interrupted;
};

enum class EncodeFailure {
    None,
    Graph,       // the graph could not be built or run
    SourceTypes, // the encoder refused the source's pictures
    OutputTypes, // the encoder's output could not be connected to the writer
    Read,        // the input could not be read to its end (the reader tells why)
    Write,       // the sink failed (it tells why)
    Stream,      // the encoder failed a picture or aborted the stream (EC_ERRORABORT)
    Timeout,
};

struct EncodeOutcome {
    bool ok = false;
    EncodeFailure failure = EncodeFailure::None;
    std::string error;    // one line when !ok
    HRESULT hr = S_OK;    // the error's code, when it has one
    int64_t pictures = 0; // delivered by the source
    StreamWriterCounts written;
    double seconds = 0; // from Run to the end of the stream
    // interrupted answered true: the stream ended before the input's end.
    bool interrupted = false;
};

EncodeOutcome RunEncodeGraph(const EncodeRequest& request);

} // namespace korvan::host
