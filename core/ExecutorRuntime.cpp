/*
 * Implements the runtime calls for each executor by one test, bypassesRuntime. When it holds,
 * device and page-locked memory come from two registers of 256-byte-aligned host blocks, copies
 * are memcpy on the calling thread, waits return at once and events are steady-clock stamps.
 * Otherwise each call forwards to the matching CUDA runtime call, on the calling thread's stream
 * where one is used. In the CUDA build, launch errors of the bypassing executor come from the
 * native launcher instead of the runtime.
 */
#include "core/ExecutorRuntime.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "core/StreamGlobal.h"
#include "gpuruntime/HostMachine.h"
#if defined(QUOR_CUDA)
#include "native/Launch.h"
#endif

namespace quor {

namespace {

constexpr size_t kBlockAlignment = 256;

// The live host blocks of one kind (device or page-locked memory), so that a
// pointer that is no block is refused instead of handed to free().
class HostBlocks {
public:
    cudaError_t allocate(void** pointer, size_t bytes)
    {
        if (pointer == nullptr) return cudaErrorInvalidValue;
        *pointer = nullptr;
        // A zero-byte request succeeds with a null pointer, which free() later accepts as a no-op.
        if (bytes == 0) return cudaSuccess;
        // No host can back more than its physical memory; a request beyond
        // it is refused before the rounding below could overflow.
        if (bytes > gpu::hostPhysicalMemory()) return cudaErrorMemoryAllocation;
        // std::aligned_alloc expects a size that is a multiple of the alignment, so the request is
        // rounded up: 1000 bytes become 1024, 256 stays 256.
        const size_t rounded = (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
        void* block = std::aligned_alloc(kBlockAlignment, rounded);
        if (block == nullptr) return cudaErrorMemoryAllocation;
        // Only the set is locked; the allocation itself runs outside the lock.
        const std::lock_guard<std::mutex> guard(lock_);
        live_.insert(block);
        *pointer = block;
        return cudaSuccess;
    }

    cudaError_t free(void* pointer)
    {
        if (pointer == nullptr) return cudaSuccess;
        {
            const std::lock_guard<std::mutex> guard(lock_);
            // Erasing under the lock before freeing means a second free of the same block, or a
            // pointer from the other register, finds nothing and is refused before std::free sees
            // it.
            if (live_.erase(pointer) == 0) return cudaErrorInvalidValue;
        }
        std::free(pointer);
        return cudaSuccess;
    }

private:
    std::mutex lock_;
    std::unordered_set<void*> live_;
};

HostBlocks& deviceBlocks()
{
    static HostBlocks* blocks = new HostBlocks;  // outlives every static destructor
    return *blocks;
}

// Kept apart from deviceBlocks, so deviceFree refuses a page-locked block and pinnedFree refuses a
// device block.
HostBlocks& pinnedBlocks()
{
    static HostBlocks* blocks = new HostBlocks;
    return *blocks;
}

}  // namespace

cudaError_t deviceAllocate(Executor executor, void** pointer, size_t bytes)
{
    if (bypassesRuntime(executor)) return deviceBlocks().allocate(pointer, bytes);
    return cudaMalloc(pointer, bytes);
}

cudaError_t deviceFree(Executor executor, void* pointer)
{
    if (bypassesRuntime(executor)) return deviceBlocks().free(pointer);
    return cudaFree(pointer);
}

cudaError_t pinnedAllocate(Executor executor, void** pointer, size_t bytes)
{
    if (bypassesRuntime(executor)) return pinnedBlocks().allocate(pointer, bytes);
    return cudaMallocHost(pointer, bytes);
}

cudaError_t pinnedFree(Executor executor, void* pointer)
{
    if (bypassesRuntime(executor)) return pinnedBlocks().free(pointer);
    return cudaFreeHost(pointer);
}

cudaError_t copy2DOnStream(Executor executor, void* destination, size_t destinationPitch, const void* source,
                           size_t sourcePitch, size_t rowBytes, size_t rowCount, cudaMemcpyKind direction)
{
    if (!bypassesRuntime(executor))
        return cudaMemcpy2DAsync(destination, destinationPitch, source, sourcePitch, rowBytes, rowCount, direction,
                                 currentStream());
    // The pitch check comes before the zero-size shortcut, so a bad pitch is refused even when
    // nothing would be copied, while null pointers are refused only when there is something to
    // copy.
    if (rowBytes > destinationPitch || rowBytes > sourcePitch) return cudaErrorInvalidPitchValue;
    if (rowBytes == 0 || rowCount == 0) return cudaSuccess;
    if (destination == nullptr || source == nullptr) return cudaErrorInvalidValue;
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    // Row r starts r pitches into each buffer; destination bytes past rowBytes in each row are
    // left as they were.
    for (size_t row = 0; row < rowCount; ++row)
        std::memcpy(to + row * destinationPitch, from + row * sourcePitch, rowBytes);
    return cudaSuccess;
}

cudaError_t copyNow(Executor executor, void* destination, const void* source, size_t bytes, cudaMemcpyKind direction)
{
    if (!bypassesRuntime(executor)) return cudaMemcpy(destination, source, bytes, direction);
    if (bytes == 0) return cudaSuccess;
    if (destination == nullptr || source == nullptr) return cudaErrorInvalidValue;
    std::memcpy(destination, source, bytes);
    return cudaSuccess;
}

cudaError_t waitForStream(Executor executor)
{
    // Bypassed work is finished when it is issued, so there is nothing to wait for.
    return bypassesRuntime(executor) ? cudaSuccess : cudaStreamSynchronize(currentStream());
}

cudaError_t waitForDevice(Executor executor)
{
    return bypassesRuntime(executor) ? cudaSuccess : cudaDeviceSynchronize();
}

cudaError_t launchError([[maybe_unused]] Executor executor)
{
#if defined(QUOR_CUDA)
    // The native launcher keeps its own launch error, which cudaGetLastError would not see.
    if (bypassesRuntime(executor)) return native::takeLaunchError();
#endif
    return cudaGetLastError();
}

StreamEvent::~StreamEvent()
{
    if (created_ && !bypasses()) cudaEventDestroy(event_);
}

cudaError_t StreamEvent::create(Executor executor)
{
    executor_ = executor;
    // A bypassed event needs no runtime object; created_ alone marks it usable.
    if (!bypasses()) {
        if (const cudaError_t result = cudaEventCreate(&event_); result != cudaSuccess) return result;
    }
    created_ = true;
    return cudaSuccess;
}

cudaError_t StreamEvent::record()
{
    if (!bypasses()) return cudaEventRecord(event_, currentStream());
    // The stamp and recorded_ set here are what elapsedMilliseconds reads for bypassed events.
    if (!created_) return cudaErrorInvalidResourceHandle;
    stamp_ = std::chrono::steady_clock::now();
    recorded_ = true;
    return cudaSuccess;
}

cudaError_t StreamEvent::synchronize()
{
    if (!bypasses()) return cudaEventSynchronize(event_);
    return created_ ? cudaSuccess : cudaErrorInvalidResourceHandle;
}

cudaError_t StreamEvent::destroy()
{
    if (!bypasses()) {
        if (const cudaError_t result = cudaEventDestroy(event_); result != cudaSuccess) return result;
    } else if (!created_) {
        return cudaErrorInvalidResourceHandle;
    }
    created_ = false;
    return cudaSuccess;
}

cudaError_t StreamEvent::elapsedMilliseconds(float* milliseconds, const StreamEvent& start, const StreamEvent& stop)
{
    // The start event's executor alone picks the path for both events.
    if (!start.bypasses()) return cudaEventElapsedTime(milliseconds, start.event_, stop.event_);
    if (milliseconds == nullptr) return cudaErrorInvalidValue;
    if (!start.recorded_ || !stop.recorded_) return cudaErrorInvalidResourceHandle;
    *milliseconds = std::chrono::duration<float, std::milli>(stop.stamp_ - start.stamp_).count();
    return cudaSuccess;
}

}  // namespace quor
