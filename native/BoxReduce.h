// The box reduction ahead of the Lanczos pass, run by the native executor.
#pragma once

#include <cstdint>

#include "native/FilterPasses.h"

namespace quor::native {

// Stands for BoxReduceKernel (resizer/BoxReduce.cu): the destination's
// width x height pixels (ceil of the source's by boxWidth and boxHeight) are
// the rounded means of their boxes of source pixels, channel by channel; the
// last box of a row or column takes the pixels that remain. Only the samples
// of a destination row are written. Returns when the destination is complete.
void boxReduce(const Plane& source, const Plane& destination, const SampleLayout& layout, uint32_t boxWidth,
               uint32_t boxHeight);

}  // namespace quor::native
