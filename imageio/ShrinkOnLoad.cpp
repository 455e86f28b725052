/*
 * Picks the factor a reader shrinks an image by while decoding: shrinkOnLoad wraps the SDK's
 * layout query in a callable asked per file, shrinkDenominator chooses the factor, and
 * decodeDenominator turns any answer into 1, 2, 4 or 8.
 */
#include "imageio/ShrinkOnLoad.h"

namespace quor_io {

uint32_t shrinkDenominator(uint32_t fullWidth, uint32_t fullHeight, uint32_t resultWidth, uint32_t resultHeight)
{
    // Tried largest first. For 4000x3000 to 400x300, 8 gives 500 < 800, so the result is 4, which
    // gives 1000 >= 800 and 750 >= 600.
    for (const uint32_t denominator : {8u, 4u, 2u}) {
        if (decodedSide(fullWidth, denominator) >= uint64_t{2} * resultWidth &&
            decodedSide(fullHeight, denominator) >= uint64_t{2} * resultHeight)
            return denominator;
    }
    return 1;
}

DecodeScale shrinkOnLoad(uint32_t width, uint32_t height, quorFit_t fit, uint32_t fitFlags)
{
    // Asked on loading threads: the layout query is a plain function of the SDK.
    return [=](uint32_t fullWidth, uint32_t fullHeight) -> uint32_t {
        quorResizeLayout_t layout{};
        // A refused layout means a full-size decode.
        if (quorResizeGetLayout(fullWidth, fullHeight, width, height, fit, fitFlags, &layout) != QUOR_OK) return 1;
        return shrinkDenominator(fullWidth, fullHeight, layout.scaledWidth, layout.scaledHeight);
    };
}

uint32_t decodeDenominator(const DecodeScale& decodeScale, uint32_t width, uint32_t height)
{
    if (!decodeScale) return 1;
    const uint32_t asked = decodeScale(width, height);
    // Any other answer, 0 included, means the full size.
    return asked == 2 || asked == 4 || asked == 8 ? asked : 1;
}

}  // namespace quor_io
