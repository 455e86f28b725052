// The sizes of a resize run: the scale factor, what the components are
// created for, the output height of each image, and why the SDK would refuse
// a size, in the user's terms.
#pragma once

#include <cstdint>
#include <string>

#include "app/RunPlan.h"

namespace quor_app {

// Largest source/destination ratio the resize component accepts.
constexpr double kMaxScaleFactor = 40.0;

// The height the resize component derives when only the output width is
// given, computed exactly as the component computes it.
uint32_t derivedHeight(uint32_t width, uint32_t height, uint32_t outputWidth);

// The run's scale factor: the largest ratio of the maxima to the output size,
// with a 1 % margin.
double runScaleFactor(const RunPlan& plan);

// The output height of one image: the given one, or the derived one.
uint32_t outputHeightFor(const RunPlan& plan, uint32_t width, uint32_t height);

// The largest output height and source/destination ratio the components must
// accept.
struct ComponentSizes {
    uint32_t maxOutputHeight = 0;
    double scaleFactor = 0.0;
};

// Sizes for one image of width x height: the aspect-preserving height of the
// maxima with 1 % margins (1.01 squared on the height, 1.01 on the scale
// factor), raised to what the resize derives for the image where its rounding
// goes beyond the margin.
ComponentSizes sizeForImage(const RunPlan& plan, double runScale, uint32_t width, uint32_t height);

// Sizes for every image within the maxima that the run does not enlarge
// horizontally (at least as wide as the output), whatever its aspect ratio:
// such an image never gets more rows than the maximal height. Images that are
// enlarged fit when their output height stays within these sizes.
ComponentSizes sizeForMaxima(const RunPlan& plan, double runScale);

// Why the resize component refuses to be created for the plan's maxima and
// output width and the sizes; empty when every limit holds. The limits are
// checked in the order the component checks them. A folder run names the
// source maxima as such.
std::string componentSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes);

// Why components created for the plan and the sizes refuse an image of
// width x height; empty when it fits.
std::string imageSizeRefusal(const RunPlan& plan, const ComponentSizes& sizes, uint32_t width, uint32_t height);

}  // namespace quor_app
