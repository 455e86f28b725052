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

// Two half warps synchronise with their own masks (__syncwarp(0x0000FFFF),
// __syncwarp(0xFFFF0000)) a different number of times: the low half rotates
// its values by 3 lanes, the high half by 1: out[lane] = base + (lane - base
// + rounds) % 16 with base = lane & 16.
cudaError_t halfWarps(unsigned* out);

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

// Threads 0..words each write out[threadIdx.x]: one word past a buffer of
// `words` words (for the AddressSanitizer build's check).
cudaError_t overrun(unsigned* out, unsigned words);

// A kernel thread that recurses until its stack overflows.
cudaError_t stackOverflow(unsigned* out);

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

}  // namespace quor::gpu::test
