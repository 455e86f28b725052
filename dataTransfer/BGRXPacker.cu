#include "dataTransfer/BGRXPacker.h"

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

// A block row (one warp) packs one tile row of 4 x BlockWidth pixels: it
// loads the row's 4 x BlockWidth source words coalesced into its shared row,
// each thread reads its four pixels (B G R X), and after every read of the
// row is done writes three words of R G B back into the row's front; the
// row's 3 x BlockWidth packed words are then stored coalesced.
template <unsigned BlockWidth, bool Checked>
__device__ void packRow(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                        uint32_t sourcePitch, uint32_t row, uint32_t height, uint32_t* shared)
{
    const unsigned tx = threadIdx.x;
    const bool rowInside = !Checked || row < height;
    const uint32_t sourceColumn = 4 * BlockWidth * blockIdx.x;
    loadTileRow<BlockWidth, 4, Checked>(shared, source, sourcePitch, row, height, sourceColumn);
    __syncwarp();
    const uint32_t p0 = shared[4 * tx];
    const uint32_t p1 = shared[4 * tx + 1];
    const uint32_t p2 = shared[4 * tx + 2];
    const uint32_t p3 = shared[4 * tx + 3];
    __syncwarp();  // the packed words overwrite words other threads read
    shared[3 * tx] = __byte_perm(p0, p1, 0x6012);      // R0 G0 B0 R1
    shared[3 * tx + 1] = __byte_perm(p1, p2, 0x5601);  // G1 B1 R2 G2
    shared[3 * tx + 2] = __byte_perm(p2, p3, 0x4560);  // B2 R3 G3 B3
    __syncwarp();
    const uint32_t destinationColumn = 3 * BlockWidth * blockIdx.x;
    for (unsigned k = 0; k < 3; ++k) {
        const uint32_t column = destinationColumn + tx + k * BlockWidth;
        if (!Checked || (rowInside && column < destinationPitch))
            destination[static_cast<size_t>(row) * destinationPitch + column] = shared[tx + k * BlockWidth];
    }
}

// Tile: 4 x BlockWidth pixels by RowsPerThread x BlockHeight rows; each
// thread packs rows BlockHeight apart. Rows are processed up to the pitch, so
// width bounds nothing.
template <unsigned BlockWidth, unsigned BlockHeight, unsigned RowsPerThread>
__global__ void BGRXPackerKernel(uint32_t* destination, uint32_t destinationPitch, const uint32_t* source,
                                 uint32_t sourcePitch, uint32_t /*width*/, uint32_t height)
{
    static_assert(BlockWidth == 32, "a block row is one warp, synchronised with __syncwarp");
    __shared__ uint32_t rows[BlockHeight][4 * BlockWidth];
    const bool edge = isEdgeBlock();
    for (unsigned pass = 0; pass < RowsPerThread; ++pass) {
        const uint32_t row = RowsPerThread * BlockHeight * blockIdx.y + threadIdx.y + pass * BlockHeight;
        if (edge)
            packRow<BlockWidth, true>(destination, destinationPitch, source, sourcePitch, row, height,
                                      rows[threadIdx.y]);
        else
            packRow<BlockWidth, false>(destination, destinationPitch, source, sourcePitch, row, height,
                                       rows[threadIdx.y]);
    }
}

constexpr unsigned kBlockWidth = 32;
constexpr unsigned kBlockHeight = 16;
constexpr unsigned kRowsPerThread = 2;

}  // namespace

void packBGRX(Executor executor, quorSurfaceFormat_t format, const void* source, uint32_t sourcePitch,
              void* destination, uint32_t destinationPitch, uint32_t width, uint32_t height)
{
    if (format != QUOR_BGRX8) QUOR_THROW(QUOR_INTERNAL_ERROR);
    const dim3 grid(ceilDiv(width, 4 * kBlockWidth), ceilDiv(height, kRowsPerThread * kBlockHeight));
    const dim3 block(kBlockWidth, kBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::packBGRX(static_cast<uint32_t*>(destination), destinationPitch / 4,
                             std::min(destinationPitch / 4, grid.x * 3 * kBlockWidth),
                             static_cast<const uint32_t*>(source), sourcePitch / 4, height);
        });
    else
        gpu::launch(BGRXPackerKernel<kBlockWidth, kBlockHeight, kRowsPerThread>, grid, block, currentStream(),
                    static_cast<uint32_t*>(destination), destinationPitch / 4, static_cast<const uint32_t*>(source),
                    sourcePitch / 4, width, height);
    checkKernelLaunch(executor, "GPUBGRXPacker");
}

}  // namespace quor
