/*
 * Turns the time stamps of incoming samples into the times stamped on outgoing pictures. Init
 * settles the mode, OnInputSample feeds either a running clock or a queue of time pairs, and
 * GetNextOutputTimes consumes whichever the mode uses. The two sides share the mode, clock and
 * queue without a lock, so calls must not overlap.
 */
#include "filterbase/sample_timing.h"

#include <new>

namespace {

// stop - start when it fits 64 bits and is above the threshold; kNoTime otherwise.
REFERENCE_TIME UsableDuration(REFERENCE_TIME start, REFERENCE_TIME stop) {
    REFERENCE_TIME duration = 0;
    if (__builtin_sub_overflow(stop, start, &duration))
        return kNoTime;
    // The test is strict: start 0 and stop 100 give kNoTime, while stop 101 gives 101.
    return duration > CVeltoSampleTiming::kMinDuration ? duration : kNoTime;
}

} // namespace

bool IsPrerollInput(IMediaSample* sample) {
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    // Only a failure code counts as untimed; a success code that reports a missing stop time still
    // passes as timed.
    return sample->IsPreroll() == S_OK || FAILED(sample->GetTime(&start, &stop));
}

HRESULT CVeltoSampleTiming::Init(const AM_MEDIA_TYPE* input, LONG mode) {
    m_mtInput.Clear();
    m_lMode = mode;
    m_rtFrameDuration = kNoTime;
    m_bFirstSample = true;
    m_rtRunning = 0;
    m_llStamped = 0;
    m_lDropCount = 0;
    if (!input)
        return E_POINTER;
    if (FAILED(m_mtInput.Assign(input)))
        return E_FAIL;
    if (m_lMode == 0 || m_lMode == 1) {
        const REFERENCE_TIME d = m_mtInput.GetAvgTimePerFrame();
        if (d > kMinDuration) {
            m_rtFrameDuration = d;
            m_lMode = 1;
        } else {
            m_lMode = 2;
        }
    }
    return S_OK;
}

HRESULT CVeltoSampleTiming::OnInputSample(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    if (IsPrerollInput(sample)) {
        // The codec still decodes it and leaves its picture out.
        if (m_lDropCount < INT32_MAX)
            ++m_lDropCount;
        // Returning here keeps preroll from starting the clock or supplying the measured duration.
        return S_FALSE;
    }
    REFERENCE_TIME start = 0;
    REFERENCE_TIME stop = 0;
    sample->GetTime(&start, &stop);
    if (m_bFirstSample) {
        if (m_lMode == 2) {
            m_rtFrameDuration = UsableDuration(start, stop);
            // The fallback to mode 3 lasts until the next Init, and this same sample's pair is
            // still queued below.
            if (m_rtFrameDuration == kNoTime)
                m_lMode = 3;
        }
        m_rtRunning = start;
        m_bFirstSample = false;
    }
    if (m_lMode == 3 && start < stop) {
        try {
            m_queue.emplace_back(start, stop);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT CVeltoSampleTiming::GetNextOutputTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop) {
    if (!start || !stop)
        return E_POINTER;
    *start = 0;
    *stop = 0;
    if (m_lMode == 3) {
        if (m_queue.empty())
            return E_FAIL;
        *start = m_queue.front().first;
        *stop = m_queue.front().second;
        m_queue.pop_front();
    } else {
        if (m_rtFrameDuration == kNoTime || m_rtFrameDuration <= kMinDuration)
            return E_FAIL;
        REFERENCE_TIME next = 0;
        // The sum is checked before m_rtRunning changes, so a failure leaves the clock where it
        // was. With a clock of 1000 and a duration of 400000, successive calls give 1000 to
        // 401000, then 401000 to 801000.
        if (__builtin_add_overflow(m_rtRunning, m_rtFrameDuration, &next))
            return E_FAIL;
        *start = m_rtRunning;
        m_rtRunning = next;
        *stop = next;
    }
    ++m_llStamped;
    return S_OK;
}

void CVeltoSampleTiming::ResetForStreaming() {
    // Rearming this flag also makes mode 2 measure its duration anew.
    m_bFirstSample = true;
    ResetForSegment();
}

void CVeltoSampleTiming::ResetForSegment() {
    m_rtRunning = 0;
    m_llStamped = 0;
    m_lDropCount = 0;
    m_queue.clear();
}

void CVeltoSampleTiming::FrameDropped() {
    if (m_lDropCount > 0)
        --m_lDropCount;
}
