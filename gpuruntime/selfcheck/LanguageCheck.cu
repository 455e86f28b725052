// The language check kernel (see LanguageCheck.h).
#include "gpuruntime/selfcheck/LanguageCheck.h"

#include "gpuruntime/kernel.h"

namespace quor::gpu::selfcheck {
namespace {

template <unsigned Threads, unsigned WordsPerBlock>
__global__ void __launch_bounds__(Threads) LanguageCheckKernel(unsigned* __restrict__ out)
{
    __shared__ unsigned partial[Threads];
    __shared__ unsigned lanes[32];
    const unsigned t = threadIdx.x;

    partial[t] = t;
    __syncthreads();
    for (unsigned stride = Threads / 2; stride > 0; stride /= 2) {
        if (t < stride) partial[t] += partial[t + stride];
        __syncthreads();
    }
    const unsigned sum = partial[0];

    unsigned value = 0;
    if (t < 32) {
        value = __byte_perm(sum, t, 0x4012);
    } else {
        const unsigned lane = t - 32;
        lanes[lane] = lane * 3;
        __syncwarp();
        const unsigned neighbour = lanes[(lane + 1) % 32];
        __syncwarp();
        const int rounded = __float2int_rn(__fmaf_rn(2.5f, 1.0f, static_cast<float>(blockIdx.x)));
        const int reciprocal = __float2int_rn(__frcp_rn(0.25f));
        value = neighbour + static_cast<unsigned>(rounded) + min(t, 40u) - max(t, 40u) +
                static_cast<unsigned>(reciprocal);
    }
    out[blockIdx.x * WordsPerBlock + t] = value;
}

}  // namespace

cudaError_t languageCheck(unsigned* out, unsigned blocks)
{
    launch(LanguageCheckKernel<64, kWordsPerBlock>, dim3(blocks), dim3(64), 0, out);
    return cudaGetLastError();
}

}  // namespace quor::gpu::selfcheck
