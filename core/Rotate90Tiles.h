// Device code shared by the rotate-left and rotate-right kernels.
//
// Every block of 16 x 16 threads turns one tile of 64 x 64 source pixels:
// block column bx takes source columns 64 bx ... 64 bx + 63 (they become
// destination rows), block row by the source rows that become destination
// columns 64 by ... 64 by + 63. When the destination columns run against the
// source rows (plain right rotation, mirrored left rotation) the tile rows are
// counted from the bottom of the image and the rows of every transposed block
// are reversed, so that each destination word still holds pixels in ascending
// column order and the image starts at destination column 0 whatever the pitch.
//
// Blocks of the last block row or column test every access; the others read
// and write without tests.
#pragma once

#include <cstdint>

#include "core/StreamGlobal.h"
#include "core/SurfaceDescriptor.h"
#include "gpuruntime/kernel.h"

namespace quor::rotate90 {

// Source pixels per tile side.
constexpr unsigned kTile = 64;
// Shared tile rows of the gray and 16-bit kernels: 32 data words plus one that
// spreads the columns over the memory banks.
constexpr unsigned kWordTileStride = 33;
// The colour kernels: 48 data words (64 pixels of 3 bytes) plus one.
constexpr unsigned kColorTileStride = 49;

using Kernel = void (*)(const uint32_t*, uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t);

// Where the tile rows come from and where the tile's columns go.
template <bool Right, bool Mirror>
struct Mapping {
    // Destination columns that run against the source rows.
    static constexpr bool reversed = Right != Mirror;

    // Source row of tile row i of block row by (may lie above row 0 in the last block row).
    __device__ static int sourceRow(unsigned by, unsigned i, uint32_t height)
    {
        return reversed ? static_cast<int>(height) - static_cast<int>(kTile * (by + 1) - i)
                        : static_cast<int>(kTile * by + i);
    }
    // Destination row of source column x (may be negative or >= width at the right edge).
    __device__ static int destinationRow(unsigned x, uint32_t width)
    {
        return Right ? static_cast<int>(x) : static_cast<int>(width) - 1 - static_cast<int>(x);
    }
};

__device__ inline bool isEdgeBlock() { return blockIdx.x + 1 == gridDim.x || blockIdx.y + 1 == gridDim.y; }

__device__ inline bool rowInside(int row, uint32_t rows) { return row >= 0 && row < static_cast<int>(rows); }

// 8-bit samples, four to a word.
template <unsigned BlockW, unsigned BlockH, bool Right, bool Mirror>
__device__ void rotateGrayTile(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                               uint32_t height)
{
    static_assert(BlockW == 16 && BlockH == 16, "one thread per 4 x 4 pixel block of a 64 x 64 tile");
    using Map = Mapping<Right, Mirror>;
    __shared__ uint32_t tile[kTile][kWordTileStride];

    const unsigned tx = threadIdx.x, ty = threadIdx.y;
    const bool edge = isEdgeBlock();

    // Four source rows, one word (four pixels) each.
    const uint32_t srcWord = BlockW * blockIdx.x + tx;
    uint32_t rows[4];
    for (unsigned k = 0; k < 4; ++k) {
        const int y = Map::sourceRow(blockIdx.y, 4 * ty + k, height);
        rows[k] = 0;
        if (!edge || (srcWord < srcPitch && rowInside(y, height))) rows[k] = src[static_cast<size_t>(y) * srcPitch + srcWord];
    }

    // Transpose the 4 x 4 bytes: word j collects pixel j of the four rows,
    // in destination column order.
    const uint32_t a0 = Map::reversed ? rows[3] : rows[0];
    const uint32_t a1 = Map::reversed ? rows[2] : rows[1];
    const uint32_t a2 = Map::reversed ? rows[1] : rows[2];
    const uint32_t a3 = Map::reversed ? rows[0] : rows[3];
    const uint32_t low01 = __byte_perm(a0, a1, 0x5140), low23 = __byte_perm(a2, a3, 0x5140);
    const uint32_t high01 = __byte_perm(a0, a1, 0x7362), high23 = __byte_perm(a2, a3, 0x7362);
    const unsigned column = Map::reversed ? BlockH - 1 - ty : ty;
    tile[4 * tx + 0][column] = __byte_perm(low01, low23, 0x5410);
    tile[4 * tx + 1][column] = __byte_perm(low01, low23, 0x7632);
    tile[4 * tx + 2][column] = __byte_perm(high01, high23, 0x5410);
    tile[4 * tx + 3][column] = __byte_perm(high01, high23, 0x7632);
    __syncthreads();

    const uint32_t dstWord = BlockW * blockIdx.y + tx;
    for (unsigned k = 0; k < 4; ++k) {
        const int r = Map::destinationRow(kTile * blockIdx.x + 4 * ty + k, width);
        if (!edge || (dstWord < dstPitch && rowInside(r, width))) dst[static_cast<size_t>(r) * dstPitch + dstWord] = tile[4 * ty + k][tx];
    }
}

// 16-bit samples, two to a word.
template <unsigned BlockW, unsigned BlockH, bool Right, bool Mirror>
__device__ void rotate16Tile(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                             uint32_t height)
{
    static_assert(BlockW == 16 && BlockH == 16, "one thread per 4 x 4 sample block of a 64 x 64 tile");
    using Map = Mapping<Right, Mirror>;
    __shared__ uint32_t tile[kTile][kWordTileStride];

    const unsigned tx = threadIdx.x, ty = threadIdx.y;
    const bool edge = isEdgeBlock();
    // Loads and stores: a word column of the tile and a group of 8 rows.
    const unsigned word = BlockW * (ty % 2) + tx;
    const unsigned group = ty / 2;

    const uint32_t srcWord = 2 * BlockW * blockIdx.x + word;
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned i = 8 * group + k;
        const int y = Map::sourceRow(blockIdx.y, i, height);
        uint32_t value = 0;
        if (!edge || (srcWord < srcPitch && rowInside(y, height))) value = src[static_cast<size_t>(y) * srcPitch + srcWord];
        tile[i][word] = value;
    }
    __syncthreads();

