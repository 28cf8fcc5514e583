// CCompletingRenderer: what every renderer of the host's graphs shares. The end of the stream
// posts EC_COMPLETE once the filter runs: at once when it is running, else when it is next run.
// A stop or a flush forgets a completion still waiting.
#pragma once

#include "platform/dshow/dshow.h"

namespace korvan::host {

class CCompletingRenderer : public CBaseFilter {
public:
    CCompletingRenderer(LPCTSTR name, REFCLSID clsid);

    // Posts an EC_COMPLETE that the end of the stream brought while paused.
    STDMETHODIMP Run(REFERENCE_TIME tStart) override;
    STDMETHODIMP Stop() override;

protected:
    // The end of the stream reached the renderer (its pin calls this, not while flushing).
    void CompleteWhenRunning();
    // A flush ended: a completion still waiting belongs to the stream before it.
    void ForgetCompletion();

    CCritSec m_lock;

private:
    bool m_completePending = false; // under m_lock
};

} // namespace korvan::host
