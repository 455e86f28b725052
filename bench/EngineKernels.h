// Kernels of the engine benchmarks (EngineKernels.cu); pointers are device
// memory, launchers return cudaGetLastError() after the launch.
#pragma once

#include "gpuruntime/gpu_runtime.h"

namespace quor::gpu::bench {

// out (height x width words) = transpose of in (width x height words) through
// 64 x 64 shared tiles (tile[64][65]), one tile per block of 32 x 8 threads,
// one barrier between loading and storing the tile.
cudaError_t tileTranspose64(const unsigned* in, unsigned* out, unsigned width, unsigned height);

// The same copy without shared memory or barriers: out = in, one thread per word.
cudaError_t plainCopy(const unsigned* in, unsigned* out, unsigned width, unsigned height);

// `rounds` __syncthreads() per thread in `blocks` blocks of `threads` threads;
// out[block] = rounds.
cudaError_t barriers(unsigned* out, unsigned blocks, unsigned threads, unsigned rounds);

}  // namespace quor::gpu::bench
