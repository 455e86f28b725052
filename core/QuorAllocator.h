// Page-locked (pinned) host memory, so that copies to and from the device can
// run asynchronously: the two status-returning calls and the allocator object
// that host images and the run's output buffer are owned through.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

// Pinned allocation: QUOR_INSUFFICIENT_HOST_MEMORY on failure.
quorStatus_t hostAlloc(void** pointer, uint64_t byteCount);
// Pinned release: QUOR_INTERNAL_ERROR on failure.
quorStatus_t hostFree(void* pointer);

class BaseAllocator {
public:
    virtual void* allocate(uint64_t byteCount) = 0;
    virtual void deallocate(void* pointer) = 0;
    virtual void operator()(void* pointer) = 0;  // the deleter call of buffer owners
    virtual ~BaseAllocator() = default;
};

// Allocates pinned host memory; every failure throws std::bad_alloc.
class QuorAllocator final : public BaseAllocator {
public:
    // Row alignment of host images in bytes.
    static constexpr uint32_t kRowAlignment = 4;

    void* allocate(uint64_t byteCount) override;
    void deallocate(void* pointer) override;
    void operator()(void* pointer) override { deallocate(pointer); }
};

}  // namespace quor
