// The kit's colour conversion stage.
#pragma once

#include "platform/umc/base_codec.h"
#include "platform/umc/picture_converter.h"
#include "platform/umc/video_data.h"

namespace UMC {

// Converts a picture into another colour format at the same size. Both containers are
// VideoData. RGB results are top-down and follow the source picture's colour description
// (BT.601 limited range unless the stream said otherwise); YUV results keep the values; a
// target of the source's own format is an exact copy.
class ColorSpaceConversion : public BaseCodec {
public:
    // input: a planar YUV picture (YV12, YUV420, YUV422, YUV411) holding a picture (byte count
    // above 0), or any picture of output's format. output: a writable picture of input's size,
    // which then holds the converted picture with the input's times and frame type.
    // UMC_ERR_NULL_PTR for a missing or non-picture container, UMC_ERR_NOT_ENOUGH_DATA for an
    // empty input, UMC_ERR_NOT_INITIALIZED for planes without a buffer,
    // UMC_ERR_INVALID_PARAMS for unequal sizes, UMC_ERR_UNSUPPORTED for other formats.
    Status GetFrame(MediaData* input, MediaData* output) override;

    const char* GetClassName() const override { return "ColorSpaceConversion"; }

private:
    PictureConverter m_converter;
};

} // namespace UMC
