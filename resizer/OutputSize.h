// The sizing rules of a resize, in one place: the height derived from the
// aspect ratio, the source/result ratio the component checks, and what a
// chain created for one image would refuse.
#pragma once

#include <cstdint>

namespace quor {

// Raises, with the reason, a side of an image (source or result) outside
// 1 ... 65535: QUOR_INVALID_SIZE above, QUOR_INVALID_VALUE below.
void checkImageSide(const char* what, uint32_t value);

// trunc(height x (resizedWidth / width) + 0.5) in double precision, as the
// transform derives it; at least 1, UINT32_MAX when it does not fit.
uint32_t derivedHeight(uint32_t width, uint32_t height, uint32_t resizedWidth);

// The larger source/result ratio of the two directions, computed exactly as
// the resize component computes the ratio it checks.
double shrinkRatio(uint32_t width, uint32_t height, uint32_t resizedWidth, uint32_t resizedHeight);

struct OutputSize {
    uint32_t width;
    uint32_t height;
};

// The result size for a source of srcWidth x srcHeight asked for width x
// height (0: derived). Raises what a chain created for that one image raises,
// with the reason: sizes outside 1 ... 65535.
OutputSize resizeOutputSize(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height);

}  // namespace quor
