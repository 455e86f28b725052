// CUDA's device-side language for host compilation: the .cu kernel sources
// compile as C++ with these definitions (gpuruntime/kernel.h includes this
// file in the host build). Semantics follow CUDA's documentation.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "gpuruntime/host/Engine.h"
#include "gpuruntime/host/runtime_api.h"

// ------------------------------------------------------- function qualifiers
#define __global__
#define __device__
#define __host__
#define __noinline__ __attribute__((noinline))
#define __forceinline__ __inline__ __attribute__((always_inline))
#define __launch_bounds__(...)
// __restrict__ is a keyword of g++ already.

// Shared memory: one instance per OS thread, and the engine runs each block on
// one OS thread with all its threads (fibers) on it, so the storage belongs to
// the block. Like CUDA's, its content is undefined when a block starts.
#define __shared__ static thread_local
// Constant memory is ordinary read-only data here.
#define __constant__

// ------------------------------------------------------- built-in variables
// Set by the engine for the thread (fiber) that runs; read-only for kernels.
inline thread_local uint3 threadIdx{0, 0, 0};
inline thread_local uint3 blockIdx{0, 0, 0};
inline thread_local dim3 blockDim{1, 1, 1};
inline thread_local dim3 gridDim{1, 1, 1};
inline constexpr int warpSize = 32;

// ----------------------------------------------------------------- barriers
inline void __syncthreads() { quor::gpu::host::detail::syncThreads(); }
inline int __syncthreads_count(int predicate) { return quor::gpu::host::detail::syncThreadsCount(predicate); }
inline int __syncthreads_and(int predicate) { return __syncthreads_count(predicate == 0) == 0; }
inline int __syncthreads_or(int predicate) { return __syncthreads_count(predicate != 0) != 0; }
inline void __syncwarp(unsigned int mask = 0xffffffffu) { quor::gpu::host::detail::syncWarp(mask); }

// Memory fences: blocks run on different cores, so they are real fences.
inline void __threadfence() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }
inline void __threadfence_block() { __atomic_signal_fence(__ATOMIC_SEQ_CST); }

// ------------------------------------------------------ warp shuffle, votes
namespace quor::gpu::host::detail {
template <typename T>
std::uint64_t toBits(T value)
{
    static_assert(sizeof(T) <= 8 && std::is_trivially_copyable_v<T>, "shuffle of an unsupported type");
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    return bits;
}
template <typename T>
T fromBits(std::uint64_t bits)
{
    T value;
    std::memcpy(&value, &bits, sizeof(T));
    return value;
}
// Lane of the width-segment source: CUDA's rule for __shfl*_sync.
template <typename T>
T shuffle(unsigned int mask, T value, int sourceLane, bool keepOwn)
{
    warpPublish(mask, toBits(value));
    const T result = keepOwn ? value : fromBits<T>(warpValue(static_cast<unsigned int>(sourceLane)));
    warpExchangeEnd(mask);
    return result;
}
}  // namespace quor::gpu::host::detail

template <typename T>
T __shfl_sync(unsigned int mask, T value, int srcLane, int width = warpSize)
{
    const int lane = static_cast<int>(quor::gpu::host::detail::currentLane());
    const int base = lane / width * width;
    return quor::gpu::host::detail::shuffle(mask, value, base + (srcLane % width + width) % width, false);
}
template <typename T>
T __shfl_up_sync(unsigned int mask, T value, unsigned int delta, int width = warpSize)
{
    const int lane = static_cast<int>(quor::gpu::host::detail::currentLane());
    const int base = lane / width * width;
    const int source = lane - static_cast<int>(delta);
    return quor::gpu::host::detail::shuffle(mask, value, source, source < base);
}
template <typename T>
T __shfl_down_sync(unsigned int mask, T value, unsigned int delta, int width = warpSize)
{
    const int lane = static_cast<int>(quor::gpu::host::detail::currentLane());
    const int base = lane / width * width;
    const int source = lane + static_cast<int>(delta);
    return quor::gpu::host::detail::shuffle(mask, value, source, source >= base + width);
}
template <typename T>
T __shfl_xor_sync(unsigned int mask, T value, int laneMask, int width = warpSize)
{
    const int lane = static_cast<int>(quor::gpu::host::detail::currentLane());
    const int base = lane / width * width;
    const int source = lane ^ laneMask;
    // Lanes of earlier groups can be read; a later group gives the own value.
    return quor::gpu::host::detail::shuffle(mask, value, source, source >= base + width);
}
inline unsigned int __ballot_sync(unsigned int mask, int predicate)
{
    using namespace quor::gpu::host::detail;
    warpPublish(mask, predicate != 0 ? 1u : 0u);
    unsigned int ballot = 0;
    for (unsigned int lane = 0; lane < 32; ++lane) {
        if ((mask >> lane & 1u) != 0 && warpValue(lane) != 0) ballot |= 1u << lane;
    }
    warpExchangeEnd(mask);
    return ballot;
}
inline int __all_sync(unsigned int mask, int predicate) { return __ballot_sync(mask, predicate == 0) == 0; }
inline int __any_sync(unsigned int mask, int predicate) { return __ballot_sync(mask, predicate) != 0; }

