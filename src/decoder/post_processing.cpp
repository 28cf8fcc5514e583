/*
 * Readies the picture the kit decoder writes into and has the converter finish it in the output
 * sample. The source format set first shapes both the spare picture and the converter's setup in
 * SetOutputType, after which GetOutputFrame and ConvertIntoSample run as a pair for each sample.
 */
#include "decoder/post_processing.h"

HRESULT CVeltoUMCPostProcessing::SetFrameColorFormat(LONG code) {
    // Unset first, so a refused code does not leave the previous format in force.
    m_converter.SetSourceFormat(UMC::NONE);
    switch (code) {
    case UMC::YV12:
    case UMC::YUV411:
    case UMC::YUV420:
    case UMC::YUV422:
        m_converter.SetSourceFormat(static_cast<UMC::ColorFormat>(code));
        return S_OK;
    default:
        return E_INVALIDARG;
    }
}

HRESULT CVeltoUMCPostProcessing::SetOutputType(const CMediaType* type) {
    if (!type)
        return E_POINTER;
    const HRESULT hr = m_outputType.Assign(type);
    if (FAILED(hr))
        return hr;
    // From here a failure leaves the old spare picture closed, so SetOutputType must succeed
    // before GetOwnPicture is used again.
    m_ownPicture.Close();
    const BITMAPINFOHEADER* bih = m_outputType.GetBitmapInfoHeader();
    if (!bih)
        return E_POINTER;
    if (m_ownPicture.Init(PictureSide(bih->biWidth), PictureSide(bih->biHeight),
                          m_converter.GetSourceFormat(), 0) != UMC::UMC_OK)
        return E_INVALIDARG;
    if (m_ownPicture.Alloc() != UMC::UMC_OK)
        return E_OUTOFMEMORY;
    return m_converter.Setup(&m_outputType);
}

UMC::VideoData* CVeltoUMCPostProcessing::GetOutputFrame(IMediaSample* sample) {
    if (!sample)
        return nullptr;
    UMC::VideoData* target = m_converter.GetTargetPicture(sample);
    // The casts give the list one element type. A null target is handed to the stages too,
    // replacing the previous sample's picture.
    for (PostProcessingStage* stage : {&m_stage, static_cast<PostProcessingStage*>(&m_deringing),
                                       static_cast<PostProcessingStage*>(&m_deblocking)})
        stage->SetPictures(target);
    return target;
}

HRESULT CVeltoUMCPostProcessing::ConvertIntoSample(IMediaSample* sample) {
    if (!sample)
        return E_POINTER;
    const HRESULT hr = m_converter.Convert(sample);
    return FAILED(hr) ? hr : S_OK;
}
