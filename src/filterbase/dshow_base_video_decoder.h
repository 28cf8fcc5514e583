// CVeltoDShowBaseVideoDecoder: a generic video decoder filter that does no decoding of its own.
// It keeps an ordered list of codec objects (it owns them), one of which is current, and passes
// every transform hook to the current codec (E_FAIL when there is none). Its own sample road
// replaces the base transform filter's: it follows media types that arrive with input samples,
// holds back input after each start or new segment up to a sample the codec can start at (a
// sync point, or what the codec knows of its stream), feeds the output timing,
// and serves the codec's IVeltoOutputSamplesProvider, through which output samples are taken
// (following a format change downstream asks for, and recovering a downstream allocator whose
// size is not set) and delivered with the filter's own times and flags.
//
// Threads and locks: Receive and EndOfStream run on the streaming thread with the receive lock
// held, and so does everything the codec calls back, including the restart of streaming that
// an in-stream type causes and the new output type of a downstream format change; the sample
// road never takes the filter lock. Connection and state changes hold the filter lock; the codec
// list, buffer sizing and the codec's EndFlush take it too (it is re-entrant). The flags and the
// output timing have no lock of their own.
#pragma once

#include <vector>

#include "filterbase/base_filter_tml.h"
#include "filterbase/base_video_decoder.h"
#include "filterbase/output_samples_provider.h"
#include "filterbase/sample_timing.h"

class CVeltoDShowBaseVideoDecoder : public CVeltoBaseFilterTml<CTransformFilter>,
                                    public IVeltoOutputSamplesProvider {
public:
    // Creates both pins at once.
    CVeltoDShowBaseVideoDecoder(LPUNKNOWN outer, REFCLSID clsid);
    // Deletes the codecs.
    ~CVeltoDShowBaseVideoDecoder() override;

    DECLARE_IUNKNOWN
    // IVeltoOutputSamplesProvider, then the template's interfaces.
    STDMETHODIMP NonDelegatingQueryInterface(REFIID riid, void** ppv) override;

    // The codec list, under the filter lock. AddCodec takes ownership and appends (the codec
    // does not become current): E_POINTER for NULL. SelectCodec makes the first codec with
    // codecGuid current: E_FAIL (and no codec current) when none has it.
    HRESULT AddCodec(CVeltoBaseVideoDecoder* codec);
    HRESULT SelectCodec(const GUID& codecGuid);
    void ClearCodecs();
    CVeltoBaseVideoDecoder* GetCurrentCodec();

    // Samples go through Receive: E_NOTIMPL.
    HRESULT Transform(IMediaSample* in, IMediaSample* out) override;
    // The current codec's answer when it accepts; otherwise the first other codec that accepts
    // becomes current (S_OK). VFW_E_TYPE_NOT_ACCEPTED when none does.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    // VFW_E_TYPE_NOT_ACCEPTED unless CheckInputType answers S_OK; then the codec's answer.
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    // The codec's, with the input connected; the request it made is kept for allocator
    // recovery. E_POINTER without an input pin, E_UNEXPECTED while it is unconnected.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    HRESULT GetMediaType(int position, CMediaType* type) override;
    // The codec's; for the input, the output timing is then initialised with a copy of the type
    // carrying the codec's frame duration, in the codec's timing mode.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
    // Resets the output timing and the flags (discontinuity pending, first sample), then the
    // codec's StartStreaming.
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override;
    // Quality messages from downstream stop here: S_OK.
    HRESULT AlterQuality(Quality q) override;
    HRESULT CheckConnect(PIN_DIRECTION direction, IPin* pin) override;
    // Breaking the input also disconnects the output from its peer.
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // S_FALSE after end of stream; else the sample road: an error is reported as a stream error
    // and returned, any success is S_OK.
    HRESULT Receive(IMediaSample* sample) override;
    // The codec delivers what it holds, then end of stream goes downstream.
    HRESULT EndOfStream() override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;

    // IVeltoOutputSamplesProvider (see its header). GetDeliveryBuffer also answers
    // E_ACCESSDENIED while the filter is stopped and E_POINTER without an output pin.
    STDMETHODIMP GetDeliveryBuffer(IMediaSample** sample, REFERENCE_TIME* start,
                                   REFERENCE_TIME* stop, DWORD flags, bool syncPoint) override;
    STDMETHODIMP DeliverSample(IMediaSample* sample) override;
    STDMETHODIMP GetFramesToDrop(LONG* count) override;
    STDMETHODIMP FrameDropped() override;

    const CVeltoSampleTiming& GetTiming() const { return m_timing; }
    const ALLOCATOR_PROPERTIES& GetRequestedAllocatorProperties() const {
        return m_requestedProperties;
    }

protected:
    // The sample road of Receive.
    HRESULT ProcessSample(IMediaSample* sample);
    // Gives the downstream allocator the requested properties and commits it.
    HRESULT RecoverDownstreamAllocator();
    // The output type downstream attached to sample, when it is a usable video format other than
    // the current one: the output pin (and through it the codec) takes it without a restart of
    // streaming, and a new sample is taken into *sample. S_OK with *sample kept when nothing
    // changes.
    HRESULT FollowDownstreamFormat(IMediaSample** sample, REFERENCE_TIME* start,
                                   REFERENCE_TIME* stop, DWORD flags);

    CVeltoBaseVideoDecoder* m_pCurrentCodec = nullptr;
    std::vector<CVeltoBaseVideoDecoder*> m_vCodecs;
    CVeltoSampleTiming m_timing;
    ALLOCATOR_PROPERTIES m_requestedProperties{};
    bool m_bDiscontinuityPending = false;
    bool m_bWaitForSyncPoint = false;
    bool m_bFirstSample = true;
};
