/*
 * Posts EC_COMPLETE when the end of the stream and the running state have both come, whichever is
 * last; m_completePending, guarded by m_lock, carries an early end over to Run.
 */
#include "graph/completing_renderer.h"

namespace korvan::host {

CCompletingRenderer::CCompletingRenderer(LPCTSTR name, REFCLSID clsid)
    : CBaseFilter(name, nullptr, &m_lock, clsid) {}

STDMETHODIMP CCompletingRenderer::Run(REFERENCE_TIME tStart) {
    // The base class goes first: once the state is running, an end arriving now posts its own
    // event and leaves no flag behind.
    const HRESULT hr = CBaseFilter::Run(tStart);
    if (FAILED(hr))
        return hr;
    bool notify = false;
    {
        CAutoLock lock(&m_lock);
        notify = m_completePending;
        m_completePending = false;
    }
    if (notify)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
    return hr;
}

STDMETHODIMP CCompletingRenderer::Stop() {
    ForgetCompletion();
    return CBaseFilter::Stop();
}

void CCompletingRenderer::CompleteWhenRunning() {
    bool notifyNow = false;
    {
        CAutoLock lock(&m_lock);
        if (m_State == State_Running)
            notifyNow = true;
        else
            m_completePending = true;
    }
    if (notifyNow)
        NotifyEvent(EC_COMPLETE, S_OK, 0);
}

void CCompletingRenderer::ForgetCompletion() {
    CAutoLock lock(&m_lock);
    m_completePending = false;
}

} // namespace korvan::host
