// Decoded libavcodec pictures as the kit delivers them: 8-bit 4:2:0.
#pragma once

#include <vector>

#include "platform/umc/picture_converter.h"

struct AVFrame;
struct SwsContext;

namespace UMC {

// Gives a 4:2:0 8-bit view of a decoded frame: the frame's own planes when it is so already,
// else a libswscale conversion into storage kept here (10-bit and 4:2:2/4:4:4 streams). The
// range is kept as it is; the view carries the frame's colour description.
class FrameNormaliser {
public:
    FrameNormaliser() = default;
    ~FrameNormaliser();
    FrameNormaliser(const FrameNormaliser&) = delete;
    FrameNormaliser& operator=(const FrameNormaliser&) = delete;

    // The view stays valid until the next call or until the frame is released.
    // UMC_ERR_UNSUPPORTED for a layout libswscale cannot read; std::bad_alloc when storage
    // cannot be had.
    Status View(const AVFrame* frame, YuvImage* view);

private:
    SwsContext* m_sws = nullptr;
    std::vector<Ipp8u> m_storage;
};

} // namespace UMC