// ------------------------------------------------------------ integer tools

// __byte_perm(x, y, s): byte n of the result is byte selector[n] of the eight
// input bytes (x is bytes 0-3, y bytes 4-7, least significant first), with
// selector[n] = s<4n+2:4n>. As documented, the other bits of s (bit 3 of
// each nibble and s<31:16>) take no part.
inline unsigned int __byte_perm(unsigned int x, unsigned int y, unsigned int s)
{
    const std::uint64_t input = static_cast<std::uint64_t>(y) << 32 | x;
    unsigned int result = 0;
    for (unsigned int n = 0; n < 4; ++n) {
        const unsigned int selector = (s >> (4 * n)) & 7u;
        result |= static_cast<unsigned int>((input >> (8 * selector)) & 0xFFu) << (8 * n);
    }
    return result;
}

inline int __popc(unsigned int x) { return __builtin_popcount(x); }
inline int __popcll(unsigned long long x) { return __builtin_popcountll(x); }
inline int __clz(int x) { return x == 0 ? 32 : __builtin_clz(static_cast<unsigned int>(x)); }
inline int __clzll(long long x) { return x == 0 ? 64 : __builtin_clzll(static_cast<unsigned long long>(x)); }
inline int __ffs(int x) { return __builtin_ffs(x); }
inline int __ffsll(long long x) { return __builtin_ffsll(x); }
inline unsigned int __brev(unsigned int x)
{
    x = ((x >> 1) & 0x55555555u) | ((x & 0x55555555u) << 1);
    x = ((x >> 2) & 0x33333333u) | ((x & 0x33333333u) << 2);
    x = ((x >> 4) & 0x0F0F0F0Fu) | ((x & 0x0F0F0F0Fu) << 4);
    return __builtin_bswap32(x);
}
inline unsigned int __umulhi(unsigned int a, unsigned int b)
{
    return static_cast<unsigned int>((static_cast<std::uint64_t>(a) * b) >> 32);
}
inline int __mulhi(int a, int b) { return static_cast<int>((static_cast<std::int64_t>(a) * b) >> 32); }
// 24-bit multiplies: the low 24 bits of each operand, the low 32 bits of the product.
inline int __mul24(int a, int b)
{
    const std::int64_t a24 = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << 8) >> 8);
    const std::int64_t b24 = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(b) << 8) >> 8);
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(a24 * b24)));
}
inline unsigned int __umul24(unsigned int a, unsigned int b)
{
    return static_cast<unsigned int>((static_cast<std::uint64_t>(a & 0xFFFFFFu) * (b & 0xFFFFFFu)) & 0xFFFFFFFFu);
}

// ---------------------------------------------------------- float intrinsics
inline float __fmaf_rn(float a, float b, float c) { return std::fma(a, b, c); }
inline double __fma_rn(double a, double b, double c) { return std::fma(a, b, c); }
inline float __fadd_rn(float a, float b) { return a + b; }
inline float __fsub_rn(float a, float b) { return a - b; }
inline float __fmul_rn(float a, float b) { return a * b; }
inline float __fdiv_rn(float a, float b) { return a / b; }
// IEEE division is correctly rounded, so 1/x is the round-to-nearest reciprocal.
inline float __frcp_rn(float x) { return 1.0f / x; }
inline double __drcp_rn(double x) { return 1.0 / x; }
inline float __fsqrt_rn(float x) { return std::sqrt(x); }
inline float __fdividef(float a, float b) { return a / b; }
inline float __saturatef(float x) { return x >= 1.0f ? 1.0f : (x > 0.0f ? x : 0.0f); }  // NaN gives 0
inline float __sinf(float x) { return std::sin(x); }
inline float __cosf(float x) { return std::cos(x); }
inline float __expf(float x) { return std::exp(x); }
inline float __logf(float x) { return std::log(x); }
inline float __powf(float x, float y) { return std::pow(x, y); }

