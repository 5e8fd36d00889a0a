#pragma once
// The largest image any decoder accepts.  A damaged header can claim any
// size; these bounds keep a decode from asking for more memory than a real
// image of the game could need (textures are at most 8192 x 8192; strips and
// sheets may be longer on one side).

#include <cstdint>

constexpr int kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t(8192) * 8192;

// True when width x height is a size the decoders accept (both sides at
// least 1).
inline bool Image_SizeAccepted(int64_t width, int64_t height)
{
    return width >= 1 && height >= 1 && width <= kImageMaxSide && height <= kImageMaxSide &&
           width * height <= kImageMaxPixels;
}
