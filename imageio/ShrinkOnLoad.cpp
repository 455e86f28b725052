#include "imageio/ShrinkOnLoad.h"

namespace quor_io {

namespace {

// A side decoded at 1/denominator, as libjpeg-turbo sizes it.
uint32_t decodedSide(uint32_t side, uint32_t denominator) { return (side + denominator - 1) / denominator; }

}  // namespace

uint32_t shrinkDenominator(uint32_t fullWidth, uint32_t fullHeight, uint32_t resultWidth, uint32_t resultHeight)
{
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
        if (quorResizeGetLayout(fullWidth, fullHeight, width, height, fit, fitFlags, &layout) != QUOR_OK) return 1;
        return shrinkDenominator(fullWidth, fullHeight, layout.scaledWidth, layout.scaledHeight);
    };
}

}  // namespace quor_io
