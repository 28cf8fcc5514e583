// CVeltoSampleTiming: the decoder filter's reckoning of output time stamps. It watches every
// input sample passed to the codec, hands out the times of each delivered picture, and counts
// the pictures of preroll input still to come. It takes no lock: the filter calls it on the
// streaming thread and from hooks that never run beside sample processing.
//
// Modes (chosen by the codec, given at Init):
//   0  Init turns it into 1 or 2;
//   1  running clock from the first input start, advanced by the input type's AvgTimePerFrame;
//   2  running clock with the duration measured on the first timed input sample (3 when that
//      is not above 100);
//   3  the input samples' own (start, stop) pairs, in arrival order.
// A duration counts only when it is strictly above 100 units (10 microseconds). Durations and
// clock steps computed from a peer's time stamps are checked: one that does not fit 64 bits
// counts as no duration, and a clock that would overflow gives no more times.
#pragma once

#include <deque>
#include <utility>

#include "filterbase/em_media_type.h"

// Whether the picture decoded from sample is left out: a preroll sample (decoded so that later
// pictures can refer to its picture, not shown), or one without times, for whose picture the
// output timing has no times. The codec leaves out that very picture, wherever the decoder's
// reordering puts it.
bool IsPrerollInput(IMediaSample* sample);

class CVeltoSampleTiming {
public:
    // The threshold of every duration test.
    static constexpr REFERENCE_TIME kMinDuration = 100;

    CVeltoSampleTiming() = default;

    // The filter's input type was set: counts, clock and duration reset (the queue is kept), then
    // the type is copied and a mode of 0 or 1 becomes 1 (AvgTimePerFrame above 100) or 2.
    // E_POINTER for NULL input; E_FAIL when the copy fails.
    HRESULT Init(const AM_MEDIA_TYPE* input, LONG mode);
    // One input sample that goes to the codec. Preroll input (IsPrerollInput) raises the drop
    // count and answers S_FALSE; otherwise the first timed sample starts the clock (and
    // in mode 2 gives the duration), and in mode 3 a proper (start < stop) pair is queued. S_OK;
    // E_POINTER for NULL; E_OUTOFMEMORY when the queue cannot grow.
    HRESULT OnInputSample(IMediaSample* sample);
    // The times of the next delivered picture (both set to 0 first): the oldest queued pair in
    // mode 3, else the running clock and its next step. E_FAIL when there are none (an empty
    // queue, no usable duration, or a clock at its end); the stamped count then stays.
    HRESULT GetNextOutputTimes(REFERENCE_TIME* start, REFERENCE_TIME* stop);
    // Streaming starts: the clock waits for the first sample again; counts and queue cleared.
    void ResetForStreaming();
    // A new segment: clock at 0, counts and queue cleared; the first-sample state stays, so in
    // modes 1 and 2 pictures are timed from 0 unless no sample was timed since streaming started.
    void ResetForSegment();

    // A picture of preroll input was left out: the drop count goes down by one, not below 0.
    void FrameDropped();

    LONG GetMode() const { return m_lMode; }
    REFERENCE_TIME GetFrameDuration() const { return m_rtFrameDuration; }
    // Output times handed out since the last reset (1 once the first picture was stamped).
    LONGLONG GetStampedCount() const { return m_llStamped; }
    LONG GetDropCount() const { return m_lDropCount; }
    const CEMMediaType& GetInputType() const { return m_mtInput; }

private:
    LONG m_lMode = 3;
    CEMMediaType m_mtInput;
    REFERENCE_TIME m_rtFrameDuration = kNoTime;
    REFERENCE_TIME m_rtRunning = 0;
    bool m_bFirstSample = true;
    std::deque<std::pair<REFERENCE_TIME, REFERENCE_TIME>> m_queue;
    LONGLONG m_llStamped = 0;
    LONG m_lDropCount = 0;
};
