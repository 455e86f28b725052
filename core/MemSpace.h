// A component's device memory block: laid out slice by slice, then allocated
// with one device allocation. Slices refer to the block by offset, so their
// addresses exist only once the block is allocated.
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

class TraceLog;

class MemSpace {
public:
    // Slices start on this boundary relative to the block base.
    static constexpr uint64_t kSliceAlignment = 128;

    // A block of the memory `executor` works on.
    explicit MemSpace(Executor executor) : executor_(executor) {}
    MemSpace(const MemSpace&) = delete;
    MemSpace& operator=(const MemSpace&) = delete;
    // Releases the block; a failed device free abandons the memory silently
    // (the owner's destroy reports it by calling release() first).
    ~MemSpace();

    // Lays out a slice of `bytes` and returns its offset. Only before allocation.
    uint64_t append(uint64_t bytes);
    // One device allocation of the laid-out size (nothing when it is 0).
    void allocate();
    // allocate() between the "cudaMalloc. Requested size, KB" line and the success line, each flushed.
    void allocateTraced(TraceLog& trace);
    void release();

    void* base() const { return base_; }
    uint64_t size() const { return size_; }
    uint64_t allocatedSize() const { return allocatedSize_; }

private:
    Executor executor_;
    void* base_ = nullptr;
    uint64_t size_ = 0;
    uint64_t allocatedSize_ = 0;
};

// A reference into a block.
struct DeviceSlice {
    MemSpace* holder = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;

    // Lays the slice out in the block.
    void assign(MemSpace& block, uint64_t bytes);
    // holder's base + offset; raises QUOR_INTERNAL_ERROR for an unassigned slice.
    void* address() const;
};

// Address `offset` bytes into a block; QUOR_INTERNAL_ERROR when holder is null.
void* sliceAddress(const MemSpace* holder, uint64_t offset);

// Queues a 2-D copy of `executor`'s work on the calling thread's stream;
// QUOR_EXECUTION_FAILURE with the runtime's code when the runtime refuses it.
void copy2DAsync(Executor executor, void* destination, size_t destinationPitch, const void* source,
                 size_t sourcePitch, size_t rowBytes, size_t rowCount, cudaMemcpyKind direction);

}  // namespace quor
