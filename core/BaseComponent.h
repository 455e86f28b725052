// The implementation base of GPU components: one device memory block, laid
// out by the component and allocated once, and the memory report.
#pragma once

#include "core/Executor.h"
#include "core/IAllocatable.h"
#include "core/MemSpace.h"

namespace quor {

class BaseComponent : public virtual IAllocatable {
public:
    // layout(), then one traced allocation of the block, then onAllocated().
    virtual void allocate(TraceLog& trace);
    void getAllocatedMemorySize(uint64_t& bytes) const override { bytes = reportedSize_; }
    // Returns the device memory before destruction, so that a refused free is
    // reported (QUOR_INTERNAL_ERROR); the destructor releases silently.
    virtual void releaseMemory() { memory_.release(); }

protected:
    // Appends the component's slices to memory().
    virtual void layout() {}
    // Runs once the block exists.
    virtual void onAllocated() {}

    MemSpace& memory() { return memory_; }
    // The executor chosen when the component was created; its launches go there.
    Executor executor() const { return executor_; }

private:
    const Executor executor_ = chosenExecutor();
    MemSpace memory_{executor_};
    uint64_t reportedSize_ = 0;
};

}  // namespace quor
