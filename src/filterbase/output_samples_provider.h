// IVeltoOutputSamplesProvider: the decoder filter's service through which a codec obtains empty
// output samples from downstream and hands filled ones back. The filter alone sets the output
// times, media times and sample flags; the codec only fills the buffer.
//
// For each picture it finishes, a codec calls GetDeliveryBuffer and writes the picture in the
// filter's current output type. A picture decoded from preroll input (IsPrerollInput: the mark
// travels with the picture through the codec's decoder, whatever its reordering) is then left
// out and reported with FrameDropped; any other is handed to DeliverSample. Calls come on the
// thread that runs the codec's DecodeSample or EndOfStream.
#pragma once

#include "platform/dshow/dshow.h"

// {83924955-562F-4EE0-B514-443009A308FA}
DEFINE_GUID(IID_IVeltoOutputSamplesProvider, 0x83924955, 0x562f, 0x4ee0, 0xb5, 0x14, 0x44, 0x30,
            0x09, 0xa3, 0x08, 0xfa);

struct DECLSPEC_NOVTABLE IVeltoOutputSamplesProvider : public IUnknown {
    // An empty output sample from the downstream allocator. A sample already in *sample is
    // released and cleared first. start, stop and flags go to the output pin's
    // GetDeliveryBuffer; syncPoint tells whether the picture that will fill the buffer is a sync
    // point (TRUE for the first picture a codec delivers from a sync-point input sample). S_OK
    // with a referenced sample; S_FALSE without one when the stream has ended or downstream takes
    // no samples now (the picture is then not delivered); an error otherwise. On S_OK the output
    // type may have changed during the call: the picture is written in the type the filter holds
    // when the call returns.
    STDMETHOD(GetDeliveryBuffer)
    (IMediaSample** sample, REFERENCE_TIME* start, REFERENCE_TIME* stop, DWORD flags,
     bool syncPoint) PURE;
    // Stamps the filled sample (times, media times, flags) and delivers it downstream. S_OK;
    // S_FALSE when downstream refused it or the stream has ended; an error when the sample or the
    // output pin is missing or no time could be given. The caller keeps its reference.
    STDMETHOD(DeliverSample)(IMediaSample* sample) PURE;
    // *count := the pictures of preroll input not yet left out: preroll samples taken since
    // streaming started or the last new segment, less the pictures reported with FrameDropped.
    // E_POINTER for NULL.
    STDMETHOD(GetFramesToDrop)(LONG* count) PURE;
    // One picture of preroll input was left out: the count goes down by one, not below 0. S_OK.
    STDMETHOD(FrameDropped)() PURE;
};
