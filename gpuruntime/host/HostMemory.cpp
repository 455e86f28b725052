// Page-locked host memory of the substitute: ordinary host memory, tracked so
// that freeing an unknown pointer is reported as CUDA reports it.
#include "gpuruntime/host/runtime_api.h"

#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <new>
#include <unordered_set>

namespace {
std::mutex registryLock;
std::unordered_set<void*>& pinnedBlocks()
{
    static std::unordered_set<void*> blocks;
    return blocks;
}
constexpr size_t kPinnedAlignment = 256;

// Pinned memory cannot exceed the machine's physical memory; refusing larger
// requests up front keeps them away from the heap (and from sanitizers).
size_t physicalMemory()
{
    return static_cast<size_t>(sysconf(_SC_PHYS_PAGES)) * static_cast<size_t>(sysconf(_SC_PAGE_SIZE));
}
}  // namespace

cudaError_t cudaMallocHost(void** ptr, size_t size)
{
    if (ptr == nullptr) return cudaErrorInvalidValue;
    *ptr = nullptr;
    if (size > physicalMemory()) return cudaErrorMemoryAllocation;
    void* block = std::aligned_alloc(kPinnedAlignment, (size + kPinnedAlignment - 1) / kPinnedAlignment * kPinnedAlignment);
    if (block == nullptr) return cudaErrorMemoryAllocation;
    std::lock_guard<std::mutex> guard(registryLock);
    pinnedBlocks().insert(block);
    *ptr = block;
    return cudaSuccess;
}

cudaError_t cudaFreeHost(void* ptr)
{
    if (ptr == nullptr) return cudaSuccess;
    std::lock_guard<std::mutex> guard(registryLock);
    if (pinnedBlocks().erase(ptr) == 0) return cudaErrorInvalidValue;
    std::free(ptr);
    return cudaSuccess;
}

const char* cudaGetErrorString(cudaError_t error)
{
    switch (error) {
    case cudaSuccess: return "no error";
    case cudaErrorInvalidValue: return "invalid argument";
    case cudaErrorMemoryAllocation: return "out of memory";
    }
    return "unrecognized error code";
}
