/*
 * Runs pictures through a filter graph from source to sink, with or without the encoder between
 * them, and reports timing and output. CRegisteredModule loads and registers the encoder's module,
 * which has to happen before RunGraph can create the encoder by its class ID. RunGraph then builds
 * a CBenchGraph, plays it to completion, checks the source's account of the delivery and copies
 * the sink's results before the graph is destroyed. Failures come back as text in the outcome,
 * with ok left false.
 */
#include "encode_graph.h"

#include <chrono>

#include "encoder/encoder_interfaces.h"
#include "picture_source.h"
#include "platform/graph/com_activation.h"
#include "platform/win32/module_loader.h"
#include "stream_sink.h"
#include "support/com_ptr.h"
#include "thread_cpu.h"

namespace encoder_bench {
namespace {

using korvan::testing::ComPtr;

// A graph of the three filters (the encoder optional) that releases everything it made.
class CBenchGraph {
public:
    // Also cleans up after a Build that failed halfway, so each pointer may still be null. The
    // graph is stopped before anything is released, and the control and event interfaces, which
    // were queried from the graph, go before it. The source and sink references go last.
    ~CBenchGraph() {
        if (m_control)
            m_control->Stop();
        m_control.Reset();
        m_events.Reset();
        m_encoder.Reset();
        m_graph.Reset();
        if (m_source)
            m_source->Release();
        if (m_sink)
            m_sink->Release();
    }

    HRESULT Build(InputFormat format, PictureSize size, int count, GraphShape shape) {
        HRESULT hr = CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IGraphBuilder, m_graph.OutVoid());
        if (FAILED(hr))
            return hr;
        if (FAILED(hr = m_control.QueryFrom(m_graph.Get(), IID_IMediaControl)) ||
            FAILED(hr = m_events.QueryFrom(m_graph.Get(), IID_IMediaEventEx)))
            return hr;
        // The source gets the address of the kept set, so no other picture size may be requested
        // while this graph exists.
        m_source = new CPictureSource(PictureType(format, size), &Pictures(format, size), count,
                                      shape.inPlace);
        // Takes this object's own reference, which the destructor gives back; the graph holds
        // separate ones.
        m_source->AddRef();
        m_sink = new CStreamSink(shape.keepStream);
        m_sink->AddRef();
        if (FAILED(hr = m_graph->AddFilter(m_source, u"source")) ||
            FAILED(hr = m_graph->AddFilter(m_sink, u"sink")))
            return hr;
        // ConnectDirect inserts no intermediate filters, so a failed match is an error instead of
        // a graph with an extra converter in the measurement.
        if (!shape.withEncoder)
            return m_graph->ConnectDirect(m_source->GetPin(0), m_sink->GetPin(0), nullptr);

        if (FAILED(hr = CoCreateInstance(CLSID_KorvanEncoder, nullptr, CLSCTX_INPROC_SERVER,
                                         IID_IBaseFilter, m_encoder.OutVoid())) ||
            FAILED(hr = m_graph->AddFilter(m_encoder.Get(), u"Korvan Encoder")))
            return hr;
        ComPtr<IPin> in, out;
        if (FAILED(hr = m_encoder->FindPin(u"In", in.Out())) ||
            FAILED(hr = m_encoder->FindPin(u"Out", out.Out())))
            return hr;
        if (FAILED(hr = m_graph->ConnectDirect(m_source->GetPin(0), in.Get(), nullptr)))
            return hr;
        return m_graph->ConnectDirect(out.Get(), m_sink->GetPin(0), nullptr);
    }

    // Runs to completion; the completion code, or an error.
    HRESULT Play(LONG* code) {
        HRESULT hr = m_control->Run();
        if (FAILED(hr))
            return hr;
        // Waits at most 120000 ms, two minutes, and a timeout comes back as a failed result. An
        // aborted run can return success with a code other than EC_COMPLETE, so the caller has to
        // check both. The result of Stop is not reported.
        hr = m_events->WaitForCompletion(120000, code);
        m_control->Stop();
        return hr;
    }

