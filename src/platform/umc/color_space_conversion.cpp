/*
 * Checks both containers, then hands the pictures to the converter.
 */
#include "platform/umc/color_space_conversion.h"

namespace UMC {

Status ColorSpaceConversion::GetFrame(MediaData* input, MediaData* output) {
    // The cast gives null for a null pointer and for a non-picture alike.
    auto* src = dynamic_cast<VideoData*>(input);
    auto* dst = dynamic_cast<VideoData*>(output);
    if (!src || !dst)
        return UMC_ERR_NULL_PTR;
    if (src->GetDataSize() == 0)
        return UMC_ERR_NOT_ENOUGH_DATA;
    return m_converter.Convert(*src, dst);
}

} // namespace UMC
