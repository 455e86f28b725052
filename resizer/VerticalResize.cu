#include "resizer/VerticalResize.h"

#include <type_traits>

#include "core/FormatTraits.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "gpuruntime/kernel.h"
#include "lanczos/LanczosArithmetic.h"

namespace quor {

// The samples a filter kernel reads and writes.
template <quorSurfaceFormat_t Format>
struct SurfaceTrait {
    using Sample = std::conditional_t<traits(Format).bytesPerSample == 1, uint8_t, uint16_t>;
    static constexpr unsigned maxValue = maxSampleValue(Format);
};

// Loops over the accumulators must be unrolled so that they stay in registers.
#if defined(__CUDACC__)
#define QUOR_UNROLL _Pragma("unroll")
#else
#define QUOR_UNROLL
#endif

namespace {

// Warps of a block: the block is one tile row of 128 threads.
constexpr unsigned kWarps = 4;
constexpr unsigned kWarpSize = 32;

// Shared memory of one tile: staging for source chunks and, at the end, the
// output rows; the windows of the tile's output rows; their weights.
template <typename Sample, unsigned TileW, unsigned T>
struct FilterShared {
    alignas(4) Sample staging[T][TileW];
    int first[T];
    int end[T];
    float weights[T * T];
};

// One tile of TileW units and T output rows. units and height bound the
// border kernel; the interior kernel (Border false) never tests them.
template <typename Trait, unsigned TileW, unsigned T, bool Border>
__device__ void filterTile(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t units,
                           uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    using Sample = typename Trait::Sample;
    static_assert(TileW == kWarps * kWarpSize, "one thread per unit of the tile");
    static_assert(T % kWarps == 0, "every warp moves the same number of rows");
    // Words of one staging row, and each lane's share of them.
    constexpr unsigned kRowWords = TileW * sizeof(Sample) / 4;
    constexpr unsigned kLaneWords = kRowWords / kWarpSize;
    constexpr unsigned kWarpRows = T / kWarps;

    __shared__ FilterShared<Sample, TileW, T> tile;

    const unsigned t = threadIdx.x;
    const unsigned warp = t / kWarpSize, lane = t % kWarpSize;
    if (Border && blockIdx.x + 1 < gridDim.x && blockIdx.y + 1 < gridDim.y) return;

    const unsigned row0 = T * blockIdx.y;
    const unsigned rows = Border ? min(T, height - row0) : T;
    // Words of a row that hold samples; the border kernel reads no others.
    const uint32_t usedWords = (units * static_cast<uint32_t>(sizeof(Sample)) + 3) / 4;
    const uint32_t wordBase = kRowWords * blockIdx.x + kLaneWords * lane;
    const bool active = !Border || TileW * blockIdx.x + t < units;

    if (t < rows) {
        tile.first[t] = first[row0 + t];
        tile.end[t] = end[row0 + t];
    }
    // Narrow windows: every weight of the tile fits at once.
    const bool stagedOnce = taps <= T;
    if (stagedOnce) {
        const float* rowWeights = weights + static_cast<size_t>(row0) * taps;
        for (unsigned k = t; k < rows * taps; k += TileW) tile.weights[k] = rowWeights[k];
    }
    __syncthreads();

    float acc[T];
    QUOR_UNROLL
    for (unsigned o = 0; o < T; ++o) acc[o] = 0.0f;

    // Stream the source rows of the tile's windows through the staging area, T rows at a time.
    const int firstRow = tile.first[0];
    const int lastRow = tile.end[rows - 1];
    for (int cs = firstRow; cs < lastRow; cs += static_cast<int>(T)) {
        const int ce = min(cs + static_cast<int>(T), lastRow);

        for (unsigned j = 0; j < kWarpRows; ++j) {
            const unsigned r = kWarpRows * warp + j;
            if (cs + static_cast<int>(r) >= ce) break;
            const uint32_t* line = src + static_cast<size_t>(cs + static_cast<int>(r)) * srcPitch;
            uint32_t* staged = reinterpret_cast<uint32_t*>(tile.staging[r]) + kLaneWords * lane;
            for (unsigned m = 0; m < kLaneWords; ++m) {
                if (!Border || wordBase + m < usedWords) staged[m] = line[wordBase + m];
            }
        }
        // Wide windows: the weights of this chunk only.
        if (!stagedOnce) {
            for (unsigned o = warp; o < rows; o += kWarps) {
                const int f = tile.first[o];
                if (f > ce) break;
                if (tile.end[o] < cs) continue;
                const int offset = max(cs - f, 0);
                const int count = min(static_cast<int>(taps) - offset, static_cast<int>(T));
                const float* rowWeights = weights + static_cast<size_t>(row0 + o) * taps + offset;
                if (static_cast<int>(lane) < count) tile.weights[o * T + lane] = rowWeights[lane];
            }
        }
        __syncthreads();

        if (active) {
            QUOR_UNROLL
            for (unsigned o = 0; o < T; ++o) {
                if (Border && o >= rows) break;
                const int f = tile.first[o];
                if (f > ce) break;
                const int e = tile.end[o];
                if (e < cs) continue;
                const int from = max(f, cs);
                const int to = min(e, ce);
                const float* w = stagedOnce ? &tile.weights[o * taps + (from - f)] : &tile.weights[o * T];
                for (int s = from; s < to; ++s) {
                    acc[o] = lanczos::multiplyAdd(w[s - from], static_cast<float>(tile.staging[s - cs][t]), acc[o]);
                }
            }
        }
        __syncthreads();
    }

    if (active) {
        QUOR_UNROLL
        for (unsigned o = 0; o < T; ++o) {
            if (o < rows) tile.staging[o][t] = lanczos::toSample<Sample>(acc[o], Trait::maxValue);
        }
    }
    __syncthreads();

    for (unsigned j = 0; j < kWarpRows; ++j) {
        const unsigned r = kWarpRows * warp + j;
        if (r >= rows) break;
        uint32_t* line = dst + static_cast<size_t>(row0 + r) * dstPitch;
        const uint32_t* staged = reinterpret_cast<const uint32_t*>(tile.staging[r]) + kLaneWords * lane;
        for (unsigned m = 0; m < kLaneWords; ++m) {
            if (!Border || wordBase + m < dstPitch) line[wordBase + m] = staged[m];
        }
    }
}

// Registers for T accumulators with 8 resident blocks of 128 threads.
constexpr unsigned kMaxThreads = 128;
constexpr unsigned kMinBlocks = 8;

}  // namespace

// RGB8: the bytes of a row are filtered as 3 x width gray samples.
template <unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStage1(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<SurfaceTrait<QUOR_I8>, TileW, T, false>(src, srcPitch, dst, dstPitch, 3 * width, height, taps, first,
                                                        end, weights);
}
template <unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStage2(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<SurfaceTrait<QUOR_I8>, TileW, T, true>(src, srcPitch, dst, dstPitch, 3 * width, height, taps, first, end,
                                                       weights);
}
template <unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStage5(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<SurfaceTrait<QUOR_I8>, TileW, T, false>(src, srcPitch, dst, dstPitch, 3 * width, height, taps, first,
                                                        end, weights);
}
template <unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStage6(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                 uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<SurfaceTrait<QUOR_I8>, TileW, T, true>(src, srcPitch, dst, dstPitch, 3 * width, height, taps, first, end,
                                                       weights);
}

// Gray samples of 8 or 16 bits; the interior kernels take no sizes.
template <typename Trait, unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStageGray1(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t taps,
                     const int* first, const int* end, const float* weights)
{
    filterTile<Trait, TileW, T, false>(src, srcPitch, dst, dstPitch, 0, 0, taps, first, end, weights);
}
template <typename Trait, unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStageGray2(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                     uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<Trait, TileW, T, true>(src, srcPitch, dst, dstPitch, width, height, taps, first, end, weights);
}
template <typename Trait, unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStageGray5(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t taps,
                     const int* first, const int* end, const float* weights)
{
    filterTile<Trait, TileW, T, false>(src, srcPitch, dst, dstPitch, 0, 0, taps, first, end, weights);
}
template <typename Trait, unsigned TileW, unsigned T>
__global__ void __launch_bounds__(kMaxThreads, kMinBlocks)
    ResizeStageGray6(const uint32_t* src, uint32_t srcPitch, uint32_t* dst, uint32_t dstPitch, uint32_t width,
                     uint32_t height, uint32_t taps, const int* first, const int* end, const float* weights)
{
    filterTile<Trait, TileW, T, true>(src, srcPitch, dst, dstPitch, width, height, taps, first, end, weights);
}

namespace {

constexpr unsigned kTileWidth = 128;
constexpr unsigned kTile8 = 20;   // output rows per tile of 8-bit samples
constexpr unsigned kTile16 = 12;  // of 16-bit samples

using SizedKernel = void (*)(const uint32_t*, uint32_t, uint32_t*, uint32_t, uint32_t, uint32_t, uint32_t, const int*,
                             const int*, const float*);
using GrayInteriorKernel = void (*)(const uint32_t*, uint32_t, uint32_t*, uint32_t, uint32_t, const int*, const int*,
                                    const float*);

// The interior and border kernels of one pass and format.
struct Family {
    unsigned tileHeight;
    unsigned unitsPerPixel;
    SizedKernel colorInterior;  // RGB8 only; the gray interior kernels take no sizes
    GrayInteriorKernel grayInterior;
    SizedKernel border;
};

template <typename Trait, unsigned T>
Family grayFamily(FilterPass pass)
{
    if (pass == FilterPass::First) {
        return {T, 1, nullptr, ResizeStageGray1<Trait, kTileWidth, T>, ResizeStageGray2<Trait, kTileWidth, T>};
    }
    return {T, 1, nullptr, ResizeStageGray5<Trait, kTileWidth, T>, ResizeStageGray6<Trait, kTileWidth, T>};
}

Family family(FilterPass pass, quorSurfaceFormat_t format)
{
    switch (format) {
    case QUOR_RGB8:
        if (pass == FilterPass::First) {
            return {kTile8, 3, ResizeStage1<kTileWidth, kTile8>, nullptr, ResizeStage2<kTileWidth, kTile8>};
        }
        return {kTile8, 3, ResizeStage5<kTileWidth, kTile8>, nullptr, ResizeStage6<kTileWidth, kTile8>};
    case QUOR_I8: return grayFamily<SurfaceTrait<QUOR_I8>, kTile8>(pass);
    case QUOR_I10: return grayFamily<SurfaceTrait<QUOR_I10>, kTile16>(pass);
    case QUOR_I12: return grayFamily<SurfaceTrait<QUOR_I12>, kTile16>(pass);
    case QUOR_I14: return grayFamily<SurfaceTrait<QUOR_I14>, kTile16>(pass);
    case QUOR_I16: return grayFamily<SurfaceTrait<QUOR_I16>, kTile16>(pass);
    default: QUOR_THROW(QUOR_INTERNAL_ERROR);
    }
}

}  // namespace

void verticalResize(FilterPass pass, const void* source, uint32_t sourcePitch, const SurfaceDescriptor& destination,
                    const WeightTables& weights)
{
    const Family kernels = family(pass, destination.format);
    const uint32_t units = kernels.unitsPerPixel * destination.width;
    const dim3 tiles((units + kTileWidth - 1) / kTileWidth, (destination.height + kernels.tileHeight - 1) / kernels.tileHeight, 1);
    const dim3 block(kTileWidth, 1, 1);
    const auto* src = static_cast<const uint32_t*>(source);
    auto* dst = static_cast<uint32_t*>(destination.plane0);
    const uint32_t srcPitch = sourcePitch / 4, dstPitch = destination.pitch / 4;
    const int* first = weights.first;
    const int* end = weights.end;
    const float* table = weights.weights;

    // Interior tiles: all but the last tile column and row (none when either is the only one).
    if (tiles.x > 1 && tiles.y > 1) {
        const dim3 interior(tiles.x - 1, tiles.y - 1, 1);
        if (kernels.colorInterior != nullptr) {
            gpu::launch(kernels.colorInterior, interior, block, currentStream(), src, srcPitch, dst, dstPitch,
                        destination.width, destination.height, weights.taps, first, end, table);
        } else {
            gpu::launch(kernels.grayInterior, interior, block, currentStream(), src, srcPitch, dst, dstPitch,
                        weights.taps, first, end, table);
        }
    }
    gpu::launch(kernels.border, tiles, block, currentStream(), src, srcPitch, dst, dstPitch, destination.width,
                destination.height, weights.taps, first, end, table);
}

}  // namespace quor
