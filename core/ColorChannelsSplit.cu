#include "core/ColorChannelsSplit.h"

#include <algorithm>

#include "core/CudaHelpers.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "core_common/GridMath.h"
#include "core_common/TileEdge.h"
#include "gpuruntime/kernel.h"
#include "native/Launch.h"
#include "native/TransferKernels.h"

namespace quor {
namespace {

// A block row (one warp) splits one tile row of 2 x BlockWidth pixels: it
// loads the row's 3 x BlockWidth words coalesced into its shared row, then
// each thread takes three words, (R0 G0) (B0 R1) (G1 B1), and writes one word
// of each plane.
template <unsigned BlockWidth, bool Checked>
__device__ void splitRow(uint32_t* plane0, uint32_t* plane1, uint32_t* plane2, uint32_t planePitch,
                         const uint32_t* source, uint32_t sourcePitch, uint32_t row, uint32_t height,
                         uint32_t* shared)
{
    const unsigned tx = threadIdx.x;
    const bool rowInside = !Checked || row < height;
    const uint32_t tileColumn = 3 * BlockWidth * blockIdx.x;
    loadTileRow<BlockWidth, 3, Checked>(shared, source, sourcePitch, row, height, tileColumn);
    __syncwarp();
    const uint32_t redGreen = shared[3 * tx];
    const uint32_t blueRed = shared[3 * tx + 1];
    const uint32_t greenBlue = shared[3 * tx + 2];
    const uint32_t column = BlockWidth * blockIdx.x + tx;
    if (!Checked || (rowInside && column < planePitch)) {
        const size_t at = static_cast<size_t>(row) * planePitch + column;
        plane0[at] = __byte_perm(redGreen, blueRed, 0x7610);
        plane1[at] = __byte_perm(redGreen, greenBlue, 0x5432);
        plane2[at] = __byte_perm(blueRed, greenBlue, 0x7610);
    }
    __syncwarp();  // the shared row is reloaded for the next row
}

// Tile: 2 x BlockWidth pixels by 2 x BlockHeight rows; each thread splits two
// adjacent rows. Rows are processed up to the pitch, so width bounds nothing.
template <unsigned BlockWidth, unsigned BlockHeight>
__global__ void ColorChannelSplitKernel(uint32_t* plane0, uint32_t* plane1, uint32_t* plane2, uint32_t planePitch,
                                        const uint32_t* source, uint32_t sourcePitch, uint32_t /*width*/,
                                        uint32_t height)
{
    static_assert(BlockWidth == 32, "a block row is one warp, synchronised with __syncwarp");
    __shared__ uint32_t rows[BlockHeight][3 * BlockWidth];
    const bool edge = isEdgeBlock();
    const uint32_t firstRow = 2 * (BlockHeight * blockIdx.y + threadIdx.y);
    for (uint32_t row = firstRow; row < firstRow + 2; ++row) {
        if (edge)
            splitRow<BlockWidth, true>(plane0, plane1, plane2, planePitch, source, sourcePitch, row, height,
                                       rows[threadIdx.y]);
        else
            splitRow<BlockWidth, false>(plane0, plane1, plane2, planePitch, source, sourcePitch, row, height,
                                        rows[threadIdx.y]);
    }
}

constexpr unsigned kBlockWidth = 32;
constexpr unsigned kBlockHeight = 8;

}  // namespace

void splitChannels(Executor executor, quorSurfaceFormat_t format, void* plane0, void* plane1, void* plane2,
                   uint32_t planePitch, const void* source, uint32_t sourcePitch, uint32_t width, uint32_t height)
{
    if (format != QUOR_RGB12 && format != QUOR_RGB16) QUOR_THROW(QUOR_INTERNAL_ERROR);
    const dim3 grid(ceilDiv(width, 2 * kBlockWidth), ceilDiv(height, 2 * kBlockHeight));
    const dim3 block(kBlockWidth, kBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::splitChannels(static_cast<uint32_t*>(plane0), static_cast<uint32_t*>(plane1),
                                  static_cast<uint32_t*>(plane2), planePitch / 4,
                                  std::min(planePitch / 4, grid.x * kBlockWidth), static_cast<const uint32_t*>(source),
                                  sourcePitch / 4, height);
        });
    else
        gpu::launch(ColorChannelSplitKernel<kBlockWidth, kBlockHeight>, grid, block, currentStream(),
                    static_cast<uint32_t*>(plane0), static_cast<uint32_t*>(plane1), static_cast<uint32_t*>(plane2),
                    planePitch / 4, static_cast<const uint32_t*>(source), sourcePitch / 4, width, height);
    checkKernelLaunch(executor, "Color channel Splitter");
}

}  // namespace quor
