#include "resizer/LanczosWeights.h"

#include "core/StreamGlobal.h"
#include "gpuruntime/kernel.h"
#include "lanczos/LanczosArithmetic.h"

namespace quor {

namespace {

using lanczos::kLanes;
using lanczos::kMaxTaps;
using lanczos::kSumSlots;

// Output sample i of the table is sample i + offset of the scaled image;
// first and end are stored counted from source sample `origin`.
template <typename Weight, int SamplesPerBlock>
__device__ void generateWeights(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize,
                                lanczos::WindowShape shape, int offset, int origin)
{
    __shared__ float bounds[2 * SamplesPerBlock];  // first, then end, of each sample as floats
    __shared__ float sums[SamplesPerBlock][kSumSlots];
    __shared__ Weight raw[SamplesPerBlock][kMaxTaps];

    const int lane = static_cast<int>(threadIdx.x);
    const int warp = static_cast<int>(threadIdx.y);
    const int base = static_cast<int>(blockIdx.x) * SamplesPerBlock;
    const int i = base + warp;

    const lanczos::SampleWindow window = lanczos::sampleWindow(i + offset, shape, taps, srcSize);
    const int count = window.end - window.first;

    if (lane == 0) {
        bounds[warp] = static_cast<float>(window.first);
        bounds[SamplesPerBlock + warp] = static_cast<float>(window.end);
    }
    sums[warp][lane] = 0.0f;
    if (lane < kSumSlots - kLanes) sums[warp][kLanes + lane] = 0.0f;
    __syncthreads();

    if (i >= dstSize) return;
    if (warp == 0 && lane < SamplesPerBlock && base + lane < dstSize) {
        first[base + lane] = static_cast<int>(bounds[lane]) - origin;
        end[base + lane] = static_cast<int>(bounds[SamplesPerBlock + lane]) - origin;
    }

    // Taps are dealt out in chunks of 32, full chunks first.
    const int fullChunks = max(count, 0) / kLanes;
    float sum = 0.0f;
    for (int j = 0; j <= fullChunks; ++j) {
        const int k = kLanes * j + lane;
        if (j == fullChunks && k >= count) break;
        const float w = lanczos::rawWeight(window, j, lane, shape.stretch);
        raw[warp][k] = w;
        sum += w;
    }
    sums[warp][lane] = sum;
    __syncwarp();

    // Tree over the lane sums: each step reads for all lanes before any writes.
    float* slots = sums[warp];
    for (int step = lanczos::kFirstTreeStep; step >= 2; step /= 2) {
        const float partial = slots[lane] + slots[lane + step];
        __syncwarp();
        slots[lane] = partial;
        __syncwarp();
    }
    const float total = slots[0] + slots[1];
    if (total == 0.0f) return;

    const float reciprocal = lanczos::reciprocal(total);
    Weight* row = weights + static_cast<size_t>(i) * static_cast<size_t>(taps);
    for (int k = lane; k < count; k += kLanes) row[k] = raw[warp][k] * reciprocal;
}

}  // namespace

// The vertical direction's generator.
template <typename Weight, int Lanes, int SamplesPerBlock>
__global__ void __launch_bounds__(Lanes* SamplesPerBlock)
    ResizeStage0(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize, float scale, float stretch,
                 float support, int offset, int origin)
{
    static_assert(Lanes == kLanes, "one warp per output sample");
    generateWeights<Weight, SamplesPerBlock>(first, end, weights, taps, srcSize, dstSize, {scale, stretch, support},
                                             offset, origin);
}

// The horizontal direction's generator: the same code.
template <typename Weight, int Lanes, int SamplesPerBlock>
__global__ void __launch_bounds__(Lanes* SamplesPerBlock)
    ResizeStage4(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize, float scale, float stretch,
                 float support, int offset, int origin)
{
    static_assert(Lanes == kLanes, "one warp per output sample");
    generateWeights<Weight, SamplesPerBlock>(first, end, weights, taps, srcSize, dstSize, {scale, stretch, support},
                                             offset, origin);
}

void generateLanczosWeights(ResizeDirection direction, const WeightTables& tables, const TableGeometry& geometry)
{
    constexpr int kSamplesPerBlock = 4;
    const lanczos::WindowShape shape = lanczos::windowShape(geometry.scale);
    const uint32_t dstSize = geometry.dstSize;
    const auto kernel = direction == ResizeDirection::Vertical ? ResizeStage0<float, kLanes, kSamplesPerBlock>
                                                               : ResizeStage4<float, kLanes, kSamplesPerBlock>;
    gpu::launch(kernel, dim3((dstSize + kSamplesPerBlock - 1) / kSamplesPerBlock, 1, 1), dim3(kLanes, kSamplesPerBlock, 1),
                currentStream(), reinterpret_cast<int*>(tables.first), reinterpret_cast<int*>(tables.end), tables.weights,
                static_cast<int>(tables.taps), static_cast<int>(geometry.srcSize), static_cast<int>(dstSize),
                shape.scale, shape.stretch, shape.support, static_cast<int>(geometry.offset), static_cast<int>(geometry.origin));
}

}  // namespace quor
