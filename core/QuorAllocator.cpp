#include "core/QuorAllocator.h"

#include <new>

#include "gpuruntime/gpu_runtime.h"

namespace quor {

quorStatus_t hostAlloc(void** pointer, uint64_t byteCount)
{
    return cudaMallocHost(pointer, byteCount) == cudaSuccess ? QUOR_OK : QUOR_INSUFFICIENT_HOST_MEMORY;
}

quorStatus_t hostFree(void* pointer)
{
    return cudaFreeHost(pointer) == cudaSuccess ? QUOR_OK : QUOR_INTERNAL_ERROR;
}

void* QuorAllocator::allocate(uint64_t byteCount)
{
    void* pointer = nullptr;
    if (hostAlloc(&pointer, byteCount) != QUOR_OK) throw std::bad_alloc();
    return pointer;
}

void QuorAllocator::deallocate(void* pointer)
{
    if (hostFree(pointer) != QUOR_OK) throw std::bad_alloc();
}

}  // namespace quor
