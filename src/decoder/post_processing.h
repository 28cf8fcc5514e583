// CVeltoUMCPostProcessing: the picture unit of a kit-based decoder codec, between the kit
// decoder's pictures and the output samples. It keeps the copy of the codec's offered output
// types, the output pin's media type, the colour converter and a picture of its own for pictures
// that are decoded but not delivered.
//
// Use, by the codec on its calling thread (no lock):
//   SetFrameColorFormat once (the decoder's picture format), SetOutputType for every output
//   type; then per picture to deliver: target := GetOutputFrame (sample), the decoder writes
//   into target, ConvertIntoSample (sample). A picture to drop goes into GetOwnPicture (rewind
//   it first). At the end of the stream, GetOutputFrame, then the converter's own Convert, whose
//   S_FALSE tells an empty target.
#pragma once

#include <vector>

#include "decoder/color_converter.h"
#include "decoder/post_processing_stages.h"

class CVeltoUMCPostProcessing {
public:
    CVeltoUMCPostProcessing() = default;
    CVeltoUMCPostProcessing(const CVeltoUMCPostProcessing&) = delete;
    CVeltoUMCPostProcessing& operator=(const CVeltoUMCPostProcessing&) = delete;

    // The decoder's picture format: 0 (YV12), 4, 5 or 6 (the planar kit formats), S_OK; any
    // other code E_INVALIDARG, leaving the format unset. Takes effect with the next
    // SetOutputType.
    HRESULT SetFrameColorFormat(LONG code);
    // The output pin's type: copied (a failed copy's error), the own picture reallocated at
    // abs(biWidth) x abs(biHeight) in the decoder's format, then the converter set up (its result
    // is returned). E_POINTER for NULL or without a BITMAPINFOHEADER; E_INVALIDARG when the kit
    // refuses the picture (no decoder format set, say); E_OUTOFMEMORY without storage.
    HRESULT SetOutputType(const CMediaType* type);
    // The picture the decoder must write into for sample (see
    // CVeltoUMCColorConverter::GetTargetPicture), also set as every stage's picture. NULL for a
    // NULL sample and whenever the sample cannot take a picture of the output type.
    UMC::VideoData* GetOutputFrame(IMediaSample* sample);
    // Finishes the picture in the sample of the last GetOutputFrame. S_OK; E_POINTER for NULL;
    // the converter's failure.
    HRESULT ConvertIntoSample(IMediaSample* sample);

    // The copy of the offered output types the codec's output check reads.
    std::vector<CMediaType>& GetOfferedTypes() { return m_vOfferedTypes; }
    // The output type; empty until SetOutputType. The codec fills its decoder settings with it.
    CEMMediaType* GetOutputType() { return &m_outputType; }
    // The own picture, for pictures decoded and not delivered.
    UMC::VideoData* GetOwnPicture() { return &m_ownPicture; }
    CVeltoUMCColorConverter* GetConverter() { return &m_converter; }

private:
    std::vector<CMediaType> m_vOfferedTypes;
    CEMMediaType m_outputType;
    PostProcessingStage m_stage;
    CVeltoUMCDeringingProcessor m_deringing;
    CVeltoUMCDeblockingProcessor m_deblocking;
    CVeltoUMCColorConverter m_converter;
    UMC::VideoData m_ownPicture;
};
