#include "app/OutputSizing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Checks.h"

namespace quor_app {

namespace {

// The components are sized 1 % beyond the largest image in each direction.
constexpr double kScaleMargin = 1.01;
constexpr double kHeightMargin = kScaleMargin * kScaleMargin;

std::string belowMinimum(const char* what, uint32_t value)
{
    return std::string(what) + " " + std::to_string(value) + " is below the minimum of " +
           std::to_string(quor::kMinOutputDimension);
}

std::string aboveMaximum(const char* what, uint32_t value, uint32_t maximum)
{
    return std::string(what) + " " + std::to_string(value) + " is above the maximum of " + std::to_string(maximum);
}

std::string scaleAboveMaximum(double scale, double maximum)
{
    char text[96];
    std::snprintf(text, sizeof text, "scale factor %.3f is above the maximum of %g", scale, maximum);
    return text;
}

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

}  // namespace

uint32_t derivedHeight(uint32_t width, uint32_t height, uint32_t outputWidth)
{
    if (width == 0) return 0;
    const double derived = std::trunc(height * (static_cast<double>(outputWidth) / width) + 0.5);
    return derived < 4294967296.0 ? static_cast<uint32_t>(derived) : UINT32_MAX;
}

double runScaleFactor(const RunPlan& plan)
{
    double scale = static_cast<double>(plan.maxWidth) / plan.outputWidth;
    if (plan.heightGiven()) scale = std::max(scale, static_cast<double>(plan.maxHeight) / plan.outputHeight);
    return scale * kScaleMargin;
}

uint32_t outputHeightFor(const RunPlan& plan, uint32_t width, uint32_t height)
{
    return plan.heightGiven() ? plan.outputHeight : derivedHeight(width, height, plan.outputWidth);
}

ComponentSizes sizeForImage(const RunPlan& plan, double runScale, uint32_t width, uint32_t height)
{
    if (plan.heightGiven()) return {plan.outputHeight, runScale};
    const uint32_t resultHeight = derivedHeight(width, height, plan.outputWidth);
    return {std::max(marginHeight(plan.maxHeight, runScale), resultHeight),
            std::max(runScale, sourceRatio(width, height, plan.outputWidth, resultHeight))};
}

ComponentSizes sizeForMaxima(const RunPlan& plan, double runScale)
{
    if (plan.heightGiven()) return {plan.outputHeight, runScale};
    // The tallest output of an image not enlarged: the maximal height at the output width.
    const uint32_t narrowest = std::min(plan.outputWidth, plan.maxWidth);
    // A derived height of H rows is at most half a row short of the exact one,
    // so the vertical ratio exceeds the horizontal one by at most 0.5 / H, and
    // H is at least the minimal output height.
    const double roundingRatio = 1.0 + 0.5 / quor::kMinOutputDimension;
    return {std::max(marginHeight(plan.maxHeight, runScale), derivedHeight(narrowest, plan.maxHeight, plan.outputWidth)),
            std::max(runScale, static_cast<double>(plan.maxWidth) / plan.outputWidth * roundingRatio)};
}

std::string componentSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes)
{
    const char* width = plan.folder ? "maximum input width" : "input width";
    const char* height = plan.folder ? "maximum input height" : "input height";
    const uint32_t largest = quor::kMaxComponentDimension;
    if (plan.maxWidth > largest) return aboveMaximum(width, plan.maxWidth, largest);
    if (plan.maxHeight > largest) return aboveMaximum(height, plan.maxHeight, largest);
    if (plan.outputWidth > largest) return aboveMaximum("output width", plan.outputWidth, largest);
    if (sizes.maxOutputHeight > largest) return aboveMaximum("output height", sizes.maxOutputHeight, largest);
    if (sizes.scaleFactor > kMaxScaleFactor) return scaleAboveMaximum(sizes.scaleFactor, kMaxScaleFactor);
    if (plan.maxWidth < quor::kMinOutputDimension) return belowMinimum(width, plan.maxWidth);
    if (plan.maxHeight < quor::kMinOutputDimension) return belowMinimum(height, plan.maxHeight);
    if (plan.outputWidth < quor::kMinOutputDimension) return belowMinimum("output width", plan.outputWidth);
    if (sizes.maxOutputHeight < quor::kMinOutputDimension)
        return belowMinimum("output height", sizes.maxOutputHeight);
    return "";
}

std::string imageSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes, uint32_t width, uint32_t height)
{
    if (width > plan.maxWidth || height > plan.maxHeight) {
        return "input size " + std::to_string(width) + "x" + std::to_string(height) + " is above the maxima " +
               std::to_string(plan.maxWidth) + "x" + std::to_string(plan.maxHeight);
    }
    const uint32_t resultHeight = outputHeightFor(plan, width, height);
    // The output buffer holds maxOutputHeight rows, whatever the resize does.
    if (resultHeight > sizes.maxOutputHeight)
        return aboveMaximum("output height", resultHeight, sizes.maxOutputHeight);
    // A kept size is passed through without the resize's minimum.
    if (plan.outputWidth == width && resultHeight == height) return "";
    if (resultHeight < quor::kMinOutputDimension) return belowMinimum("output height", resultHeight);
    const double ratio = sourceRatio(width, height, plan.outputWidth, resultHeight);
    if (ratio > sizes.scaleFactor) return scaleAboveMaximum(ratio, sizes.scaleFactor);
    return "";
}

}  // namespace quor_app