    // The 4 x 4 samples of tile rows 4 ty ..., columns 4 tx ..., in destination column order.
    uint32_t low[4], high[4];
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned row = 4 * ty + (Map::reversed ? 3 - k : k);
        low[k] = tile[row][2 * tx];
        high[k] = tile[row][2 * tx + 1];
    }
    __syncthreads();

    const unsigned first = Map::reversed ? 2 * (BlockH - 1 - ty) : 2 * ty;
    tile[4 * tx + 0][first] = __byte_perm(low[0], low[1], 0x5410);
    tile[4 * tx + 0][first + 1] = __byte_perm(low[2], low[3], 0x5410);
    tile[4 * tx + 1][first] = __byte_perm(low[0], low[1], 0x7632);
    tile[4 * tx + 1][first + 1] = __byte_perm(low[2], low[3], 0x7632);
    tile[4 * tx + 2][first] = __byte_perm(high[0], high[1], 0x5410);
    tile[4 * tx + 2][first + 1] = __byte_perm(high[2], high[3], 0x5410);
    tile[4 * tx + 3][first] = __byte_perm(high[0], high[1], 0x7632);
    tile[4 * tx + 3][first + 1] = __byte_perm(high[2], high[3], 0x7632);
    __syncthreads();

    const uint32_t dstWord = 2 * BlockW * blockIdx.y + word;
    for (unsigned k = 0; k < 8; ++k) {
        const unsigned i = 8 * group + k;
        const int r = Map::destinationRow(kTile * blockIdx.x + i, width);
        if (!edge || (dstWord < dstPitch && rowInside(r, width))) dst[static_cast<size_t>(r) * dstPitch + dstWord] = tile[i][word];
    }
}

// Byte b (0 ... 11) of three words.
__device__ inline uint32_t byteOf(const uint32_t (&words)[3], unsigned b) { return (words[b / 4] >> (8 * (b % 4))) & 0xFFu; }

