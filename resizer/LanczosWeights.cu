#include "resizer/LanczosWeights.h"

#include <algorithm>

#include "core/StreamGlobal.h"
#include "gpuruntime/kernel.h"

namespace quor {

namespace {

// Lobes of the Lanczos window.
constexpr float kLobes = 3.0f;
// Most taps one output sample can have: the size of a warp's raw-weight area.
constexpr int kMaxTaps = 256;
// A warp's summation area: one slot per lane and 16 zeros, so that every
// step of the tree can add for all 32 lanes at once.
constexpr int kSumSlots = 48;

// sinc(y) = sin(pi y) / (pi y), in double precision.
__device__ inline double sinc(double y)
{
    const double p = 3.14159265358979311;
    return y == 0.0 ? 1.0 : sin(y * p) / (y * p);
}

// The three-lobe Lanczos window at distance x (in source samples, already stretched).
__device__ inline float lanczos(float x)
{
    if (x < -kLobes || x >= kLobes) return 0.0f;
    const double y = static_cast<double>(fabsf(x));
    const float s1 = static_cast<float>(sinc(y));
    return static_cast<float>(sinc(y / 3.0) * static_cast<double>(s1));
}

template <typename Weight, int Lanes, int SamplesPerBlock>
__device__ void generateWeights(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize, float scale,
                                float stretch, float support)
{
    static_assert(Lanes == 32, "one warp per output sample");
    __shared__ float bounds[2 * SamplesPerBlock];  // first, then end, of each sample as floats
    __shared__ float sums[SamplesPerBlock][kSumSlots];
    __shared__ Weight raw[SamplesPerBlock][kMaxTaps];

    const int lane = static_cast<int>(threadIdx.x);
    const int warp = static_cast<int>(threadIdx.y);
    const int base = static_cast<int>(blockIdx.x) * SamplesPerBlock;
    const int i = base + warp;

    const float centre = static_cast<float>(static_cast<double>(i) + 0.5) / scale;
    const int lo = static_cast<int>(static_cast<double>(centre - support) + 0.5);
    const int hi = static_cast<int>(static_cast<double>(centre + support) + 0.5);
    const int firstIndex = max(lo, 0);
    // The range never outgrows the row stride of the table nor the raw-weight
    // area; at the extreme scales this drops a tap of (near) zero weight.
    const int endIndex = min(min(hi, srcSize), firstIndex + min(taps, kMaxTaps));
    const int count = endIndex - firstIndex;

    if (lane == 0) {
        bounds[warp] = static_cast<float>(firstIndex);
        bounds[SamplesPerBlock + warp] = static_cast<float>(endIndex);
    }
    sums[warp][lane] = 0.0f;
    if (lane < kSumSlots - Lanes) sums[warp][Lanes + lane] = 0.0f;
    __syncthreads();

    if (i >= dstSize) return;
    if (warp == 0 && lane < SamplesPerBlock && base + lane < dstSize) {
        first[base + lane] = static_cast<int>(bounds[lane]);
        end[base + lane] = static_cast<int>(bounds[SamplesPerBlock + lane]);
    }

    // Taps are dealt out in chunks of 32, full chunks first.
    const float offset = (static_cast<float>(firstIndex) - centre) + 0.5f;
    const int fullChunks = max(count, 0) / Lanes;
    float sum = 0.0f;
    for (int j = 0; j <= fullChunks; ++j) {
        const int k = Lanes * j + lane;
        if (j == fullChunks && k >= count) break;
        const float x = ((offset + static_cast<float>(Lanes * j)) + static_cast<float>(lane)) * stretch;
        const float w = lanczos(x);
        raw[warp][k] = w;
        sum += w;
    }
    sums[warp][lane] = sum;
    __syncwarp();

    // Tree over the lane sums: each step reads for all lanes before any writes.
    float* slots = sums[warp];
    for (int step = Lanes / 2; step >= 2; step /= 2) {
        const float partial = slots[lane] + slots[lane + step];
        __syncwarp();
        slots[lane] = partial;
        __syncwarp();
    }
    const float total = slots[0] + slots[1];
    if (total == 0.0f) return;

    const float reciprocal = __frcp_rn(total);
    Weight* row = weights + static_cast<size_t>(i) * static_cast<size_t>(taps);
    for (int k = lane; k < count; k += Lanes) row[k] = raw[warp][k] * reciprocal;
}

}  // namespace

// The vertical direction's generator.
template <typename Weight, int Lanes, int SamplesPerBlock>
__global__ void __launch_bounds__(Lanes* SamplesPerBlock)
    ResizeStage0(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize, float scale, float stretch,
                 float support)
{
    generateWeights<Weight, Lanes, SamplesPerBlock>(first, end, weights, taps, srcSize, dstSize, scale, stretch, support);
}

// The horizontal direction's generator: the same code.
template <typename Weight, int Lanes, int SamplesPerBlock>
__global__ void __launch_bounds__(Lanes* SamplesPerBlock)
    ResizeStage4(int* first, int* end, Weight* weights, int taps, int srcSize, int dstSize, float scale, float stretch,
                 float support)
{
    generateWeights<Weight, Lanes, SamplesPerBlock>(first, end, weights, taps, srcSize, dstSize, scale, stretch, support);
}

void generateLanczosWeights(ResizeDirection direction, const WeightTables& tables, uint32_t srcSize, uint32_t dstSize,
                            double scale)
{
    constexpr int kLanes = 32;
    constexpr int kSamplesPerBlock = 4;
    // Shrinking widens the window by the inverse scale.
    const double widening = std::max(1.0, 1.0 / scale);
    const auto kernel = direction == ResizeDirection::Vertical ? ResizeStage0<float, kLanes, kSamplesPerBlock>
                                                               : ResizeStage4<float, kLanes, kSamplesPerBlock>;
    gpu::launch(kernel, dim3((dstSize + kSamplesPerBlock - 1) / kSamplesPerBlock, 1, 1), dim3(kLanes, kSamplesPerBlock, 1),
                currentStream(), reinterpret_cast<int*>(tables.first), reinterpret_cast<int*>(tables.end), tables.weights,
                static_cast<int>(tables.taps), static_cast<int>(srcSize), static_cast<int>(dstSize),
                static_cast<float>(scale), static_cast<float>(1.0 / widening), static_cast<float>(3.0 * widening));
}

}  // namespace quor
