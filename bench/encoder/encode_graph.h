// Encoding through the whole graph: the bench source, "Korvan Encoder" created through COM from
// the registered module, and the bench sink, built, run to its completion and torn down for
// every run; and the same graph without the encoder, to show what the source and the sink cost.
#pragma once

#include <string>
#include <vector>

#include "bench_pictures.h"
#include "platform/win32/windows.h"
#include "support/temp_registry.h"

namespace encoder_bench {

// The module of this build registered in a hive of the program's own and kept loaded (to the end
// of the process), so that no run pays for loading it; unregistered at the end. COM is
// initialised meanwhile.
class CRegisteredModule {
public:
    explicit CRegisteredModule(const char* path);
    ~CRegisteredModule();
    CRegisteredModule(const CRegisteredModule&) = delete;
    CRegisteredModule& operator=(const CRegisteredModule&) = delete;

    // False when the module could not be loaded or registered (*error says which).
    bool Ok(std::string* error) const;

private:
    HRESULT Call(const char* entry);

    korvan::testing::TempRegistry m_registry;
    HMODULE m_module = nullptr;
    std::string m_error;
};

struct GraphOutcome {
    bool ok = false;
    std::string error;
    int64_t samples = 0; // samples the sink received with data
    int64_t bytes = 0;
    std::vector<uint8_t> stream; // with keepStream
    double connectSeconds = 0;   // graph built and connected (the engine opens here)
    // CPU seconds of the run: the calling thread's (building, connecting, stopping and tearing
    // down; it waits meanwhile) and the source's streaming thread's (every picture through the
    // encoder and the sink, the drain at end of stream).
    double cpuSeconds = 0;
};

// How the graph is made of: with or without the encoder, the source's pictures in place or
// copied into the connection's buffers, and whether the sink keeps the stream.
struct GraphShape {
    bool withEncoder = true;
    bool inPlace = true;
    bool keepStream = false;
};

// count pictures of format at size (cycling through Pictures) through source → encoder → sink,
// or source → sink without the encoder.
GraphOutcome RunGraph(InputFormat format, PictureSize size, int count, GraphShape shape);

} // namespace encoder_bench