// CUDA math functions that the host's C library lacks. sinpi(x) = sin(pi x)
// and cospi(x) = cos(pi x), with the argument reduced exactly so that whole
// and half-integer arguments give exact results.
#if !(defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 41)))
inline double sinpi(double x)
{
    if (!std::isfinite(x)) return x - x;  // NaN
    double r = std::remainder(x, 2.0);  // exact, in [-1, 1]
    const bool negative = std::signbit(r);
    r = std::fabs(r);
    if (r > 0.5) r = 1.0 - r;  // sin(pi (1 - r)) = sin(pi r); exact
    const double result = r == 0.0 ? 0.0 : std::sin(3.14159265358979323846 * r);
    return negative ? -result : result;
}
inline double cospi(double x)
{
    if (!std::isfinite(x)) return x - x;
    const double r = std::fabs(std::remainder(x, 2.0));  // [0, 1]
    constexpr double pi = 3.14159265358979323846;
    if (r <= 0.25) return std::cos(pi * r);
    if (r < 0.75) return r == 0.5 ? 0.0 : std::sin(pi * (0.5 - r));  // 0.5 - r is exact
    return -std::cos(pi * (1.0 - r));
}
inline float sinpif(float x) { return static_cast<float>(sinpi(static_cast<double>(x))); }
inline float cospif(float x) { return static_cast<float>(cospi(static_cast<double>(x))); }
#endif
inline void sincospi(double x, double* s, double* c)
{
    *s = sinpi(x);
    *c = cospi(x);
}
inline void sincospif(float x, float* s, float* c)
{
    *s = sinpif(x);
    *c = cospif(x);
}
inline float rsqrtf(float x) { return 1.0f / std::sqrt(x); }
inline double rsqrt(double x) { return 1.0 / std::sqrt(x); }
inline float fdividef(float a, float b) { return a / b; }

// Read-only data cache loads are plain loads here.
template <typename T>
T __ldg(const T* address)
{
    return *address;
}

inline int __float_as_int(float x) { int i; std::memcpy(&i, &x, 4); return i; }
inline unsigned int __float_as_uint(float x) { unsigned int u; std::memcpy(&u, &x, 4); return u; }
inline float __int_as_float(int i) { float x; std::memcpy(&x, &i, 4); return x; }
inline float __uint_as_float(unsigned int u) { float x; std::memcpy(&x, &u, 4); return x; }
inline long long __double_as_longlong(double x) { long long i; std::memcpy(&i, &x, 8); return i; }
inline double __longlong_as_double(long long i) { double x; std::memcpy(&x, &i, 8); return x; }

// ------------------------------------------------------ rounding conversions
// Float to integer conversions round as their suffix says (rn: to nearest,
// ties to even; rz: toward zero; rd: down; ru: up) whatever the host's
// rounding mode, and saturate as the GPU does: NaN gives 0, values beyond
// the integer range give its nearest limit.
namespace quor::gpu::host::detail {
enum class Rounding { Nearest, Zero, Down, Up };

template <typename F>
F roundAs(F x, Rounding mode)
{
    switch (mode) {
    case Rounding::Zero: return std::trunc(x);
    case Rounding::Down: return std::floor(x);
    case Rounding::Up: return std::ceil(x);
    case Rounding::Nearest: break;
    }
    const F down = std::floor(x);
    const F fraction = x - down;  // exact
    if (fraction > F(0.5)) return down + F(1);
    if (fraction < F(0.5)) return down;
    return std::fmod(down, F(2)) == F(0) ? down : down + F(1);
}

template <typename I, typename F>
I convert(F x, Rounding mode)
{
    if (std::isnan(x)) return 0;
    const F rounded = roundAs(x, mode);
    // The limits as F: the lowest is exact (0 or -2^k); the highest + 1 is 2^k.
    const F lowest = static_cast<F>(std::numeric_limits<I>::lowest());
    const F beyond = static_cast<F>(std::numeric_limits<I>::max() / 2 + 1) * F(2);
    if (rounded < lowest) return std::numeric_limits<I>::lowest();
    if (rounded >= beyond) return std::numeric_limits<I>::max();
    return static_cast<I>(rounded);
}
}  // namespace quor::gpu::host::detail

