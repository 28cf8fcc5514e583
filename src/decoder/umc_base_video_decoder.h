// CVeltoUMCBaseVideoDecoder: the base of decoder codecs that decode with the kit's decoder
// (UMC::H264VideoDecoder). It negotiates the input and output types, offers the eight
// uncompressed output types (four RGB ones to the hosts that take only RGB), sizes the output
// buffers, and runs the decode loop: each input sample is brought into the decoder's form by the
// codec's stream corrector, and every picture the decoder finishes is written into an output
// sample taken from the filter's IVeltoOutputSamplesProvider and handed back, unless it was
// decoded from preroll input: the decoder carries that mark with the picture, and the sample
// goes back unused.
//
// A derived codec supplies the input check, the kit decoder (ResetDecoder deletes and creates
// it), its parameters (InitSettings) and the stream corrector. The decoder is created and
// initialised anew with every input type and every start of streaming; the corrector is given
// the input type only when it is set, so its state survives stopping and starting.
//
// Threads: the filter serialises every call (type hooks on the application thread, DecodeSample
// and EndOfStream on the streaming thread, DecideBufferSize and EndFlush under its filter lock);
// no lock is taken here. A downstream format change makes the filter run SetMediaType (output)
// from inside DecodeSample: only the picture unit is prepared again, the decoder keeps its
// parameter sets, references and pictures in flight, and the loop goes on into the new format.
#pragma once

#include "decoder/post_processing.h"
#include "filterbase/base_video_decoder.h"
#include "filterbase/em_media_type.h"
#include "platform/umc/h264_video_decoder.h"

class CVeltoUMCBaseVideoDecoder : public CVeltoBaseVideoDecoder {
public:
    CVeltoUMCBaseVideoDecoder(const char* name, const char* description, const GUID& codecGuid);
    // Frees the picture unit and the input type; the kit decoder is the derived codec's.
    ~CVeltoUMCBaseVideoDecoder() override;

    // VFW_E_TYPE_NOT_ACCEPTED unless the codec takes input and output is offered; else S_OK.
    HRESULT CheckTransform(const CMediaType* input, const CMediaType* output) override;
    // One output buffer of the output type's picture, rows rounded up to a multiple of 4 pixels,
    // and never smaller than the planes the converter lays over it.
    // E_POINTER for NULL arguments or without an output bitmap header; E_INVALIDARG when that
    // size does not fit; the allocator's failure; E_FAIL when it grants less than asked.
    HRESULT DecideBufferSize(IMemAllocator* allocator, ALLOCATOR_PROPERTIES* request) override;
    // Input: the codec's check, the decoder initialised through the stream corrector, and the
    // offered output types built. Output: the picture unit prepared for the type. Any failure is
    // VFW_E_TYPE_NOT_ACCEPTED.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* type) override;
    // S_OK when a picture was delivered, S_FALSE when none was (the sample was too short, the
    // decoder needs more input or finished only pictures of preroll input, downstream takes no
    // samples now or refused one); E_FAIL when the decoder fails or no picture can be put into an
    // output sample; the provider's errors.
    HRESULT DecodeSample(IMediaSample* input, IVeltoOutputSamplesProvider* provider) override;
    // Creates and initialises the decoder anew for the stored input type (the stream corrector
    // keeps its state): the failure of that, or of HasDecoder unless it is E_NOTIMPL.
    HRESULT StartStreaming() override;
    HRESULT StopStreaming() override { return S_OK; }
    HRESULT BeginFlush() override { return S_OK; }
    // Drains the decoder into the codec's own picture: every picture it held is discarded.
    HRESULT EndFlush() override;
    HRESULT NewSegment(REFERENCE_TIME start, REFERENCE_TIME stop, double rate) override;
    // Delivers the pictures the decoder still holds, one output sample each, until it has no
    // more or a sample cannot be had or delivered; pictures of preroll input are left out, as in
    // DecodeSample. Always S_OK.
    HRESULT EndOfStream(IVeltoOutputSamplesProvider* provider) override;
    // The stored input type's AvgTimePerFrame.
    REFERENCE_TIME GetAvgTimePerFrame() override;

    // Tears the decoder down (Reset, Close) and clears the input type. S_OK.
    virtual HRESULT ResetDecoder();
    // ResetDecoder, then the decoder initialised for type: through the stream corrector when
    // useCorrector (the corrector takes the type and may rewrite its codec data), else with type
    // as it is. S_OK; E_POINTER for NULL or without a decoder; E_INVALIDARG when the type cannot
    // be stored or the settings or the decoder refuse it; the corrector's failure. On every
    // failure the input type is left empty. type must not be the stored input type itself.
    virtual HRESULT InitDecoder(const CMediaType* type, bool useCorrector);
    // Whether a decoder exists: E_NOTIMPL here (not known).
    virtual HRESULT HasDecoder();
    // Fills the decoder's parameters for type and sets m_pDecoderParams; headerState says where
    // the corrector's parameter sets came from. outputType is the picture unit's output type.
    virtual HRESULT InitSettings(const CMediaType* type, LONG headerState,
                                 CEMMediaType* outputType) = 0;
    // Lays data over input's bytes in the decoder's form (through the corrector), with the
    // running time, the frame type and the preroll mark (IsPrerollInput). S_OK; S_FALSE when there
    // is nothing to decode (under 4 bytes, or the corrector says so); E_POINTER for NULL; E_FAIL
    // without a buffer; E_INVALIDARG when the container refuses; the corrector's and AdvanceTime's
    // failures. The bytes stay valid until the next call on the corrector.
    virtual HRESULT FillMediaData(IMediaSample* input, UMC::MediaData* data);
    // Moves the running time on by one frame duration. S_OK.
    virtual HRESULT AdvanceTime(REFERENCE_TIME start, REFERENCE_TIME stop, double* duration,
                                double* running);

    // S_OK when type matches an offered output type (see MatchOfferedOutputType);
    // VFW_E_TYPE_NOT_ACCEPTED when it does not or nothing is offered; E_POINTER for NULL.
    HRESULT IsOfferedOutputType(const CMediaType* type);
    // The offered output types for input: eight, or the four RGB ones for the hosts that take
    // only RGB. E_POINTER for NULL.
    HRESULT BuildOutputTypes(const CMediaType* input);

    const CEMMediaType& GetInputType() const { return m_mtInput; }
    CVeltoUMCPostProcessing& GetPictureUnit() { return m_postProcessing; }
    UMC::H264VideoDecoder* GetKitDecoder() const { return m_pDecoder; }
    double GetRunningTime() const { return m_dRunningTime; }
    double GetFrameDuration() const { return m_dFrameDuration; }

protected:
    double m_dFrameDuration = 0.0; // seconds
    UMC::H264VideoDecoder* m_pDecoder = nullptr;
    UMC::BaseCodecParams* m_pDecoderParams = nullptr; // lives in the derived codec's settings
    CEMMediaType m_mtInput;
    CVeltoUMCPostProcessing m_postProcessing;
    double m_dRunningTime = 0.0; // seconds
};
