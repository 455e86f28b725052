// The box reduction ahead of the Lanczos pass, run by the native executor.
#pragma once

#include <cstdint>

#include "native/FilterPasses.h"

namespace quor::native {

// Stands for BoxReduceKernel (resizer/BoxReduce.cu): the destination's
// width x height pixels (ceil((skip + source width) / boxWidth) x
// ceil(source height / boxHeight)) are the rounded means of their boxes of
// source pixels, channel by channel; the first box of a row lacks its `skip`
// leftmost columns, the last box of a row or column takes the pixels that
// remain. Only the samples of a destination row are written. Returns when
// the destination is complete.
void boxReduce(const Plane& source, const Plane& destination, const SampleLayout& layout, uint32_t boxWidth,
               uint32_t boxHeight, uint32_t skip);

}  // namespace quor::native
