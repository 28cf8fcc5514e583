// How the lines of a picture's two fields were sampled, as YUV4MPEG2 headers state it.
#pragma once

namespace korvan::host {

enum class FieldOrder {
    Progressive, // a frame (also when the stream does not tell)
    TopFirst,    // interlaced, the top field first in time
    BottomFirst, // interlaced, the bottom field first in time
};

} // namespace korvan::host
