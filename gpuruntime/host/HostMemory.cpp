// Page-locked host memory of the substitute: ordinary host memory, tracked so
// that freeing an unknown pointer is reported as CUDA reports it.
#include <cstdlib>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "gpuruntime/HostMachine.h"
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
    size_t spareBytes = 0;
};

PinnedRegistry& registry()
{
    static PinnedRegistry* instance = new PinnedRegistry;  // outlives every static destructor
    return *instance;
}

constexpr size_t kPinnedAlignment = 256;
// Enough for a streamed batch's images in flight (those queued, the one
// being loaded, the one being imported), within a bound on memory the
// process holds for reuse.
constexpr size_t kSpareBlocks = 6;
constexpr size_t kSpareBytes = size_t{256} << 20;

// A spare block of at least size bytes that wastes at most a quarter of
// itself; its address is null when none fits.
Block takeSpare(PinnedRegistry& r, size_t size)
{
    for (auto it = r.spare.begin(); it != r.spare.end(); ++it) {
        if (it->size >= size && it->size - size <= it->size / 4) {
            const Block block = *it;
            r.spare.erase(it);
            r.spareBytes -= block.size;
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
    if (size > quor::gpu::hostPhysicalMemory()) return reportError(cudaErrorMemoryAllocation);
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
    std::vector<void*> released;
    {
        std::lock_guard<std::mutex> guard(r.lock);
        const auto found = r.blocks.find(ptr);
        if (found == r.blocks.end()) return reportError(cudaErrorInvalidValue);
        const Block block{found->first, found->second};
        r.blocks.erase(found);
        if (block.size < kImageSizedBlock || block.size > kSpareBytes) {
            released.push_back(block.address);
        } else {
            r.spare.push_back(block);
            r.spareBytes += block.size;
            while (r.spare.size() > kSpareBlocks || r.spareBytes > kSpareBytes) {
                released.push_back(r.spare.front().address);
                r.spareBytes -= r.spare.front().size;
                r.spare.pop_front();
            }
        }
    }
    for (void* address : released) std::free(address);
    return cudaSuccess;
}
