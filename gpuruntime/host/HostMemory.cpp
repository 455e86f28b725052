// Page-locked host memory of the substitute: ordinary host memory, tracked so
// that freeing an unknown pointer is reported as CUDA reports it.
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::kImageSizedBlock;
using quor::gpu::host::reportError;

struct Block {
    void* address;
    size_t size;
};

struct PinnedRegistry {
    std::mutex lock;
    std::unordered_map<void*, size_t> blocks;  // live blocks and their sizes
    // Image-sized blocks freed last, kept for the next request they fit: a
    // batch that loads image after image then reuses pages that are already
    // mapped, where fresh ones would cost the system a clearing pass each time.
    std::deque<Block> spare;
};

PinnedRegistry& registry()
{
    static PinnedRegistry* instance = new PinnedRegistry;  // outlives every static destructor
    return *instance;
}

constexpr size_t kPinnedAlignment = 256;
constexpr size_t kSpareBlocks = 1;

// A spare block of at least size bytes that wastes at most a quarter of
// itself; its address is null when none fits.
Block takeSpare(PinnedRegistry& r, size_t size)
{
    for (auto it = r.spare.begin(); it != r.spare.end(); ++it) {
        if (it->size >= size && it->size - size <= it->size / 4) {
            const Block block = *it;
            r.spare.erase(it);
            return block;
        }
    }
    return {nullptr, 0};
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
    PinnedRegistry& r = registry();
    std::unique_lock<std::mutex> guard(r.lock);
    Block block = size >= kImageSizedBlock ? takeSpare(r, size) : Block{nullptr, 0};
    if (block.address == nullptr) {
        guard.unlock();
        block = {quor::gpu::host::allocateBlock(size, kPinnedAlignment), size};
        if (block.address == nullptr) return reportError(cudaErrorMemoryAllocation);
        guard.lock();
    }
    r.blocks.emplace(block.address, block.size);
    *ptr = block.address;
    return cudaSuccess;
}

cudaError_t cudaMallocHost(void** ptr, size_t size) { return cudaHostAlloc(ptr, size, cudaHostAllocDefault); }

cudaError_t cudaFreeHost(void* ptr)
{
    if (ptr == nullptr) return cudaSuccess;
    PinnedRegistry& r = registry();
    void* released = nullptr;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        const auto found = r.blocks.find(ptr);
        if (found == r.blocks.end()) return reportError(cudaErrorInvalidValue);
        const Block block{found->first, found->second};
        r.blocks.erase(found);
        if (block.size < kImageSizedBlock) {
            released = block.address;
        } else {
            r.spare.push_back(block);
            if (r.spare.size() > kSpareBlocks) {
                released = r.spare.front().address;
                r.spare.pop_front();
            }
        }
    }
    std::free(released);
    return cudaSuccess;
}
