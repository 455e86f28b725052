// The per-sample arithmetic of the Lanczos resize, written once for both
// executors: the CUDA kernels (resizer/LanczosWeights.cu,
// resizer/VerticalResize.cu; nvcc or the host build's g++) and the native
// executor (native/). Every function here is the exact
// sequence of float and double operations that a weight or an output sample
// goes through, so that both executors give the same bits.
//
// Under nvcc the functions are host and device functions; the multiply-add is
// the device's fused one, and std::fma (correctly rounded) elsewhere.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__CUDACC__)
#define QUOR_LANCZOS_FN __host__ __device__ inline
#else
#define QUOR_LANCZOS_FN inline
#endif

namespace quor::lanczos {

// Lobes of the Lanczos window.
constexpr float kLobes = 3.0f;
// Most taps one output sample can have: the size of a warp's raw-weight area.
constexpr int kMaxTaps = 256;
// The largest shrink ratio one Lanczos pass takes: its windows (2 x 3 x 40
// source samples, and the pipeline's 1 % margin) stay within kMaxTaps.
// Larger ratios reduce by whole boxes first.
constexpr double kMaxLanczosFactor = 40.0;
// The generator deals the taps of one output sample out to 32 lanes: lane l
// sums taps l, l + 32, l + 64, ... in this order.
constexpr int kLanes = 32;
// The lanes' sums meet in a tree over 48 slots (the 32 sums, then 16 zeros):
// for step 16, 8, 4, 2, slot[l] = slot[l] + slot[l + step] for all 32 lanes at
// once; the total is then slot[0] + slot[1].
constexpr int kSumSlots = 48;
constexpr int kFirstTreeStep = kLanes / 2;

// What the weights of one direction depend on besides the sizes: the scale
// (destination / source), the window's stretch (1, or the scale when
// shrinking) and its half-width in source samples.
struct WindowShape {
    float scale;
    float stretch;
    float support;
};

// Computed once per direction on the host, in double precision.
inline WindowShape windowShape(double scale)
{
    // Shrinking widens the window by the inverse scale.
    const double widening = std::max(1.0, 1.0 / scale);
    return {static_cast<float>(scale), static_cast<float>(1.0 / widening), static_cast<float>(3.0 * widening)};
}

// sinc(y) = sin(pi y) / (pi y), in double precision.
QUOR_LANCZOS_FN double sinc(double y)
{
    const double p = 3.14159265358979311;
    return y == 0.0 ? 1.0 : sin(y * p) / (y * p);
}

// The three-lobe Lanczos window at distance x (in source samples, already stretched).
QUOR_LANCZOS_FN float window(float x)
{
    if (x < -kLobes || x >= kLobes) return 0.0f;
    const double y = static_cast<double>(fabsf(x));
    const float s1 = static_cast<float>(sinc(y));
    return static_cast<float>(sinc(y / 3.0) * static_cast<double>(s1));
}

// The source samples first ... end - 1 that output sample i takes, and the
// distance of the first one's centre from the output sample's centre.
struct SampleWindow {
    int first;
    int end;
    float offset;
};

// i is the output sample's index in the whole scaled image: a table for a
// window of that image starts at the window's first index.
QUOR_LANCZOS_FN SampleWindow sampleWindow(int i, WindowShape shape, int taps, int srcSize)
{
    const float centre = static_cast<float>(static_cast<double>(i) + 0.5) / shape.scale;
    const int lo = static_cast<int>(static_cast<double>(centre - shape.support) + 0.5);
    const int hi = static_cast<int>(static_cast<double>(centre + shape.support) + 0.5);
    const int first = lo > 0 ? lo : 0;
    // A guard of the table's memory only, which never binds: the pipeline
    // sizes the stride for the widest window it accepts and refuses a stride
    // beyond the raw-weight area (GpuResize::allocate).
    const int limit = first + (taps < kMaxTaps ? taps : kMaxTaps);
    const int last = hi < srcSize ? hi : srcSize;
    return {first, last < limit ? last : limit, (static_cast<float>(first) - centre) + 0.5f};
}

// The unnormalised weight of tap k = kLanes * chunk + lane.
QUOR_LANCZOS_FN float rawWeight(const SampleWindow& w, int chunk, int lane, float stretch)
{
    return window(((w.offset + static_cast<float>(kLanes * chunk)) + static_cast<float>(lane)) * stretch);
}

// The correctly rounded reciprocal of the total weight.
QUOR_LANCZOS_FN float reciprocal(float total)
{
#if defined(__CUDA_ARCH__)
    return __frcp_rn(total);
#else
    return 1.0f / total;  // IEEE division is correctly rounded
#endif
}

// One tap of a filter output: acc + weight x sample, rounded once.
QUOR_LANCZOS_FN float multiplyAdd(float weight, float sample, float accumulator)
{
#if defined(__CUDA_ARCH__)
    return __fmaf_rn(weight, sample, accumulator);
#else
    return std::fma(weight, sample, accumulator);
#endif
}

// A filter output as a sample: + 0.5 and truncated (round half up), clamped
// to 0 ... maxValue; NaN gives 0. Vector forms must keep this order: the
// comparison with 0 after the + 0.5 is what sends NaN to 0.
template <typename Sample>
QUOR_LANCZOS_FN Sample toSample(float accumulator, uint32_t maxValue)
{
    const float v = accumulator + 0.5f;
    if (!(v > 0.0f)) return 0;
    if (v >= static_cast<float>(maxValue)) return static_cast<Sample>(maxValue);
    return static_cast<Sample>(static_cast<uint32_t>(v));
}

}  // namespace quor::lanczos

#undef QUOR_LANCZOS_FN
