// Launchers of the engine's test kernels (TestKernels.cu). Pointers are device
// memory; every launcher returns cudaGetLastError() after its launch.
#pragma once

#include "gpuruntime/gpu_runtime.h"

namespace quor::gpu::test {

// Sum of each block's 256 values (blocks of 256 threads, a shared-memory tree
// reduction); withBarriers = false leaves out the __syncthreads() calls.
cudaError_t blockSums(const float* values, float* sums, unsigned blocks, bool withBarriers);

// out (height x width) = transpose of in (width x height), through 32 x 32
// shared tiles with blocks of 32 x 8 threads.
cudaError_t transpose(const float* in, float* out, unsigned width, unsigned height, bool withBarriers);

// Blocks of `threads` threads; only warp 0 stays, the others return at once.
// Warp 0 exchanges values through shared memory with __syncwarp():
// out[32 * block + lane] = ((lane + 1) % 32) squared where that lane exists
// (0xFFFFFFFF otherwise), for the lanes that exist; three blocks.
cudaError_t warpRotate(unsigned* out, unsigned threads);

// Odd threads return before the barrier; even thread t reads what even thread
// (t + 2) % threads wrote: out[t] = ((t + 2) % threads) * 10 for even t.
cudaError_t evenExchange(unsigned* out, unsigned threads);

// Every thread of a 3-D grid of 3-D blocks writes its global linear id to
// out[id]; the launch uses a template kernel.
cudaError_t writeIds(unsigned* out, dim3 grid, dim3 block);

// Each block keeps its own index in shared memory across barriers and spins;
// out[block] = 1 when the block's shared value stayed its own,
// threadOf[block] = an id of the OS thread that ran it.
cudaError_t sharedPerBlock(unsigned* out, unsigned long long* threadOf, unsigned blocks, unsigned spin);

// Launches a kernel with the given configuration (it writes 1 to *ran).
cudaError_t launchConfig(unsigned* ran, dim3 grid, dim3 block, cudaStream_t stream);

// Thread 0 waits at __syncthreads() while thread 1 waits at __syncwarp():
// no barrier can complete.
cudaError_t deadlock(unsigned* out);

// out[0] = __syncthreads_count(threadIdx.x % 3 == 0), out[1] = and, out[2] = or
// over blocks of `threads` threads.
cudaError_t barrierVotes(int* out, unsigned threads);

// Warp functions on one block of 64 threads: out[4 * t + k] for
// k = 0 shfl(lane 5), 1 shfl_down(1), 2 shfl_xor(16), 3 ballot(lane odd).
cudaError_t warpFunctions(unsigned* out);

// A kernel that throws a host exception (only possible in the host build).
cudaError_t throwing(unsigned* out);

// 64 x 64 shared-tile kernel used by the benchmark: each block of 32 x 8
// threads copies a 64 x 64 tile of 32-bit words through shared memory, then
// writes it back transposed.
cudaError_t tileTranspose64(const unsigned* in, unsigned* out, unsigned width, unsigned height);

// Barrier benchmark: `rounds` __syncthreads() per thread in `blocks` blocks of
// `threads` threads.
cudaError_t barriers(unsigned* out, unsigned blocks, unsigned threads, unsigned rounds);

}  // namespace quor::gpu::test
