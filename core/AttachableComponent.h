// A component that reads a source buffer owned by the component before it.
#pragma once

#include "core/BaseComponent.h"

namespace quor {

class AttachableComponent : public BaseComponent, public virtual IAttachable {
public:
    explicit AttachableComponent(quorDeviceSurfaceBufferHandle_t source) : source_(source) {}

    // Same maxima and format as the current source required; nothing is reallocated.
    void attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace) override;

protected:
    quorDeviceSurfaceBufferHandle_t source() const { return source_; }
    // Records the source of a component that learns it after construction.
    void setSource(quorDeviceSurfaceBufferHandle_t source) { source_ = source; }

private:
    quorDeviceSurfaceBufferHandle_t source_;  // not owned
};

}  // namespace quor
