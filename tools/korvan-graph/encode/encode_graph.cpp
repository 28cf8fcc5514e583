/*
 * Runs one encode from start to end in a DirectShow graph of three filters: a packet source, the
 * caller's encoder and a stream writer. RunEncodeGraph builds and connects the graph, runs it,
 * waits for its end while passing on progress, and stops it. It then turns the filters' counts and
 * errors into an EncodeOutcome. The reader, encoder and sink come from the request, and each stage
 * that fails has its own EncodeFailure value, so the caller can tell a refused input type from a
 * refused output or a broken stream.
 */
#include "encode/encode_graph.h"

#include <chrono>

#include "graph/com_ref.h"
#include "graph/graph_wait.h"
#include "graph/hresult_names.h"
#include "graph/packet_source_filter.h"
#include "platform/graph/com_activation.h"

namespace korvan::host {
namespace {

using Clock = std::chrono::steady_clock;

// Lends the caller's reader to the source filter, which owns what it reads from.
class CBorrowedReader : public IPacketReader {
public:
    explicit CBorrowedReader(IPacketReader* reader) : m_reader(reader) {}
    HRESULT Next(CompressedPacket* packet) override { return m_reader->Next(packet); }

private:
    // Not owned: the caller's reader must outlive the source filter that reads through this
    // object.
    IPacketReader* m_reader;
};

// The first pin of filter in direction, or none.
HRESULT FirstPin(IBaseFilter* filter, PIN_DIRECTION direction, ComRef<IPin>* pin) {
    ComRef<IEnumPins> pins;
    HRESULT hr = filter->EnumPins(pins.Out());
    // An enumerator missing despite a success code becomes E_POINTER, so the caller never takes
    // this case for a found pin.
    if (FAILED(hr) || !pins)
        return FAILED(hr) ? hr : E_POINTER;
    IPin* candidate = nullptr;
    ULONG fetched = 0;
    while (pins->Next(1, &candidate, &fetched) == S_OK && fetched == 1) {
        PIN_DIRECTION d;
        // Next has already added a reference to the candidate. A match hands that reference to pin
        // without another AddRef, and every other candidate is released before the next one is
        // fetched.
        if (SUCCEEDED(candidate->QueryDirection(&d)) && d == direction) {
            *pin->Out() = candidate;
            return S_OK;
        }
        candidate->Release();
    }
    return VFW_E_NOT_FOUND;
}

// Works on a copy of the outcome, so counts and seconds filled in before the failure still reach
// the caller.
EncodeOutcome Failure(EncodeOutcome outcome, EncodeFailure failure, std::string error,
                      HRESULT hr = S_OK) {
    outcome.ok = false;
    outcome.failure = failure;
    outcome.error = std::move(error);
    outcome.hr = hr;
    return outcome;
}

} // namespace

EncodeOutcome RunEncodeGraph(const EncodeRequest& request) {
    EncodeOutcome outcome;
    ComRef<IGraphBuilder> graph;
    HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGraphBuilder, graph.OutVoid());
    if (FAILED(hr))
        return Failure(outcome, EncodeFailure::Graph,
                       "cannot create a filter graph (" + HResultText(hr) + ")", hr);
    ComRef<IMediaControl> control;
    ComRef<IMediaEventEx> events;
    if (FAILED(graph->QueryInterface(IID_IMediaControl, control.OutVoid())) ||
        FAILED(graph->QueryInterface(IID_IMediaEventEx, events.OutVoid())))
        return Failure(outcome, EncodeFailure::Graph, "the filter graph has no media control",
                       E_NOINTERFACE);

