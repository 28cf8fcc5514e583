// DFMPEG::IInputStreamCorrector: turns a codec's input samples into the byte stream its decoder
// reads, and StreamCorrectorOutput, the record one corrected sample is described by.
//
// A codec owns at most one corrector (CVeltoBaseVideoDecoder::GetStreamCorrector) and calls it
// only on its own calling thread: Init whenever a new input type is set, Correct for every input
// sample before the data goes to the decoder. The corrector takes no lock.
#pragma once

#include "filterbase/em_media_type.h"
#include "platform/dshow/dshow.h"

// One corrected sample. data points into the input sample or into the corrector's own buffer,
// and stays valid until the next call on the corrector or the sample's release.
struct StreamCorrectorOutput {
    // kind: 0 a sync sample, 1 any other, 4 cleared.
    static constexpr LONG kSync = 0;
    static constexpr LONG kNotSync = 1;
    static constexpr LONG kCleared = 4;

    LONG kind = kCleared;
    BYTE* data = nullptr;
    LONG length = 0;
    REFERENCE_TIME start = kNoTime; // kNoTime when the sample has none
    REFERENCE_TIME stop = kNoTime;

    void Reset() { *this = StreamCorrectorOutput(); }
};

namespace DFMPEG {

// No virtual destructor: the owner destroys the concrete object it made.
class IInputStreamCorrector {
public:
    // Takes a new input type (reserved is 0 and not used). S_OK when the corrector rewrites the
    // stream, S_FALSE when the samples will pass through untouched, an error when the type cannot
    // be taken (the codec then refuses it).
    virtual HRESULT Init(const CEMMediaType* type, LONG reserved) = 0;
    // *out := a copy of the input type as the corrector rewrote it (the codec data in start-code
    // form when the corrector converts length-prefixed input); the copy's result.
    virtual HRESULT GetMediaType(CEMMediaType* out) = 0;
    // Describes sample's data in the decoder's form in *out (cleared first). S_OK with data to
    // decode; S_FALSE when the sample has nothing to decode; an error ends the stream.
    virtual HRESULT Correct(StreamCorrectorOutput* out, IMediaSample* sample) = 0;
    // *state := where the cached parameter sets came from: 0 none, 1 the stream, 3 the format
    // block. S_OK.
    virtual HRESULT GetHeaderState(LONG* state) = 0;

protected:
    ~IInputStreamCorrector() = default;
};

} // namespace DFMPEG
