// The edge-block rule of the tiling kernels: blocks on the last block column
// or the last block row test every access, all others run without bounds
// tests. The test is uniform across a block, so a barrier inside either
// branch is reached by every thread of the block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gpuruntime/kernel.h"

namespace quor {

__device__ inline bool isEdgeBlock() { return blockIdx.x + 1 == gridDim.x || blockIdx.y + 1 == gridDim.y; }

// Loads Words x BlockWidth words of one row, starting at word tileColumn, into
// shared, coalesced: thread tx loads words tx, tx + BlockWidth, ... Words of a
// checked tile that lie outside the rows or the pitch read as 0.
template <unsigned BlockWidth, unsigned Words, bool Checked>
__device__ void loadTileRow(uint32_t* shared, const uint32_t* source, uint32_t sourcePitch, uint32_t row,
                            uint32_t height, uint32_t tileColumn)
{
    const bool rowInside = !Checked || row < height;
    for (unsigned k = 0; k < Words; ++k) {
        const uint32_t column = tileColumn + threadIdx.x + k * BlockWidth;
        const bool inside = !Checked || (rowInside && column < sourcePitch);
        shared[threadIdx.x + k * BlockWidth] = inside ? source[static_cast<size_t>(row) * sourcePitch + column] : 0u;
    }
}

}  // namespace quor
