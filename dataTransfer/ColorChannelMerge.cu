#include "dataTransfer/ColorChannelMerge.h"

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

// A block row (one warp) merges one tile row of 2 x BlockWidth plane words
// (4 x BlockWidth pixels): each thread reads two adjacent words of each plane,
// four pixels, and writes their six interleaved words into the shared row;
// the row's 6 x BlockWidth words are then stored coalesced.
template <unsigned BlockWidth, bool Checked>
__device__ void mergeRow(uint32_t* destination, uint32_t destinationPitch, const uint32_t* plane0,
                         const uint32_t* plane1, const uint32_t* plane2, uint32_t planePitch, uint32_t row,
                         uint32_t height, uint32_t* shared)
{
    const unsigned tx = threadIdx.x;
    const bool rowInside = !Checked || row < height;
    const uint32_t column = 2 * BlockWidth * blockIdx.x + 2 * tx;
    const size_t rowStart = static_cast<size_t>(row) * planePitch;
    const auto load = [&](const uint32_t* plane, uint32_t at) {
        return !Checked || (rowInside && at < planePitch) ? plane[rowStart + at] : 0u;
    };
    const uint32_t red01 = load(plane0, column);
    const uint32_t red23 = load(plane0, column + 1);
    const uint32_t green01 = load(plane1, column);
    const uint32_t green23 = load(plane1, column + 1);
    const uint32_t blue01 = load(plane2, column);
    const uint32_t blue23 = load(plane2, column + 1);
    uint32_t* out = shared + 6 * tx;
    out[0] = __byte_perm(red01, green01, 0x5410);   // R0 G0
    out[1] = __byte_perm(blue01, red01, 0x7610);    // B0 R1
    out[2] = __byte_perm(green01, blue01, 0x7632);  // G1 B1
    out[3] = __byte_perm(red23, green23, 0x5410);   // R2 G2
    out[4] = __byte_perm(blue23, red23, 0x7610);    // B2 R3
    out[5] = __byte_perm(green23, blue23, 0x7632);  // G3 B3
    __syncwarp();
    const uint32_t tileColumn = 6 * BlockWidth * blockIdx.x;
    for (unsigned k = 0; k < 6; ++k) {
        const uint32_t at = tileColumn + tx + k * BlockWidth;
        if (!Checked || (rowInside && at < destinationPitch))
            destination[static_cast<size_t>(row) * destinationPitch + at] = shared[tx + k * BlockWidth];
    }
    __syncwarp();  // the shared row is rewritten for the next row
}

// Tile: 4 x BlockWidth pixels by 2 x BlockHeight rows; each thread merges two
// adjacent rows. The grid covers the plane pitch, so width bounds nothing.
template <unsigned BlockWidth, unsigned BlockHeight>
__global__ void ColorChannelMergeKernel(uint32_t* destination, uint32_t destinationPitch, const uint32_t* plane0,
                                        const uint32_t* plane1, const uint32_t* plane2, uint32_t planePitch,
                                        uint32_t /*width*/, uint32_t height)
{
    static_assert(BlockWidth == 32, "a block row is one warp, synchronised with __syncwarp");
    __shared__ uint32_t rows[BlockHeight][6 * BlockWidth];
    const bool edge = isEdgeBlock();
    const uint32_t firstRow = 2 * (BlockHeight * blockIdx.y + threadIdx.y);
    for (uint32_t row = firstRow; row < firstRow + 2; ++row) {
        if (edge)
            mergeRow<BlockWidth, true>(destination, destinationPitch, plane0, plane1, plane2, planePitch, row,
                                       height, rows[threadIdx.y]);
        else
            mergeRow<BlockWidth, false>(destination, destinationPitch, plane0, plane1, plane2, planePitch, row,
                                        height, rows[threadIdx.y]);
    }
}

constexpr unsigned kBlockWidth = 32;
constexpr unsigned kBlockHeight = 8;

}  // namespace

void mergeChannels(Executor executor, quorSurfaceFormat_t format, void* destination, uint32_t destinationPitch,
                   const void* plane0, const void* plane1, const void* plane2, uint32_t planePitch, uint32_t width,
                   uint32_t height)
{
    if (format != QUOR_RGB12_PLANAR && format != QUOR_RGB16_PLANAR) return;
    const dim3 grid(ceilDiv(planePitch / 4, 2 * kBlockWidth), ceilDiv(height, 2 * kBlockHeight));
    const dim3 block(kBlockWidth, kBlockHeight);
    if (executor == Executor::Native)
        native::runAsLaunch(grid, block, currentStream(), [&] {
            native::mergeChannels(static_cast<uint32_t*>(destination), destinationPitch / 4,
                                  std::min(destinationPitch / 4, grid.x * 6 * kBlockWidth),
                                  static_cast<const uint32_t*>(plane0), static_cast<const uint32_t*>(plane1),
                                  static_cast<const uint32_t*>(plane2), planePitch / 4, height);
        });
    else
        gpu::launch(ColorChannelMergeKernel<kBlockWidth, kBlockHeight>, grid, block, currentStream(),
                    static_cast<uint32_t*>(destination), destinationPitch / 4, static_cast<const uint32_t*>(plane0),
                    static_cast<const uint32_t*>(plane1), static_cast<const uint32_t*>(plane2), planePitch / 4,
                    width, height);
    checkKernelLaunch(executor, "Color Channel Merger");
}

}  // namespace quor
