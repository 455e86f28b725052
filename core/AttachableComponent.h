// A component that reads a source buffer owned by the component before it.
#pragma once

#include "core/BaseComponent.h"
#include "core/HandleSignature.h"
#include "core/quorDeviceSurfaceBuffer.h"

namespace quor {

class AttachableComponent : public BaseComponent, public virtual IAttachable {
public:
    explicit AttachableComponent(quorDeviceSurfaceBufferHandle_t source) : source_(source) {}

    // Same maxima and format as the current source required; nothing is reallocated.
    void attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace) override;

protected:
    // The source; QUOR_INVALID_HANDLE once its owner has destroyed it.
    quorDeviceSurfaceBufferHandle_t source() const { return source_.get(); }
    // The source's address, live or not, for the trace.
    quorDeviceSurfaceBufferHandle_t sourceAddress() const { return source_.address(); }
    // Records the source (a live buffer) of a component that learns it after construction.
    void setSource(quorDeviceSurfaceBufferHandle_t source) { source_ = HandleRef<quorDeviceSurfaceBuffer>(source); }

private:
    HandleRef<quorDeviceSurfaceBuffer> source_;  // owned by the component before this one
};

}  // namespace quor
