#include "core/MemSpace.h"

#include "core/ExecutorRuntime.h"
#include "core/TraceLog.h"
#include "core/quorException.h"

namespace quor {
namespace {

// A failed runtime call also stays the runtime's last error. The failure is
// reported where it happens, so it is cleared: the launch check after the
// next kernel must not find it and blame that kernel.
cudaError_t reported(cudaError_t result)
{
    if (result != cudaSuccess) cudaGetLastError();
    return result;
}

}  // namespace

MemSpace::~MemSpace()
{
    if (base_ != nullptr) deviceFree(executor_, base_);
}

uint64_t MemSpace::append(uint64_t bytes)
{
    const uint64_t offset = size_;
    size_ += bytes + (kSliceAlignment - bytes % kSliceAlignment) % kSliceAlignment;
    return offset;
}

void MemSpace::allocate()
{
    if (base_ != nullptr) QUOR_THROW(QUOR_INTERNAL_ERROR);
    if (size_ == 0) return;
    void* base = nullptr;
    if (reported(deviceAllocate(executor_, &base, size_)) != cudaSuccess)
        QUOR_THROW_REASON(QUOR_INSUFFICIENT_DEVICE_MEMORY, "%llu bytes of device memory cannot be allocated",
                          static_cast<unsigned long long>(size_));
    base_ = base;
    allocatedSize_ = size_;
}

void MemSpace::allocateTraced(TraceLog& trace)
{
    // Written as a 32-bit float, as the component reports its request.
    trace.realParameter("cudaMalloc. Requested size, KB", static_cast<float>(size_) / 1024.0f);
    trace.flush();
    allocate();
    trace.message("\tcudaMalloc: SUCCESS");
    trace.flush();
}

void MemSpace::release()
{
    if (base_ == nullptr) return;
    const cudaError_t result = reported(deviceFree(executor_, base_));
    base_ = nullptr;
    if (result != cudaSuccess) QUOR_THROW(QUOR_INTERNAL_ERROR);
}

void DeviceSlice::assign(MemSpace& block, uint64_t bytes)
{
    holder = &block;
    offset = block.append(bytes);
    size = bytes;
}

void* DeviceSlice::address() const { return sliceAddress(holder, offset); }

void* sliceAddress(const MemSpace* holder, uint64_t offset)
{
    if (holder == nullptr) QUOR_THROW(QUOR_INTERNAL_ERROR);
    return static_cast<unsigned char*>(holder->base()) + offset;
}

void copy2DAsync(Executor executor, void* destination, size_t destinationPitch, const void* source,
                 size_t sourcePitch, size_t rowBytes, size_t rowCount, cudaMemcpyKind direction)
{
    const cudaError_t result =
        copy2DOnStream(executor, destination, destinationPitch, source, sourcePitch, rowBytes, rowCount, direction);
    if (reported(result) != cudaSuccess) QUOR_THROW_CUDA(QUOR_EXECUTION_FAILURE, result, "cudaMemcpy2DAsync");
}

}  // namespace quor
