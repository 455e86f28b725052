// The host kernel engine's entry points, used by gpuruntime/kernel.h. Kernel
// sources do not include this file directly.
#pragma once

#include <cstdint>

#include "gpuruntime/host/runtime_api.h"

namespace quor::gpu::host::detail {

// Runs thread `closure` of every block: the thunk calls the kernel with its
// arguments for the current thread (threadIdx, blockIdx, ... already set).
using KernelThunk = void (*)(const void* closure);

// Validates grid, block and stream as cudaLaunchKernel does (a failure becomes
// the calling thread's last error and nothing runs), then runs the grid: blocks
// in parallel on all cores, the threads of each block as fibers on the core
// that runs the block. Returns when the grid has finished.
void launchGrid(dim3 grid, dim3 block, cudaStream_t stream, KernelThunk thunk, const void* closure);

// Validates grid, block and stream exactly as launchGrid does (a failure
// becomes the calling thread's last error) without running anything: the
// native executor asks it before doing a launch's work itself, so that both
// executors refuse the same launches with the same error.
bool acceptLaunch(dim3 grid, dim3 block, cudaStream_t stream);

// Block and warp barriers (__syncthreads, __syncwarp).
void syncThreads();
void syncWarp(unsigned int mask);

// __syncthreads_count: the barrier, returning how many live threads of the
// block passed a non-zero predicate.
int syncThreadsCount(int predicate);

// Warp exchange behind the shuffle and vote functions: every thread named in
// mask publishes a value; after the warp barrier each reads the value of any
// lane of its warp; a second barrier ends the exchange.
void warpPublish(unsigned int mask, std::uint64_t value);
std::uint64_t warpValue(unsigned int lane);
void warpExchangeEnd(unsigned int mask);
unsigned int currentLane();

}  // namespace quor::gpu::host::detail
