#include "OutputSizing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace quor_app {

namespace {

// The components are sized 1 % beyond the largest image in each direction.
constexpr double kScaleMargin = 1.01;
constexpr double kHeightMargin = kScaleMargin * kScaleMargin;

// The height of the maxima at the run's scale factor, with the margin applied
// once more: the floor of the maximal output height. No output is taller than
// the largest image, so neither is the margin.
uint32_t marginHeight(uint32_t maxHeight, double runScale)
{
    const double height = std::trunc(maxHeight * kHeightMargin / runScale);
    return static_cast<uint32_t>(std::min(height, static_cast<double>(QUOR_MAX_IMAGE_SIZE)));
}

// The larger source/destination ratio of the two directions, computed as the
// resize component computes the ratio it checks.
double sourceRatio(uint32_t width, uint32_t height, uint32_t outputWidth, uint32_t outputHeight)
{
    return std::max(1.0 / (static_cast<double>(outputWidth) / width), 1.0 / (static_cast<double>(outputHeight) / height));
}

// The plan with widths and heights exchanged: a height given alone is sized
// as a width given alone (the sizing rules are the same for both sides).
RunPlan transposed(const RunPlan& plan)
{
    RunPlan t = plan;
    std::swap(t.maxWidth, t.maxHeight);
    std::swap(t.outputWidth, t.outputHeight);
    return t;
}

SourceSize transposed(const SourceSize& source)
{
    return {source.height, source.width, source.fullHeight, source.fullWidth};
}

ComponentSizes transposed(const ComponentSizes& sizes)
{
    return {sizes.maxOutputHeight, sizes.maxOutputWidth, sizes.scaleFactor};
}

// A fit into the box (-fit), as against a stretch.
bool boxed(const RunPlan& plan) { return plan.fit != QUOR_FIT_STRETCH; }

}  // namespace

quorStatus_t fileLayout(const RunPlan& plan, uint32_t fullWidth, uint32_t fullHeight, quorResizeLayout_t& layout)
{
    return quorResizeGetLayout(fullWidth, fullHeight, plan.outputWidth, plan.outputHeight, plan.fit, plan.fitFlags,
                               &layout);
}

quorStatus_t imageLayout(const RunPlan& plan, const SourceSize& source, quorResizeLayout_t& layout)
{
    if (const quorStatus_t s = fileLayout(plan, source.fullWidth, source.fullHeight, layout); s != QUOR_OK) return s;
    uint32_t resultWidth = 0, resultHeight = 0;
    return quorResizeGetOutputSize(source.width, source.height, layout.scaledWidth, layout.scaledHeight, &resultWidth,
                                   &resultHeight);
}

double runScaleFactor(const RunPlan& plan)
{
    double scale = 0.0;
    if (plan.widthGiven()) scale = static_cast<double>(plan.maxWidth) / plan.outputWidth;
    if (plan.heightGiven()) scale = std::max(scale, static_cast<double>(plan.maxHeight) / plan.outputHeight);
    return scale * kScaleMargin;
}

quorStatus_t sizeForImage(const RunPlan& plan, double runScale, const SourceSize& source, ComponentSizes& sizes)
{
    if (!plan.widthGiven()) {
        ComponentSizes sizesAcross;
        const quorStatus_t s = sizeForImage(transposed(plan), runScale, transposed(source), sizesAcross);
        sizes = transposed(sizesAcross);
        return s;
    }
    if (plan.heightGiven() && !boxed(plan)) {
        sizes = {plan.outputWidth, plan.outputHeight, runScale};
        return QUOR_OK;
    }
    quorResizeLayout_t layout{};
    if (const quorStatus_t s = imageLayout(plan, source, layout); s != QUOR_OK) return s;
    const double ratio = sourceRatio(source.width, source.height, layout.scaledWidth, layout.scaledHeight);
    if (plan.heightGiven()) {
        sizes = {plan.outputWidth, plan.outputHeight, std::max(runScale, ratio)};
        return QUOR_OK;
    }
    sizes = {std::max(plan.outputWidth, layout.width), std::max(marginHeight(plan.maxHeight, runScale), layout.height),
             std::max(runScale, ratio)};
    return QUOR_OK;
}

