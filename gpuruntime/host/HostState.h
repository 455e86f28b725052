// Internal state shared by the parts of the host runtime substitute.
#pragma once

#include "gpuruntime/host/runtime_api.h"

namespace quor::gpu::host {

// Records a failure as the calling thread's last error (as every runtime call
// does) and returns it; cudaSuccess passes through unchanged.
cudaError_t reportError(cudaError_t error);

// A device fault (a failed kernel) is sticky, as on CUDA: every later call
// that touches the device returns it until cudaDeviceReset.
cudaError_t stickyError();
void setStickyError(cudaError_t error);
void clearStickyError();

// Clears the calling thread's last error (cudaDeviceReset).
void clearLastError();

// Stream handles the substitute knows: 0, cudaStreamLegacy,
// cudaStreamPerThread and streams from cudaStreamCreate.
bool isValidStream(cudaStream_t stream);

// Releases every device block, stream and event (cudaDeviceReset).
void releaseDeviceMemory();
void releaseStreamsAndEvents();

// Blocks of at least this size count as image-sized: they get large pages
// (allocateBlock) and no fresh-memory pattern (cudaMalloc).
constexpr size_t kImageSizedBlock = size_t{2} << 20;

// A host block of `bytes` aligned to at least `alignment` (a power of two),
// freed with std::free; null when the host has no memory for it.
void* allocateBlock(size_t bytes, size_t alignment);

}  // namespace quor::gpu::host
