/*
 * Lays out, then allocates, a component's single device memory block.
 */
#include "core/BaseComponent.h"

namespace quor {

void BaseComponent::allocate(TraceLog& trace)
{
    layout();
    reportedSize_ = memory_.size();
    memory_.allocateTraced(trace);
    onAllocated();
}

}  // namespace quor
