// Page-locked host memory of the substitute: ordinary host memory, tracked so
// that freeing an unknown pointer is reported as CUDA reports it.
//
// Like real pinned memory, each block is pages of its own, given back to the
// system when freed. Heap blocks would not be: once glibc has raised its mmap
// threshold, freed large blocks stay with the process, and a program that
// loads and frees image after image (folder mode) grows with every image.
// Under AddressSanitizer the blocks come from the heap, so that an overrun of
// a pinned buffer is caught.
#include <sys/mman.h>

#include <cstdlib>
#include <mutex>
#include <unordered_map>

#if defined(__SANITIZE_ADDRESS__)
#define QUOR_PINNED_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUOR_PINNED_FROM_HEAP 1
#endif
#endif

#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::reportError;

struct PinnedRegistry {
    std::mutex lock;
    std::unordered_map<void*, size_t> blocks;  // block -> bytes
};

PinnedRegistry& registry()
{
    static PinnedRegistry* instance = new PinnedRegistry;  // outlives every static destructor
    return *instance;
}

constexpr size_t kPinnedAlignment = 256;

void* allocateBlock(size_t size)
{
#ifdef QUOR_PINNED_FROM_HEAP
    void* block = nullptr;
    return posix_memalign(&block, kPinnedAlignment, size) == 0 ? block : nullptr;
#else
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;  // page-aligned, beyond kPinnedAlignment
#endif
}

void releaseBlock(void* block, size_t size)
{
#ifdef QUOR_PINNED_FROM_HEAP
    static_cast<void>(size);
    std::free(block);
#else
    munmap(block, size);
#endif
}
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
    void* block = allocateBlock(size);
    if (block == nullptr) return reportError(cudaErrorMemoryAllocation);
    PinnedRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.blocks.emplace(block, size);
    *ptr = block;
    return cudaSuccess;
}

cudaError_t cudaMallocHost(void** ptr, size_t size) { return cudaHostAlloc(ptr, size, cudaHostAllocDefault); }

cudaError_t cudaFreeHost(void* ptr)
{
    if (ptr == nullptr) return cudaSuccess;
    PinnedRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    const auto block = r.blocks.find(ptr);
    if (block == r.blocks.end()) return reportError(cudaErrorInvalidValue);
    releaseBlock(block->first, block->second);
    r.blocks.erase(block);
    return cudaSuccess;
}