quorStatus_t sizeForMaxima(const RunPlan& plan, double runScale, ComponentSizes& sizes)
{
    if (!plan.widthGiven()) {
        ComponentSizes sizesAcross;
        const quorStatus_t s = sizeForMaxima(transposed(plan), runScale, sizesAcross);
        sizes = transposed(sizesAcross);
        return s;
    }
    // A derived side of D pixels is at most half a pixel short of the exact
    // one, so its ratio exceeds the given side's by at most 0.5 / D, and D is
    // at least the minimal output size.
    const double roundingRatio = 1.0 + 0.5 / QUOR_MIN_IMAGE_SIZE;
    if (plan.heightGiven()) {
        // Inside and pad derive a side; a cover's derived side is never below the box.
        const bool derives = boxed(plan) && plan.fit != QUOR_FIT_COVER;
        sizes = {plan.outputWidth, plan.outputHeight, derives ? runScale * roundingRatio : runScale};
        return QUOR_OK;
    }
    // The tallest output of an image not enlarged: the maximal height at the output width.
    const uint32_t narrowest = std::min(plan.outputWidth, plan.maxWidth);
    uint32_t resultWidth = 0, tallest = 0;
    if (const quorStatus_t s =
            quorResizeGetOutputSize(narrowest, plan.maxHeight, plan.outputWidth, 0, &resultWidth, &tallest);
        s != QUOR_OK)
        return s;
    // An image that only shrinking keeps has its own height.
    if ((plan.fitFlags & QUOR_FIT_ONLY_SHRINK) != 0) tallest = std::max(tallest, plan.maxHeight);
    sizes = {plan.outputWidth, std::max(marginHeight(plan.maxHeight, runScale), tallest),
             std::max(runScale, static_cast<double>(plan.maxWidth) / plan.outputWidth * roundingRatio)};
    return QUOR_OK;
}

StepFailure loadLimitRefusal(const RunPlan& plan, uint32_t width, uint32_t height)
{
    const std::string size = "input size " + std::to_string(width) + "x" + std::to_string(height);
    const bool aboveMaxima =
        (plan.maxWidth != 0 && width > plan.maxWidth) || (plan.maxHeight != 0 && height > plan.maxHeight);
    const bool abovePixelLimit = plan.maxPixels != 0 && uint64_t{width} * height > plan.maxPixels;
    if (aboveMaxima && !(plan.maximaFromFiles && abovePixelLimit)) {
        return {"", RunStep::Import, QUOR_INVALID_SIZE,
                size + " is above the maxima " + std::to_string(plan.maxWidth) + "x" + std::to_string(plan.maxHeight)};
    }
    return {"", RunStep::Load, QUOR_INVALID_SIZE,
            size + " (" + std::to_string(uint64_t{width} * height) + " pixels) is above the limit of " +
                std::to_string(plan.maxPixels) + " pixels of -maxPixels"};
}

StepFailure imageSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes, const SourceSize& source)
{
    if (source.width > plan.maxWidth || source.height > plan.maxHeight)
        return loadLimitRefusal(plan, source.width, source.height);
    quorResizeLayout_t layout{};
    if (const quorStatus_t s = imageLayout(plan, source, layout); s != QUOR_OK)
        return {"", RunStep::Resize, s, quorGetLastError()};
    // The output buffer holds the maximal output size, whatever the resize does.
    const struct {
        const char* what;
        uint32_t value, maximum;
    } sides[] = {{"width", layout.width, sizes.maxOutputWidth}, {"height", layout.height, sizes.maxOutputHeight}};
    for (const auto& side : sides) {
        if (side.value <= side.maximum) continue;
        return {"", RunStep::Resize, QUOR_INVALID_SIZE,
                std::string("output ") + side.what + " " + std::to_string(side.value) + " is above the maximum of " +
                    std::to_string(side.maximum)};
    }
    // A source decoded at a reduced size has its own rounding: its ratio to
    // the result can pass the margins the components were made with.
    const double ratio = sourceRatio(source.width, source.height, layout.scaledWidth, layout.scaledHeight);
    if (ratio > sizes.scaleFactor) {
        char reason[96];
        std::snprintf(reason, sizeof reason, "scale factor %.3f is above the maximum of %g", ratio, sizes.scaleFactor);
        return {"", RunStep::Resize, QUOR_INVALID_SIZE, reason};
    }
    return {};
}

}  // namespace quor_app
