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

double runScaleFactor(const ResizerSampleOptions& options)
{
    double scale = static_cast<double>(options.MaxWidth) / options.OutputWidth;
    if (options.HeightSet) scale = std::max(scale, static_cast<double>(options.MaxHeight) / options.OutputHeight);
    return scale * kScaleMargin;
}

uint32_t outputHeightFor(const ResizerSampleOptions& options, uint32_t width, uint32_t height)
{
    return options.HeightSet ? options.OutputHeight : derivedHeight(width, height, options.OutputWidth);
}

ComponentSizes sizeForImage(const ResizerSampleOptions& options, double runScale, uint32_t width, uint32_t height)
{
    if (options.HeightSet) return {options.OutputHeight, runScale};
    const uint32_t resultHeight = derivedHeight(width, height, options.OutputWidth);
    return {std::max(marginHeight(options.MaxHeight, runScale), resultHeight),
            std::max(runScale, sourceRatio(width, height, options.OutputWidth, resultHeight))};
}

ComponentSizes sizeForMaxima(const ResizerSampleOptions& options, double runScale)
{
    if (options.HeightSet) return {options.OutputHeight, runScale};
    // The tallest output of an image not enlarged: the maximal height at the output width.
    const uint32_t narrowest = std::min(options.OutputWidth, options.MaxWidth);
    // A derived height of H rows is at most half a row short of the exact one,
    // so the vertical ratio exceeds the horizontal one by at most 0.5 / H, and
    // H is at least the minimal output height.
    const double roundingRatio = 1.0 + 0.5 / quor::kMinOutputDimension;
    return {std::max(marginHeight(options.MaxHeight, runScale),
                     derivedHeight(narrowest, options.MaxHeight, options.OutputWidth)),
            std::max(runScale, static_cast<double>(options.MaxWidth) / options.OutputWidth * roundingRatio)};
}

std::string componentSizeRefusal(const ResizerSampleOptions& options, double scaleFactor)
{
    const char* width = options.IsFolder ? "maximum input width" : "input width";
    const char* height = options.IsFolder ? "maximum input height" : "input height";
    const uint32_t largest = quor::kMaxComponentDimension;
    if (options.MaxWidth > largest) return aboveMaximum(width, options.MaxWidth, largest);
    if (options.MaxHeight > largest) return aboveMaximum(height, options.MaxHeight, largest);
    if (options.OutputWidth > largest) return aboveMaximum("output width", options.OutputWidth, largest);
    if (options.OutputHeight > largest) return aboveMaximum("output height", options.OutputHeight, largest);
    if (scaleFactor > kMaxScaleFactor) return scaleAboveMaximum(scaleFactor, kMaxScaleFactor);
    if (options.MaxWidth < quor::kMinOutputDimension) return belowMinimum(width, options.MaxWidth);
    if (options.MaxHeight < quor::kMinOutputDimension) return belowMinimum(height, options.MaxHeight);
    if (options.OutputWidth < quor::kMinOutputDimension) return belowMinimum("output width", options.OutputWidth);
    if (options.OutputHeight < quor::kMinOutputDimension) return belowMinimum("output height", options.OutputHeight);
    return "";
}

std::string imageSizeRefusal(const ResizerSampleOptions& options, double scaleFactor, uint32_t width,
                             uint32_t height)
{
    if (width > options.MaxWidth || height > options.MaxHeight) {
        return "input size " + std::to_string(width) + "x" + std::to_string(height) + " is above the maxima " +
               std::to_string(options.MaxWidth) + "x" + std::to_string(options.MaxHeight);
    }
    const uint32_t resultHeight = outputHeightFor(options, width, height);
    // The output buffer holds OutputHeight rows, whatever the resize does.
    if (resultHeight > options.OutputHeight)
        return aboveMaximum("output height", resultHeight, options.OutputHeight);
    // A kept size is passed through without the resize's minimum.
    if (options.OutputWidth == width && resultHeight == height) return "";
    if (resultHeight < quor::kMinOutputDimension) return belowMinimum("output height", resultHeight);
    const double ratio = sourceRatio(width, height, options.OutputWidth, resultHeight);
    if (ratio > scaleFactor) return scaleAboveMaximum(ratio, scaleFactor);
    return "";
}

}  // namespace quor_app
