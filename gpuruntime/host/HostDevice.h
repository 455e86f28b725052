// Controls of the host build's device that tests use; they do not exist in
// the CUDA build. The device memory size makes exhaustion of "device memory"
// real: cudaMalloc fails with cudaErrorMemoryAllocation once the blocks in use
// plus the request would exceed it.
#pragma once

#include <cstddef>

namespace quor::gpu::host {

// The default device memory size: the host's available memory when the
// runtime first needed it.
size_t defaultDeviceMemorySize();

// Sets the device memory size in bytes (blocks already allocated stay valid
// even when they now exceed it; new allocations see the new size).
void setDeviceMemorySize(size_t bytes);

// Restores the default size.
void resetDeviceMemorySize();

// The device memory size in bytes.
size_t deviceMemorySize();

// Bytes of device memory in use (sum of the sizes of live cudaMalloc blocks).
size_t deviceMemoryInUse();

// Number of live cudaMalloc blocks.
size_t deviceAllocationCount();

// True when [pointer, pointer + bytes) lies inside one live device block.
bool isDeviceRange(const void* pointer, size_t bytes);

// Kernel engine statistics since the start of the process: fibers started
// (one per block for a kernel whose threads never wait at a barrier; up to
// one per thread when they do) and blocks run.
struct EngineStatistics {
    unsigned long long fibersStarted = 0;
    unsigned long long blocksRun = 0;
};
EngineStatistics engineStatistics();

}  // namespace quor::gpu::host
