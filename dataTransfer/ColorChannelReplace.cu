#include "dataTransfer/ColorChannelReplace.h"

#include <algorithm>

#include "core/CudaHelpers.h"
#include "core/StreamGlobal.h"
#include "core_common/GridMath.h"
#include "core_common/TileEdge.h"
#include "gpuruntime/kernel.h"
#include "native/Launch.h"
#include "native/TransferKernels.h"

namespace quor {
namespace {

// A block row (one warp) converts one tile row of 3 x BlockWidth words (four
// pixels per thread): coalesced loads into the shared row, each thread
// rearranges its three words b0..b11 into b2 b1 b0, b5 b4 b3, b8 b7 b6,
// b11 b10 b9 in place, then coalesced stores. All loads of the row precede
// its stores, so the conversion can run in place.
template <unsigned BlockWidth, bool Checked>
__device__ void replaceRow(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                           uint32_t sourcePitch, uint32_t row, uint32_t height, uint32_t* shared)
{
    const unsigned tx = threadIdx.x;
    const bool rowInside = !Checked || row < height;
    const uint32_t tileColumn = 3 * BlockWidth * blockIdx.x;
    loadTileRow<BlockWidth, 3, Checked>(shared, source, sourcePitch, row, height, tileColumn);
    __syncwarp();
    const uint32_t w0 = shared[3 * tx];
    const uint32_t w1 = shared[3 * tx + 1];
    const uint32_t w2 = shared[3 * tx + 2];
    shared[3 * tx] = __byte_perm(w0, w1, 0x5012);                          // b2 b1 b0 b5
    shared[3 * tx + 1] = __byte_perm(__byte_perm(w1, w2, 0x3400), w0, 0x3270);  // b4 b3 b8 b7
    shared[3 * tx + 2] = __byte_perm(w1, w2, 0x5672);                      // b6 b11 b10 b9
    __syncwarp();
    for (unsigned k = 0; k < 3; ++k) {
        const uint32_t column = tileColumn + tx + k * BlockWidth;
        if (!Checked || (rowInside && column < destinationPitch))
            destination[static_cast<size_t>(row) * destinationPitch + column] = shared[tx + k * BlockWidth];
    }
}

// Tile: 4 x BlockWidth pixels by 2 x BlockHeight rows; each thread converts
// its row and the row BlockHeight below it. Rows are processed up to the
// pitch, so width bounds nothing.
template <unsigned BlockWidth, unsigned BlockHeight>
__global__ void ColorChannelReplaceKernel(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                                          uint32_t sourcePitch, uint32_t /*width*/, uint32_t height)
{
    static_assert(BlockWidth == 32, "a block row is one warp, synchronised with __syncwarp");
    __shared__ uint32_t rows[BlockHeight][3 * BlockWidth];
    const bool edge = isEdgeBlock();
    for (unsigned pass = 0; pass < 2; ++pass) {
        const uint32_t row = 2 * BlockHeight * blockIdx.y + threadIdx.y + pass * BlockHeight;
        if (edge)
            replaceRow<BlockWidth, true>(destination, destinationPitch, source, sourcePitch, row, height,
                                         rows[threadIdx.y]);
        else
            replaceRow<BlockWidth, false>(destination, destinationPitch, source, sourcePitch, row, height,
                                          rows[threadIdx.y]);
    }
}

constexpr unsigned kBlockWidth = 32;
constexpr unsigned kBlockHeight = 16;

}  // namespace

void replaceChannels(Executor executor, quorSurfaceFormat_t /*format*/, const void* source, uint32_t sourcePitch,
                     void* destination, uint32_t destinationPitch, uint32_t width, uint32_t height)
{
    const dim3 grid(ceilDiv(width, 4 * kBlockWidth), ceilDiv(height, 2 * kBlockHeight));
    const dim3 block(kBlockWidth, kBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::replaceChannels(static_cast<uint32_t*>(destination), destinationPitch / 4,
                                    std::min(destinationPitch / 4, grid.x * 3 * kBlockWidth),
                                    static_cast<const uint32_t*>(source), sourcePitch / 4, height);
        });
    else
        gpu::launch(ColorChannelReplaceKernel<kBlockWidth, kBlockHeight>, grid, block, currentStream(),
                    static_cast<uint32_t*>(destination), destinationPitch / 4, static_cast<const uint32_t*>(source),
                    sourcePitch / 4, width, height);
    checkKernelLaunch(executor, "GPUColorChannelReplace");
}

}  // namespace quor
