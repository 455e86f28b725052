// The edge-block rule of the tiling kernels: blocks on the last block column
// or the last block row test every access, all others run without bounds
// tests. The test is uniform across a block, so a barrier inside either
// branch is reached by every thread of the block.
#pragma once

#include "gpuruntime/kernel.h"

namespace quor {

__device__ inline bool isEdgeBlock() { return blockIdx.x + 1 == gridDim.x || blockIdx.y + 1 == gridDim.y; }

}  // namespace quor
