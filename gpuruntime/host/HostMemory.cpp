// Page-locked host memory of the substitute: ordinary host memory, tracked so
// that freeing an unknown pointer is reported as CUDA reports it.
#include <cstdlib>
#include <mutex>
#include <unordered_set>

#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::reportError;

struct PinnedRegistry {
    std::mutex lock;
    std::unordered_set<void*> blocks;
};

PinnedRegistry& registry()
{
    static PinnedRegistry* instance = new PinnedRegistry;  // outlives every static destructor
    return *instance;
}

constexpr size_t kPinnedAlignment = 256;
}  // namespace

cudaError_t cudaHostAlloc(void** ptr, size_t size, unsigned int flags)
{
    if (ptr == nullptr) return reportError(cudaErrorInvalidValue);
    *ptr = nullptr;
    if (flags > 0x0F) return reportError(cudaErrorInvalidValue);
    if (size == 0) return cudaSuccess;
    // Pinned memory cannot exceed the machine's physical memory; refusing larger
    // requests up front keeps them away from the heap (and from sanitizers).
    if (size > quor::gpu::host::hostPhysicalMemory()) return reportError(cudaErrorMemoryAllocation);
    void* block = quor::gpu::host::allocateBlock(size, kPinnedAlignment);
    if (block == nullptr) {
        return reportError(cudaErrorMemoryAllocation);
    }
    PinnedRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.blocks.insert(block);
    *ptr = block;
    return cudaSuccess;
}

cudaError_t cudaMallocHost(void** ptr, size_t size) { return cudaHostAlloc(ptr, size, cudaHostAllocDefault); }

cudaError_t cudaFreeHost(void* ptr)
{
    if (ptr == nullptr) return cudaSuccess;
    PinnedRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    if (r.blocks.erase(ptr) == 0) return reportError(cudaErrorInvalidValue);
    std::free(ptr);
    return cudaSuccess;
}