    CPictureSource* Source() const { return m_source; }
    CStreamSink* Sink() const { return m_sink; }

private:
    ComPtr<IGraphBuilder> m_graph;
    ComPtr<IMediaControl> m_control;
    ComPtr<IMediaEventEx> m_events;
    ComPtr<IBaseFilter> m_encoder;
    CPictureSource* m_source = nullptr;
    CStreamSink* m_sink = nullptr;
};

std::string Hex(HRESULT hr) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", static_cast<unsigned>(hr));
    return text;
}

} // namespace

// Errors are kept for Ok instead of thrown. Registration is attempted only if the module loaded,
// because Call needs a valid handle.
CRegisteredModule::CRegisteredModule(const char* path) {
    CoInitialize(nullptr);
    m_module = LoadLibraryW(korvan::testing::Widen(path).c_str());
    if (!m_module)
        m_error = std::string("cannot load ") + path;
    else if (Call("DllRegisterServer") != S_OK)
        m_error = std::string("cannot register ") + path;
}

CRegisteredModule::~CRegisteredModule() {
    // The module stays loaded until the process ends: libraries it brings in (libgomp and pixman
    // through libavcodec's dependencies) keep blocks they never free, which LeakSanitizer would
    // report once they are unmapped.
    if (m_module)
        Call("DllUnregisterServer");
    CoUninitialize();
}

// Overwrites *error on success too, with an empty string.
bool CRegisteredModule::Ok(std::string* error) const {
    if (error)
        *error = m_error;
    return m_error.empty();
}

HRESULT CRegisteredModule::Call(const char* entry) {
    using Entry = HRESULT (*)();
    // The step through void (*)() is the conventional way to convert between function pointer
    // types without a cast warning. An entry the module does not export gives E_FAIL.
    auto function =
        reinterpret_cast<Entry>(reinterpret_cast<void (*)()>(GetProcAddress(m_module, entry)));
    return function ? function() : E_FAIL;
}

GraphOutcome RunGraph(InputFormat format, PictureSize size, int count, GraphShape shape) {
    GraphOutcome outcome;
    // Makes the pictures before either clock starts, so ffmpeg's run is not charged to the graph.
    if (Pictures(format, size).empty()) {
        outcome.error = "ffmpeg made no pictures";
        return outcome;
    }
    const double cpuStart = ThreadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    {
        // The inner scope destroys the graph before the final CPU reading, so teardown counts
        // towards cpuSeconds.
        CBenchGraph graph;
        HRESULT hr = graph.Build(format, size, count, shape);
        if (FAILED(hr)) {
            outcome.error = "graph not built: " + Hex(hr);
            return outcome;
        }
        outcome.connectSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        LONG code = 0;
        hr = graph.Play(&code);
        if (FAILED(hr) || code != EC_COMPLETE) {
            // Shows the failed HRESULT if there is one, otherwise the event code; an
            // EC_ERRORABORT, which is 3, reads 0x00000003.
            outcome.error = "graph did not complete: " + Hex(FAILED(hr) ? hr : code);
            return outcome;
        }
        CPictureSource* source = graph.Source();
        // Completion alone does not prove that every picture was delivered, so the source's error
        // and accepted count are checked as well.
        if (FAILED(source->DeliveryError()) || source->Accepted() != count) {
            outcome.error = "the source delivered " + std::to_string(source->Accepted()) +
                            " pictures: " + Hex(source->DeliveryError());
            return outcome;
        }
        outcome.ok = true;
        outcome.samples = graph.Sink()->Samples();
        outcome.bytes = graph.Sink()->Bytes();
        if (shape.keepStream)
            outcome.stream = graph.Sink()->Stream();
        // Holds the streaming thread's share, read while the source still exists; the calling
        // thread's share is added after the scope.
        outcome.cpuSeconds = source->StreamingCpuSeconds();
    }
    outcome.cpuSeconds += ThreadCpuSeconds() - cpuStart;
    return outcome;
}

} // namespace encoder_bench