// 3-byte pixels, four to three words.
template <unsigned BlockW, unsigned BlockH, bool Right, bool Mirror>
__device__ void rotateColorTile(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                                uint32_t height)
{
    static_assert(BlockW == 16 && BlockH == 16, "one thread per 4 x 4 pixel block of a 64 x 64 tile");
    using Map = Mapping<Right, Mirror>;
    __shared__ uint32_t tile[kTile][kColorTileStride];

    const unsigned tx = threadIdx.x, ty = threadIdx.y;
    const bool edge = isEdgeBlock();

    // Four source rows, three words each, 16 threads covering 48 words.
    const uint32_t srcWord = 3 * BlockW * blockIdx.x + tx;
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned i = 4 * ty + k;
        const int y = Map::sourceRow(blockIdx.y, i, height);
        for (unsigned m = 0; m < 3; ++m) {
            const uint32_t w = srcWord + BlockW * m;
            uint32_t value = 0;
            if (!edge || (w < srcPitch && rowInside(y, height))) value = src[static_cast<size_t>(y) * srcPitch + w];
            tile[i][tx + BlockW * m] = value;
        }
    }
    __syncthreads();

    // The 4 x 4 pixel block of tile rows 4 ty ..., pixels 4 tx ..., in destination column order.
    uint32_t block[4][3];
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned row = 4 * ty + (Map::reversed ? 3 - k : k);
        for (unsigned m = 0; m < 3; ++m) block[k][m] = tile[row][3 * tx + m];
    }
    __syncthreads();

    // Pixel j of the four rows, packed as four 3-byte pixels in three words.
    const unsigned first = 3 * (Map::reversed ? BlockH - 1 - ty : ty);
    for (unsigned j = 0; j < 4; ++j) {
        uint32_t packed[3] = {0, 0, 0};
        for (unsigned b = 0; b < 12; ++b) packed[b / 4] |= byteOf(block[b / 3], 3 * j + b % 3) << (8 * (b % 4));
        for (unsigned m = 0; m < 3; ++m) tile[4 * tx + j][first + m] = packed[m];
    }
    __syncthreads();

    const uint32_t dstWord = 3 * BlockW * blockIdx.y + tx;
    for (unsigned k = 0; k < 4; ++k) {
        const unsigned i = 4 * ty + k;
        const int r = Map::destinationRow(kTile * blockIdx.x + i, width);
        for (unsigned m = 0; m < 3; ++m) {
            const uint32_t w = dstWord + BlockW * m;
            if (!edge || (w < dstPitch && rowInside(r, width))) dst[static_cast<size_t>(r) * dstPitch + w] = tile[i][tx + BlockW * m];
        }
    }
}

// The instantiations of one rotation direction, indexed by the mirror flag.
struct Kernels {
    Kernel gray[2];
    Kernel sixteen[2];
    Kernel color[2];
};

// Launches the kernel that fits the source format, once per plane; false
// (nothing launched) for a format the kernels do not handle.
inline bool launch(const Kernels& kernels, const SurfaceDescriptor& source, const SurfaceDescriptor& destination,
                   bool mirror)
{
    Kernel kernel = nullptr;
    int planes = 1;
    switch (source.format) {
    case QUOR_I8: kernel = kernels.gray[mirror]; break;
    case QUOR_I10:
    case QUOR_I12:
    case QUOR_I14:
    case QUOR_I16: kernel = kernels.sixteen[mirror]; break;
    case QUOR_RGB12_PLANAR:
    case QUOR_RGB16_PLANAR:
        kernel = kernels.sixteen[mirror];
        planes = 3;
        break;
    case QUOR_RGB8: kernel = kernels.color[mirror]; break;
    default: return false;
    }
    const dim3 grid((source.width + kTile - 1) / kTile, (source.height + kTile - 1) / kTile, 1);
    const dim3 block(16, 16, 1);
    void* const sourcePlanes[] = {source.plane0, source.plane1, source.plane2};
    void* const destinationPlanes[] = {destination.plane0, destination.plane1, destination.plane2};
    for (int p = 0; p < planes; ++p) {
        gpu::launch(kernel, grid, block, currentStream(), static_cast<const uint32_t*>(sourcePlanes[p]),
                    source.pitch / 4, static_cast<uint32_t*>(destinationPlanes[p]), destination.pitch / 4, source.width,
                    source.height);
    }
    return true;
}

}  // namespace quor::rotate90
