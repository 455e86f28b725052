// A portable kernel that exercises the device-side language of kernel.h
// (template geometry, __shared__, both barriers, __byte_perm, __fmaf_rn,
// __frcp_rn, rounding conversions, min, max) through the launch helper. The
// same source builds with nvcc in the CUDA build and with g++ in the host
// build: CI compiles it both ways, and the host tests check its results.
#pragma once

#include "gpuruntime/gpu_runtime.h"

namespace quor::gpu::selfcheck {

// Words written per block by languageCheck.
constexpr unsigned kWordsPerBlock = 64;

// Launches the check kernel with `blocks` blocks of 64 threads on the
// per-thread default stream; out holds blocks * kWordsPerBlock device words.
// Returns cudaGetLastError() after the launch.
//
// Thread t of block b writes out[b * 64 + t] =
//   t <  32: __byte_perm(sum of the block's thread ids 0..63, t, 0x0123)
//            (the sum comes from a shared-memory reduction with barriers)
//   t >= 32: the lane exchange through __syncwarp: ((t - 32 + 1) % 32) * 3
//            + __float2int_rn(__fmaf_rn(2.5f, 1.0f, b)) + min(t, 40u)
//            - max(t, 40u) + __float2int_rn(__frcp_rn(0.25f))
cudaError_t languageCheck(unsigned* out, unsigned blocks);

}  // namespace quor::gpu::selfcheck
