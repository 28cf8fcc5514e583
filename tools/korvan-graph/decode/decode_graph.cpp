/*
 * Builds a graph of two filters of its own, lets the graph manager put a decoder between them,
 * runs it and waits for its end. Packets flow from the request's reader through the source and the
 * decoder to the writer, which hands pictures to the sink. The outcome is filled in along the way,
 * so a run that fails late still reports its pictures and time. After the run, errors held by the
 * source and the writer take precedence over the graph's end code.
 */
#include "decode/decode_graph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "decode/picture_writer_filter.h"
#include "graph/com_ref.h"
#include "graph/graph_wait.h"
#include "graph/hresult_text.h"
#include "graph/packet_source_filter.h"
#include "platform/graph/com_activation.h"
#include "platform/win32/code_pages.h"

namespace korvan::host {
namespace {

using Clock = std::chrono::steady_clock;

// The name of the first filter in the graph that is neither of the two given.
std::string InsertedFilterName(IGraphBuilder* graph, IBaseFilter* a, IBaseFilter* b) {
    ComRef<IEnumFilters> filters;
    if (FAILED(graph->EnumFilters(filters.Out())) || !filters)
        return std::string();
    std::string name;
    IBaseFilter* filter = nullptr;
    ULONG fetched = 0;
    // Next hands over a reference with each filter, so the loop goes on releasing them after the
    // name is found.
    while (filters->Next(1, &filter, &fetched) == S_OK && fetched == 1) {
        FILTER_INFO info{};
        if (name.empty() && filter != a && filter != b && SUCCEEDED(filter->QueryFilterInfo(&info)))
            name = KorvanToNarrow(CP_UTF8, std::u16string(info.achName));
        // QueryFilterInfo adds a reference to the graph it reports; without this release the graph
        // would never be freed.
        if (info.pGraph)
            info.pGraph->Release();
        filter->Release();
    }
    return name;
}

// Takes the outcome by value and returns it marked as failed, keeping the fields filled so far.
DecodeOutcome Failure(DecodeOutcome outcome, std::string error, HRESULT hr = S_OK) {
    outcome.ok = false;
    outcome.error = std::move(error);
    outcome.hr = hr;
    return outcome;
}

} // namespace

LONG SampleSizeFor(LONG width, LONG height) {
    // Access units nearly always stay far below two uncompressed 4:2:0 pictures.
    const int64_t picture = static_cast<int64_t>(width) * height * 3;
    // 1920 x 1080 gives 6220800 bytes; 320 x 240 gives 230400 and is raised to 1 MiB. The product
    // is 64-bit, so large sizes reach the 64 MiB limit without overflowing.
    return static_cast<LONG>(std::clamp<int64_t>(picture, 1 << 20, 64 << 20));
}

DecodeOutcome RunDecodeGraph(DecodeRequest request) {
    DecodeOutcome outcome;
    ComRef<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph.OutVoid());
    if (FAILED(hr))
        return Failure(outcome, "cannot create a filter graph (" + HexResult(hr) + ")", hr);
    ComRef<IMediaControl> control;
    ComRef<IMediaEventEx> events;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid())) ||
        FAILED(graph->QueryInterface(IID_IMediaEventEx, events.OutVoid())))
        return Failure(outcome, "the filter graph has no media control", E_NOINTERFACE);

    // The reader and the types move into the source, so request no longer holds them after this;
    // the sink stays a plain pointer and must outlive the run.
    FilterRef<CPacketSourceFilter> source(new CPacketSourceFilter(
        std::move(request.types), std::move(request.reader), request.sampleSize));
    source->EndWhen(std::move(request.interrupted));
    FilterRef<CPictureWriterFilter> writer(new CPictureWriterFilter(request.format, request.sink));
    if (FAILED(hr = graph->AddFilter(source.Get(), u"Source")) ||
        FAILED(hr = graph->AddFilter(writer.Get(), u"Writer")))
        return Failure(outcome, "cannot build the graph (" + HexResult(hr) + ")", hr);
    // Both filters must already be in the graph here. Connect may add further filters between the
    // pins, which is how the decoder gets in.
    hr = graph->Connect(source->GetPin(0), writer->GetPin(0));
    if (FAILED(hr)) {
        return Failure(outcome,
                       std::string("no registered decoder turns this stream into ") +
                           PictureFormatName(request.format) + " (" + HexResult(hr) + ")",
                       hr);
    }
    outcome.decoder = InsertedFilterName(graph.Get(), source.Get(), writer.Get());
    outcome.layout = writer->Layout();

    const Clock::time_point started = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    // Run may answer S_FALSE while filters are still starting; FAILED lets that pass.
    hr = control->Run();
    if (FAILED(hr)) {
        // Some filters may have started before the failure, so the graph is stopped all the same.
        control->Stop();
        return Failure(outcome, "the graph cannot run (" + HexResult(hr) + ")", hr);
    }
    const GraphEnd end = WaitForGraphEnd(events.Get(), request.progressMs, request.timeoutMs,
                                         seconds, [&](double elapsed) {
                                             if (request.progress)
                                                 request.progress(writer->Pictures(), elapsed);
                                         });
    const LONG result = end.code;
    const HRESULT resultCode = end.result;
    // Taken before Stop, so the time for shutting the graph down does not lower the rate.
    outcome.seconds = seconds();
    control->Stop();
    // Read again after Stop: the last progress call may be up to an interval old, and the layout
    // set at connection is replaced by the writer's latest.
    outcome.pictures = writer->Pictures();
    outcome.layout = writer->Layout();
    outcome.interrupted = source->EndedEarly();

    // Looked at before the end code, because a failed read may reach the graph as no more than an
    // ordinary end of stream.
    const HRESULT readError = source->ReadError();
    if (FAILED(readError)) {
        outcome.inputEndedEarly = true;
        const char* what = readError == VFW_E_BUFFER_OVERFLOW
                               ? "an access unit is larger than 64 MiB"
                           : readError == E_OUTOFMEMORY ? "out of memory for an access unit"
                                                        : "the input cannot be read to its end";
        return Failure(outcome, what, readError);
    }
    if (FAILED(writer->WriteError()))
        return Failure(outcome, "the pictures cannot be written", writer->WriteError());
    // This code is taken as the timeout running out.
    if (result == EC_USERABORT)
        return Failure(outcome, "decoding did not end in time", resultCode);
    if (result == EC_ERRORABORT)
        return Failure(outcome, "the stream cannot be decoded (" + HexResult(resultCode) + ")",
                       resultCode);
    // Any other end counts as success, an interrupted run included; callers tell that apart by
    // outcome.interrupted.
    outcome.ok = true;
    return outcome;
}

} // namespace korvan::host
