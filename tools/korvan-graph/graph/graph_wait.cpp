/*
 * Drains the graph's event queue until an ending event or the time limit fills in GraphEnd, whose
 * code of 0 means still running.
 */
#include "graph/graph_wait.h"

namespace korvan::host {

GraphEnd WaitForGraphEnd(IMediaEventEx* events, int progressMs, int timeoutMs,
                         const std::function<double()>& seconds,
                         const std::function<void(double)>& tick) {
    GraphEnd end;
    while (end.code == 0) {
        LONG code = 0;
        LONG_PTR param1 = 0, param2 = 0;
        // The limit is checked only after a quiet progressMs: with 500 and a limit of 1200, a
        // silent graph ends at about 1500 ms.
        if (events->GetEvent(&code, &param1, &param2, progressMs) != S_OK) {
            if (tick)
                tick(seconds());
            if (timeoutMs > 0 && seconds() * 1000 > timeoutMs) {
                end.code = EC_USERABORT;
                end.result = E_ABORT;
            }
            continue;
        }
        if (code == EC_COMPLETE || code == EC_ERRORABORT || code == EC_USERABORT) {
            end.code = code;
            end.result = static_cast<HRESULT>(param1);
        }
        events->FreeEventParams(code, param1, param2);
    }
    return end;
}

} // namespace korvan::host
