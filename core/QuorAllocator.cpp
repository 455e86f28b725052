#include "core/QuorAllocator.h"

#include <new>

#include "core/ApiFrame.h"
#include "core/ExecutorRuntime.h"
#include "core/cuda_functions.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

namespace {

// A failed call also stays the runtime's last error; it is reported here, so
// it is cleared before the launch check of a later kernel finds it.
cudaError_t reported(cudaError_t result)
{
    if (result != cudaSuccess) cudaGetLastError();
    return result;
}

}  // namespace

// Page-locked memory belongs to the device of the chosen executor.
quorStatus_t hostAlloc(void** pointer, uint64_t byteCount)
{
    return reported(pinnedAllocate(chosenExecutor(), pointer, byteCount)) == cudaSuccess
               ? QUOR_OK
               : QUOR_INSUFFICIENT_HOST_MEMORY;
}

quorStatus_t hostFree(void* pointer)
{
    return reported(pinnedFree(chosenExecutor(), pointer)) == cudaSuccess ? QUOR_OK : QUOR_INTERNAL_ERROR;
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

extern "C" quorStatus_t quorHostAlloc(size_t bytes, void** pointer)
{
    return quor::untracedCall([&] {
        QUOR_REQUIRE_REASON(pointer != nullptr, QUOR_INVALID_VALUE, "pointer is null");
        // The memory belongs to the selected device's context, whichever thread asks.
        quor::useSelectedDevice();
        void* block = nullptr;
        QUOR_REQUIRE_REASON(quor::hostAlloc(&block, bytes) == QUOR_OK, QUOR_INSUFFICIENT_HOST_MEMORY,
                            "%zu bytes of page-locked host memory cannot be allocated", bytes);
        *pointer = block;
    });
}

extern "C" quorStatus_t quorHostFree(void* pointer)
{
    return quor::untracedCall([&] {
        if (pointer == nullptr) return;  // nothing to free
        quor::useSelectedDevice();
        QUOR_REQUIRE_REASON(quor::hostFree(pointer) == QUOR_OK, QUOR_INTERNAL_ERROR,
                            "the pointer is no block of quorHostAlloc");
    });
}
