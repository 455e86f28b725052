/*
 * Holds the size rules that the host-image chain and the resize component share. Sides are checked
 * against the component limits, and a zero height is derived from the width's scale. The chain's
 * factor comes from shrinkRatio, which uses the formula the component checks.
 * quorResizeGetOutputSize exposes resizeOutputSize to C callers and writes both outputs only after
 * every check has passed.
 */
#include "resizer/OutputSize.h"

#include <algorithm>
#include <cmath>

#include "core/ApiFrame.h"
#include "core/Checks.h"
#include "core/quorException.h"

namespace quor {

void checkImageSide(const char* what, uint32_t value)
{
    QUOR_REQUIRE_REASON(value <= kMaxComponentDimension, QUOR_INVALID_SIZE, "%s %u is above the maximum of %u", what,
                        value, kMaxComponentDimension);
    QUOR_REQUIRE_REASON(value >= kMinOutputDimension, QUOR_INVALID_VALUE, "%s %u is below the minimum of %u", what,
                        value, kMinOutputDimension);
}

uint32_t derivedHeight(uint32_t width, uint32_t height, uint32_t resizedWidth)
{
    // Worked: a 1920x1080 source resized to width 1280 gives 1080 x (1280 / 1920) = 720, and 720.5
    // truncates to 720. The value is never negative, so adding 0.5 and truncating rounds half up.
    const double derived = std::trunc(height * (static_cast<double>(resizedWidth) / width) + 0.5);
    // A very wide source still keeps a row.
    if (derived < 1.0) return 1;
    // Values of 2^32 and above saturate instead of overflowing the cast, and the output-height
    // check in resizeOutputSize then refuses them.
    return derived < 4294967296.0 ? static_cast<uint32_t>(derived) : UINT32_MAX;
}

double shrinkRatio(uint32_t width, uint32_t height, uint32_t resizedWidth, uint32_t resizedHeight)
{
    const double scaleX = static_cast<double>(resizedWidth) / width;
    const double scaleY = static_cast<double>(resizedHeight) / height;
    // Worked: 1000x500 to 250x250 gives scales 0.25 and 0.5, whose inverses are 4 and 2, so the
    // ratio is 4.
    return std::max(1.0 / scaleX, 1.0 / scaleY);
}

OutputSize resizeOutputSize(uint32_t srcWidth, uint32_t srcHeight, uint32_t width, uint32_t height)
{
    checkImageSide("input width", srcWidth);
    checkImageSide("input height", srcHeight);
    checkImageSide("output width", width);
    // A kept size passes through the resize untouched.
    if (width == srcWidth && (height == 0 || height == srcHeight)) return {srcWidth, srcHeight};
    const OutputSize size{width, height != 0 ? height : derivedHeight(srcWidth, srcHeight, width)};
    checkImageSide("output height", size.height);
    return size;
}

}  // namespace quor

extern "C" quorStatus_t quorResizeGetOutputSize(uint32_t srcWidth, uint32_t srcHeight, uint32_t width,
                                                uint32_t height, uint32_t* outWidth, uint32_t* outHeight)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(outWidth != nullptr, QUOR_INVALID_VALUE, "outWidth is null");
        QUOR_REQUIRE_REASON(outHeight != nullptr, QUOR_INVALID_VALUE, "outHeight is null");
        const quor::OutputSize size = quor::resizeOutputSize(srcWidth, srcHeight, width, height);
        *outWidth = size.width;
        *outHeight = size.height;
    });
}
