#include "OutputSizing.h"

#include <algorithm>
#include <cmath>

namespace quor_app {

namespace {

// The components are sized 1 % beyond the largest image in each direction.
constexpr double kScaleMargin = 1.01;
constexpr double kHeightMargin = kScaleMargin * kScaleMargin;

// The height of the maxima at the run's scale factor, with the margin applied
// once more: the floor of the maximal output height.
uint32_t marginHeight(uint32_t maxHeight, double runScale)
{
    const double height = std::trunc(maxHeight * kHeightMargin / runScale);
    return height < 4294967296.0 ? static_cast<uint32_t>(height) : UINT32_MAX;
}

// The larger source/destination ratio of the two directions, computed as the
// resize component computes the ratio it checks.
double sourceRatio(uint32_t width, uint32_t height, uint32_t outputWidth, uint32_t outputHeight)
{
    return std::max(1.0 / (static_cast<double>(outputWidth) / width), 1.0 / (static_cast<double>(outputHeight) / height));
}

// The result height the resize gives a source of width x height in this plan.
quorStatus_t resultHeight(const RunPlan& plan, uint32_t width, uint32_t height, uint32_t& result)
{
    uint32_t resultWidth = 0;
    return resultSize(plan, width, height, resultWidth, result);
}

}  // namespace

quorStatus_t resultSize(const RunPlan& plan, uint32_t fullWidth, uint32_t fullHeight, uint32_t& resultWidth,
                        uint32_t& resultHeight)
{
    return quorResizeGetOutputSize(fullWidth, fullHeight, plan.outputWidth, plan.outputHeight, &resultWidth,
                                   &resultHeight);
}

double runScaleFactor(const RunPlan& plan)
{
    double scale = static_cast<double>(plan.maxWidth) / plan.outputWidth;
    if (plan.heightGiven()) scale = std::max(scale, static_cast<double>(plan.maxHeight) / plan.outputHeight);
    return scale * kScaleMargin;
}

quorStatus_t sizeForImage(const RunPlan& plan, double runScale, const SourceSize& source, ComponentSizes& sizes)
{
    if (plan.heightGiven()) {
        sizes = {plan.outputHeight, runScale};
        return QUOR_OK;
    }
    uint32_t derived = 0;
    if (const quorStatus_t s = resultHeight(plan, source.fullWidth, source.fullHeight, derived); s != QUOR_OK) return s;
    sizes = {std::max(marginHeight(plan.maxHeight, runScale), derived),
             std::max(runScale, sourceRatio(source.width, source.height, plan.outputWidth, derived))};
    return QUOR_OK;
}

quorStatus_t sizeForMaxima(const RunPlan& plan, double runScale, ComponentSizes& sizes)
{
    if (plan.heightGiven()) {
        sizes = {plan.outputHeight, runScale};
        return QUOR_OK;
    }
    // The tallest output of an image not enlarged: the maximal height at the output width.
    const uint32_t narrowest = std::min(plan.outputWidth, plan.maxWidth);
    uint32_t tallest = 0;
    if (const quorStatus_t s = resultHeight(plan, narrowest, plan.maxHeight, tallest); s != QUOR_OK) return s;
    // A derived height of H rows is at most half a row short of the exact one,
    // so the vertical ratio exceeds the horizontal one by at most 0.5 / H, and
    // H is at least the minimal output height.
    const double roundingRatio = 1.0 + 0.5 / QUOR_MIN_IMAGE_SIZE;
    sizes = {std::max(marginHeight(plan.maxHeight, runScale), tallest),
             std::max(runScale, static_cast<double>(plan.maxWidth) / plan.outputWidth * roundingRatio)};
    return QUOR_OK;
}

StepFailure loadLimitRefusal(const RunPlan& plan, uint32_t width, uint32_t height)
{
    const std::string size = "input size " + std::to_string(width) + "x" + std::to_string(height);
    if ((plan.maxWidth != 0 && width > plan.maxWidth) || (plan.maxHeight != 0 && height > plan.maxHeight)) {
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
    uint32_t result = 0;
    if (const quorStatus_t s = resultHeight(plan, source.fullWidth, source.fullHeight, result); s != QUOR_OK)
        return {"", RunStep::Resize, s, quorGetLastError()};
    // The output buffer holds maxOutputHeight rows, whatever the resize does.
    if (result > sizes.maxOutputHeight) {
        return {"", RunStep::Resize, QUOR_INVALID_SIZE,
                "output height " + std::to_string(result) + " is above the maximum of " +
                    std::to_string(sizes.maxOutputHeight)};
    }
    // A source decoded at a reduced size has its own rounding: its ratio to
    // the result can pass the margins the components were made with.
    const double ratio = sourceRatio(source.width, source.height, plan.outputWidth, result);
    if (ratio > sizes.scaleFactor) {
        char text[96];
        std::snprintf(text, sizeof text, "scale factor %.3f is above the maximum of %.3f", ratio, sizes.scaleFactor);
        return {"", RunStep::Resize, QUOR_INVALID_SIZE, text};
    }
    return {};
}

}  // namespace quor_app
