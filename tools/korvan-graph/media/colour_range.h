// The range of a stream's sample values, as its video signal description states it.
#pragma once

namespace korvan::host {

enum class ColourRange {
    Unstated, // the stream does not tell (limited, by H.264's default)
    Limited,  // luma 16 to 235, chroma 16 to 240
    Full,     // 0 to 255
};

} // namespace korvan::host