#define QUOR_DEFINE_CONVERSION(name, I, F, mode) \
    inline I name(F x) { return quor::gpu::host::detail::convert<I, F>(x, quor::gpu::host::detail::Rounding::mode); }
QUOR_DEFINE_CONVERSION(__float2int_rn, int, float, Nearest)
QUOR_DEFINE_CONVERSION(__float2int_rz, int, float, Zero)
QUOR_DEFINE_CONVERSION(__float2int_rd, int, float, Down)
QUOR_DEFINE_CONVERSION(__float2int_ru, int, float, Up)
QUOR_DEFINE_CONVERSION(__float2uint_rn, unsigned int, float, Nearest)
QUOR_DEFINE_CONVERSION(__float2uint_rz, unsigned int, float, Zero)
QUOR_DEFINE_CONVERSION(__float2uint_rd, unsigned int, float, Down)
QUOR_DEFINE_CONVERSION(__float2uint_ru, unsigned int, float, Up)
QUOR_DEFINE_CONVERSION(__float2ll_rn, long long, float, Nearest)
QUOR_DEFINE_CONVERSION(__float2ll_rz, long long, float, Zero)
QUOR_DEFINE_CONVERSION(__float2ull_rn, unsigned long long, float, Nearest)
QUOR_DEFINE_CONVERSION(__float2ull_rz, unsigned long long, float, Zero)
QUOR_DEFINE_CONVERSION(__double2int_rn, int, double, Nearest)
QUOR_DEFINE_CONVERSION(__double2int_rz, int, double, Zero)
QUOR_DEFINE_CONVERSION(__double2int_rd, int, double, Down)
QUOR_DEFINE_CONVERSION(__double2int_ru, int, double, Up)
QUOR_DEFINE_CONVERSION(__double2uint_rn, unsigned int, double, Nearest)
QUOR_DEFINE_CONVERSION(__double2uint_rz, unsigned int, double, Zero)
QUOR_DEFINE_CONVERSION(__double2uint_rd, unsigned int, double, Down)
QUOR_DEFINE_CONVERSION(__double2uint_ru, unsigned int, double, Up)
QUOR_DEFINE_CONVERSION(__double2ll_rn, long long, double, Nearest)
QUOR_DEFINE_CONVERSION(__double2ll_rz, long long, double, Zero)
#undef QUOR_DEFINE_CONVERSION

// Integer and double to float, rounded to nearest (the host's conversions,
// under the default rounding mode).
inline float __int2float_rn(int x) { return static_cast<float>(x); }
inline float __uint2float_rn(unsigned int x) { return static_cast<float>(x); }
inline float __ll2float_rn(long long x) { return static_cast<float>(x); }
inline float __ull2float_rn(unsigned long long x) { return static_cast<float>(x); }
inline float __double2float_rn(double x) { return static_cast<float>(x); }
inline double __int2double_rn(int x) { return static_cast<double>(x); }
inline double __uint2double_rn(unsigned int x) { return static_cast<double>(x); }

