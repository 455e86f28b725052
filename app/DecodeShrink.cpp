#include "DecodeShrink.h"

#include "OutputSizing.h"

namespace quor_app {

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

quor_io::DecodeScale decodeScaleFor(const RunPlan& plan)
{
    if (plan.exactDecode) return {};
    // Asked on the loading threads: the size query is a plain function of the SDK.
    return [plan](uint32_t fullWidth, uint32_t fullHeight) -> uint32_t {
        // The whole scaled image counts, also where a cover keeps only its centre.
        quorResizeLayout_t layout{};
        if (fileLayout(plan, fullWidth, fullHeight, layout) != QUOR_OK) return 1;
        return shrinkDenominator(fullWidth, fullHeight, layout.scaledWidth, layout.scaledHeight);
    };
}

}  // namespace quor_app
