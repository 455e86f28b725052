// Device memory of the host substitute: host memory blocks aligned as CUDA
// aligns them (256 bytes), under a device size so that exhaustion is real.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>

#include "gpuruntime/HostMachine.h"
#include "gpuruntime/host/HostDevice.h"
#include "gpuruntime/host/HostState.h"
#include "gpuruntime/host/runtime_api.h"

namespace {
using quor::gpu::host::reportError;

constexpr size_t kDeviceAlignment = 256;
// Fresh device memory is not cleared on CUDA; a fixed pattern instead of the
// zeros of fresh host pages keeps code from relying on cleared memory. Blocks
// of test size get it; image-sized blocks are left as the host maps them,
// since a pass over them costs a visible share of a run.
constexpr int kFreshMemoryPattern = 0xA5;

struct DeviceHeap {
    std::mutex lock;
    std::map<std::uintptr_t, size_t> blocks;  // address -> size
    size_t inUse = 0;
    size_t size = 0;
    bool sizeSet = false;
};

DeviceHeap& heap()
{
    static DeviceHeap* instance = new DeviceHeap;  // outlives every static destructor
    return *instance;
}

size_t defaultSize()
{
    static const size_t size = quor::gpu::hostAvailableMemory();
    return size;
}

size_t currentSize(DeviceHeap& h)
{
    if (!h.sizeSet) {
        h.size = defaultSize();
        h.sizeSet = true;
    }
    return h.size;
}

// The block holding [address, address + bytes), or end().
std::map<std::uintptr_t, size_t>::const_iterator findBlock(const DeviceHeap& h, std::uintptr_t address, size_t bytes)
{
    auto next = h.blocks.upper_bound(address);
    if (next == h.blocks.begin()) return h.blocks.end();
    auto block = std::prev(next);
    const std::uintptr_t end = block->first + block->second;
    if (address >= end || bytes > end - address) return h.blocks.end();
    return block;
}
}  // namespace

namespace quor::gpu::host {

size_t defaultDeviceMemorySize() { return defaultSize(); }

void setDeviceMemorySize(size_t bytes)
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    h.size = bytes;
    h.sizeSet = true;
}

void resetDeviceMemorySize() { setDeviceMemorySize(defaultSize()); }

size_t deviceMemorySize()
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return currentSize(h);
}

size_t deviceMemoryInUse()
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.inUse;
}

size_t deviceAllocationCount()
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return h.blocks.size();
}

bool isDeviceRange(const void* pointer, size_t bytes)
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    return findBlock(h, reinterpret_cast<std::uintptr_t>(pointer), bytes) != h.blocks.end();
}

void releaseDeviceMemory()
{
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    for (const auto& block : h.blocks) std::free(reinterpret_cast<void*>(block.first));
    h.blocks.clear();
    h.inUse = 0;
}

}  // namespace quor::gpu::host

cudaError_t cudaMalloc(void** devPtr, size_t size)
{
    if (devPtr == nullptr) return reportError(cudaErrorInvalidValue);
    *devPtr = nullptr;
    if (const cudaError_t sticky = quor::gpu::host::stickyError(); sticky != cudaSuccess) return reportError(sticky);
    if (size == 0) return cudaSuccess;
    DeviceHeap& h = heap();
    {
        // Requests beyond the device are refused before the host heap sees them.
        std::lock_guard<std::mutex> guard(h.lock);
        const size_t deviceSize = currentSize(h);
        if (h.inUse > deviceSize || size > deviceSize - h.inUse) return reportError(cudaErrorMemoryAllocation);
        h.inUse += size;  // reserved while the host block is allocated
    }
    void* block = quor::gpu::host::allocateBlock(size, kDeviceAlignment);
    if (block == nullptr) {
        std::lock_guard<std::mutex> guard(h.lock);
        h.inUse -= size;
        return reportError(cudaErrorMemoryAllocation);
    }
    if (size < quor::gpu::host::kImageSizedBlock) std::memset(block, kFreshMemoryPattern, size);
    std::lock_guard<std::mutex> guard(h.lock);
    h.blocks.emplace(reinterpret_cast<std::uintptr_t>(block), size);
    *devPtr = block;
    return cudaSuccess;
}

// Freeing null does nothing; a pointer that is not the start of a live block
// is an invalid argument, as on CUDA.
cudaError_t cudaFree(void* devPtr)
{
    if (devPtr == nullptr) return cudaSuccess;
    DeviceHeap& h = heap();
    std::lock_guard<std::mutex> guard(h.lock);
    auto block = h.blocks.find(reinterpret_cast<std::uintptr_t>(devPtr));
    if (block == h.blocks.end()) return reportError(cudaErrorInvalidValue);
    h.inUse -= block->second;
    h.blocks.erase(block);
    std::free(devPtr);
    return cudaSuccess;
}

cudaError_t cudaMemsetAsync(void* devPtr, int value, size_t count, cudaStream_t stream)
{
    if (!quor::gpu::host::isValidStream(stream)) return reportError(cudaErrorInvalidResourceHandle);
    if (const cudaError_t sticky = quor::gpu::host::stickyError(); sticky != cudaSuccess) return reportError(sticky);
    if (count == 0) return cudaSuccess;
    if (devPtr == nullptr || !quor::gpu::host::isDeviceRange(devPtr, count)) return reportError(cudaErrorInvalidValue);
    std::memset(devPtr, value, count);
    return cudaSuccess;
}

cudaError_t cudaMemset(void* devPtr, int value, size_t count) { return cudaMemsetAsync(devPtr, value, count, 0); }