// --------------------------------------------------------------- min / max
// The overload set of CUDA's math functions: same-type pairs, and mixed
// signed/unsigned pairs computed in the unsigned type.
inline int min(int a, int b) { return a < b ? a : b; }
inline unsigned int min(unsigned int a, unsigned int b) { return a < b ? a : b; }
inline unsigned int min(int a, unsigned int b) { return min(static_cast<unsigned int>(a), b); }
inline unsigned int min(unsigned int a, int b) { return min(a, static_cast<unsigned int>(b)); }
inline long min(long a, long b) { return a < b ? a : b; }
inline unsigned long min(unsigned long a, unsigned long b) { return a < b ? a : b; }
inline unsigned long min(long a, unsigned long b) { return min(static_cast<unsigned long>(a), b); }
inline unsigned long min(unsigned long a, long b) { return min(a, static_cast<unsigned long>(b)); }
inline long long min(long long a, long long b) { return a < b ? a : b; }
inline unsigned long long min(unsigned long long a, unsigned long long b) { return a < b ? a : b; }
inline unsigned long long min(long long a, unsigned long long b) { return min(static_cast<unsigned long long>(a), b); }
inline unsigned long long min(unsigned long long a, long long b) { return min(a, static_cast<unsigned long long>(b)); }
inline float min(float a, float b) { return std::fmin(a, b); }
inline double min(double a, double b) { return std::fmin(a, b); }
inline double min(float a, double b) { return std::fmin(static_cast<double>(a), b); }
inline double min(double a, float b) { return std::fmin(a, static_cast<double>(b)); }

inline int max(int a, int b) { return a > b ? a : b; }
inline unsigned int max(unsigned int a, unsigned int b) { return a > b ? a : b; }
inline unsigned int max(int a, unsigned int b) { return max(static_cast<unsigned int>(a), b); }
inline unsigned int max(unsigned int a, int b) { return max(a, static_cast<unsigned int>(b)); }
inline long max(long a, long b) { return a > b ? a : b; }
inline unsigned long max(unsigned long a, unsigned long b) { return a > b ? a : b; }
inline unsigned long max(long a, unsigned long b) { return max(static_cast<unsigned long>(a), b); }
inline unsigned long max(unsigned long a, long b) { return max(a, static_cast<unsigned long>(b)); }
inline long long max(long long a, long long b) { return a > b ? a : b; }
inline unsigned long long max(unsigned long long a, unsigned long long b) { return a > b ? a : b; }
inline unsigned long long max(long long a, unsigned long long b) { return max(static_cast<unsigned long long>(a), b); }
inline unsigned long long max(unsigned long long a, long long b) { return max(a, static_cast<unsigned long long>(b)); }
inline float max(float a, float b) { return std::fmax(a, b); }
inline double max(double a, double b) { return std::fmax(a, b); }
inline double max(float a, double b) { return std::fmax(static_cast<double>(a), b); }
inline double max(double a, float b) { return std::fmax(a, static_cast<double>(b)); }

// ------------------------------------------------------------------ atomics
// Blocks run in parallel on several cores: atomics are real host atomics.
template <typename T>
T atomicAdd(T* address, T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        T old;
        __atomic_load(address, &old, __ATOMIC_RELAXED);
        T desired;
        do {
            desired = old + value;
        } while (!__atomic_compare_exchange(address, &old, &desired, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED));
        return old;
    } else {
        return __atomic_fetch_add(address, value, __ATOMIC_SEQ_CST);
    }
}
template <typename T>
T atomicSub(T* address, T value) { return __atomic_fetch_sub(address, value, __ATOMIC_SEQ_CST); }
template <typename T>
T atomicExch(T* address, T value) { return __atomic_exchange_n(address, value, __ATOMIC_SEQ_CST); }
template <typename T>
T atomicCAS(T* address, T compare, T value)
{
    __atomic_compare_exchange_n(address, &compare, value, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return compare;
}
template <typename T>
T atomicMin(T* address, T value)
{
    T old = __atomic_load_n(address, __ATOMIC_RELAXED);
    while (value < old && !__atomic_compare_exchange_n(address, &old, value, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) {
    }
    return old;
}
template <typename T>
T atomicMax(T* address, T value)
{
    T old = __atomic_load_n(address, __ATOMIC_RELAXED);
    while (value > old && !__atomic_compare_exchange_n(address, &old, value, true, __ATOMIC_SEQ_CST, __ATOMIC_RELAXED)) {
    }
    return old;
}
template <typename T>
T atomicAnd(T* address, T value) { return __atomic_fetch_and(address, value, __ATOMIC_SEQ_CST); }
template <typename T>
T atomicOr(T* address, T value) { return __atomic_fetch_or(address, value, __ATOMIC_SEQ_CST); }
template <typename T>
T atomicXor(T* address, T value) { return __atomic_fetch_xor(address, value, __ATOMIC_SEQ_CST); }
