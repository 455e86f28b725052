// The rounding of the box reduction that runs ahead of the Lanczos pass for
// shrink ratios above kMaxLanczosFactor, written once for both executors:
// the CUDA kernel (resizer/BoxReduce.cu) and the native executor
// (native/BoxReduce.cpp).
#pragma once

#include <cstdint>

#if defined(__CUDACC__)
#define QUOR_BOX_FN __host__ __device__ inline
#else
#define QUOR_BOX_FN inline
#endif

namespace quor::lanczos {

// A box sample: the mean of `count` source samples (their integer `sum`),
// rounded half up, that is (sum + count / 2) / count in integers. Done in
// double precision it is exact and vectorises: sum + count / 2 is below 2^53,
// and a quotient below 2^16 that is not whole lies at least 1 / count (count
// below 2^32) from the next whole number, far more than the division's
// rounding error, so the truncation lands where the integer division does.
QUOR_BOX_FN uint32_t boxMean(uint64_t sum, uint32_t count)
{
    return static_cast<uint32_t>(static_cast<double>(sum + count / 2) / static_cast<double>(count));
}

// boxMean for many sums of one count, without a division each: the count's
// reciprocal is taken once. The estimate x / count (x = sum + count / 2)
// from it is within 2^-35 of the exact quotient, which is whole or at least
// 1 / count (above 2^-32) below the next whole number: truncated, the
// estimate is the integer quotient or one less, and one comparison settles it.
struct BoxDivisor {
    uint32_t count;
    double reciprocal;

    QUOR_BOX_FN explicit BoxDivisor(uint32_t n) : count(n), reciprocal(1.0 / static_cast<double>(n)) {}

    QUOR_BOX_FN uint32_t mean(uint64_t sum) const
    {
        const uint64_t x = sum + count / 2;
        const auto estimate = static_cast<uint64_t>(static_cast<double>(x) * reciprocal);
        return static_cast<uint32_t>(estimate + ((estimate + 1) * count <= x ? 1 : 0));
    }
};

}  // namespace quor::lanczos

#undef QUOR_BOX_FN
