// Interfaces through which the API layer sees a component.
#pragma once

#include <cstdint>

#include "quorsdk.h"

namespace quor {

class TraceLog;

class IAllocatable {
public:
    // The device memory the component holds, in bytes.
    virtual void getAllocatedMemorySize(uint64_t& bytes) const = 0;
    virtual ~IAllocatable() = default;
};

class IAttachable : public virtual IAllocatable {
public:
    // Replaces the source with another buffer of the same geometry and format.
    virtual void attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace) = 0;
};

}  // namespace quor
