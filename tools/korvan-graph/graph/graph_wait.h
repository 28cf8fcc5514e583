// Waiting for a running graph to end, with progress on the way.
#pragma once

#include <functional>

#include "platform/dshow/dshow.h"

namespace korvan::host {

// How a graph run ended: EC_COMPLETE, EC_ERRORABORT or EC_USERABORT, and the event's HRESULT.
// A run that outlasts the time limit ends as EC_USERABORT with E_ABORT.
struct GraphEnd {
    LONG code = 0;
    HRESULT result = S_OK;
};

// Reads events until the graph completes or aborts. tick runs each progressMs without an event,
// given the seconds since start; timeoutMs <= 0 waits without a limit.
GraphEnd WaitForGraphEnd(IMediaEventEx* events, int progressMs, int timeoutMs,
                         const std::function<double()>& seconds,
                         const std::function<void(double)>& tick);

} // namespace korvan::host
