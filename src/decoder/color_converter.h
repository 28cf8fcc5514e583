// CVeltoUMCColorConverter: puts each decoded picture into an output sample in the output type's
// colour format, and SubtypeToColorFormat, the kit colour format of an output subtype.
//
// Per output type (Setup) it plans a destination picture laid over each output sample's buffer
// in turn. When the decoder's colour format is the output's, the decoder writes straight into
// the sample (pass-through) and nothing is copied; otherwise the decoder writes into a source
// picture of the converter's own, which Convert turns into the sample. Storage is allocated only
// by Setup, never per picture. A picture is never written past the sample's GetSize: a sample
// whose buffer is smaller than the planned picture, or that reports no buffer at all, gets no
// target.
#pragma once

#include "filterbase/em_media_type.h"
#include "platform/dshow/dshow.h"
#include "platform/umc/color_space_conversion.h"
#include "platform/umc/video_data.h"

// The kit colour format of an output subtype: YV12, YVU9, YUY2, YVYU, UYVY, RGB24, RGB32, RGB565,
// RGB555 and any FourCC subtype 'NV12'. S_OK; E_POINTER for NULL code; E_INVALIDARG for any other
// subtype.
HRESULT SubtypeToColorFormat(const GUID& subtype, UMC::ColorFormat* code);

// abs() of a bitmap dimension, without overflow (the kit refuses such sizes anyway).
Ipp32s PictureSide(LONG v);

class CVeltoUMCColorConverter : public UMC::ColorSpaceConversion {
public:
    CVeltoUMCColorConverter() = default;
    CVeltoUMCColorConverter(const CVeltoUMCColorConverter&) = delete;
    CVeltoUMCColorConverter& operator=(const CVeltoUMCColorConverter&) = delete;

    // The colour format the decoder writes its pictures in; UMC::NONE (-1) unsets it. Takes
    // effect with the next Setup.
    void SetSourceFormat(UMC::ColorFormat format) { m_lSourceFormat = format; }
    UMC::ColorFormat GetSourceFormat() const { return m_lSourceFormat; }

    // Plans the pictures for outputType (copied unless it is the converter's own copy): the
    // destination at abs(biWidth) x abs(biHeight) in the subtype's format, limited to the source
    // rectangle's abs(right) x abs(bottom); pass-through when the source format is the
    // destination's (or I420 into YV12), else a source picture with storage of its own at the
    // same size. E_FAIL without a source format; E_OUTOFMEMORY when the copy fails; E_POINTER
    // without a BITMAPINFOHEADER; GetSourceRect's and SubtypeToColorFormat's failures;
    // E_INVALIDARG when the kit refuses the sizes or storage. A failed Setup leaves no usable
    // picture: every GetTargetPicture answers NULL until the next Setup succeeds.
    HRESULT Setup(const CEMMediaType* outputType);

    // The picture the decoder must write the next picture into for sample: the destination laid
    // over sample's buffer (pass-through) or the emptied source picture. NULL for a NULL sample,
    // when GetPointer fails or gives NULL, when GetSize reports no buffer (0 or less) or one
    // smaller than the planned picture, and before a successful Setup. The pointer stays valid
    // until the next Setup.
    UMC::VideoData* GetTargetPicture(IMediaSample* sample);

    // Finishes the picture in sample, which must be the sample of the last GetTargetPicture:
    // converts the source picture into it unless passing through, then sets its actual data
    // length to the picture's byte count. S_OK; S_FALSE when that count is 0 (no picture);
    // E_POINTER for NULL; E_FAIL when the conversion fails; SetActualDataLength's failure.
    HRESULT Convert(IMediaSample* sample);

    bool IsPassThrough() const { return m_bPassThrough; }
    const CEMMediaType& GetOutputType() const { return m_outputType; }
    const RECT& GetSourceRect() const { return m_rcSource; }
    const UMC::VideoData& GetSourcePicture() const { return m_source; }
    const UMC::VideoData& GetDestinationPicture() const { return m_destination; }

private:
    HRESULT PlanPictures();

    CEMMediaType m_outputType;
    UMC::ColorFormat m_lSourceFormat = UMC::NONE;
    UMC::VideoData m_source;
    UMC::VideoData m_destination;
    RECT m_rcSource{};
    bool m_bPassThrough = true;
};