    FilterRef<CPacketSourceFilter> source(new CPacketSourceFilter(
        request.types, std::make_unique<CBorrowedReader>(request.reader), request.sampleSize));
    source->EndWhen(request.interrupted);
    FilterRef<CStreamWriterFilter> writer(new CStreamWriterFilter(request.sink));
    // The filters have to be in the graph before their pins can be connected. The chain stops at
    // the first failure, so hr holds the code of the filter that was refused.
    if (FAILED(hr = graph->AddFilter(source.Get(), u"Source")) ||
        FAILED(hr = graph->AddFilter(request.encoder, u"Encoder")) ||
        FAILED(hr = graph->AddFilter(writer.Get(), u"Writer")))
        return Failure(outcome, EncodeFailure::Graph,
                       "cannot build the graph (" + HResultText(hr) + ")", hr);
    ComRef<IPin> encoderIn, encoderOut;
    if (FAILED(hr = FirstPin(request.encoder, PINDIR_INPUT, &encoderIn)) ||
        FAILED(hr = FirstPin(request.encoder, PINDIR_OUTPUT, &encoderOut)))
        return Failure(outcome, EncodeFailure::Graph,
                       "the encoder has no input or no output pin (" + HResultText(hr) + ")", hr);
    // ConnectDirect never inserts a converter, so the encoder must accept one of the source's
    // types as it is. Connecting the input first also lets an encoder derive its output types from
    // it.
    hr = graph->ConnectDirect(source->GetPin(0), encoderIn.Get(), nullptr);
    if (FAILED(hr))
        return Failure(outcome, EncodeFailure::SourceTypes,
                       "the encoder refuses the pictures (" + HResultText(hr) + ")", hr);
    hr = graph->ConnectDirect(encoderOut.Get(), writer->GetPin(0), nullptr);
    if (FAILED(hr))
        return Failure(outcome, EncodeFailure::OutputTypes,
                       "the encoder's output cannot be connected (" + HResultText(hr) + ")", hr);

    // Taken before Run, so the time the filters need to start counts as encoding time.
    const Clock::time_point started = Clock::now();
    auto seconds = [&] { return std::chrono::duration<double>(Clock::now() - started).count(); };
    hr = control->Run();
    if (FAILED(hr)) {
        // A failed Run can leave some filters already started, so the graph is stopped before it
        // is released.
        control->Stop();
        return Failure(outcome, EncodeFailure::Graph,
                       "the graph cannot run (" + HResultText(hr) + ")", hr);
    }
    const GraphEnd end = WaitForGraphEnd(
        events.Get(), request.progressMs, request.timeoutMs, seconds, [&](double elapsed) {
            if (request.progress)
                request.progress(source->PacketsDelivered(), writer->Counts(), elapsed);
        });
    const LONG result = end.code;
    const HRESULT resultCode = end.result;
    // Read before Stop, so shutting the graph down is not counted.
    outcome.seconds = seconds();
    control->Stop();
    outcome.pictures = source->PacketsDelivered();
    outcome.written = writer->Counts();
    outcome.interrupted = source->EndedEarly();

    // Read and write errors are checked before the graph's result, so an EC_ERRORABORT that
    // accompanies one of them is not blamed on the encoder.
    if (FAILED(source->ReadError()))
        return Failure(outcome, EncodeFailure::Read, "the input cannot be read to its end",
                       source->ReadError());
    if (FAILED(writer->WriteError()))
        return Failure(outcome, EncodeFailure::Write, "the stream cannot be written",
                       writer->WriteError());
    if (result == EC_USERABORT)
        return Failure(outcome, EncodeFailure::Timeout, "encoding did not end in time", resultCode);
    // The failed picture is the one after those delivered: with 41 delivered, the message names
    // picture 42.
    if (result == EC_ERRORABORT && FAILED(source->DeliverError()))
        return Failure(outcome, EncodeFailure::Stream,
                       "the encoder failed picture " + std::to_string(outcome.pictures + 1) + " (" +
                           HResultText(source->DeliverError()) + ")",
                       source->DeliverError());
    if (result == EC_ERRORABORT)
        return Failure(outcome, EncodeFailure::Stream,
                       "the encoder aborted the stream (EC_ERRORABORT, " + HResultText(resultCode) +
                           ")",
                       resultCode);
    // A run that was interrupted but ended without an error gets here too: ok is true, and
    // outcome.interrupted tells it from a complete one.
    outcome.ok = true;
    return outcome;
}

} // namespace korvan::host
