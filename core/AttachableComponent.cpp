#include "core/AttachableComponent.h"

#include "core/TraceLog.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "core/quorException.h"

namespace quor {

void AttachableComponent::attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace)
{
    quorSignature::check(source);
    const quorDeviceSurfaceBuffer* current = this->source();
    if (source->maxWidth != current->maxWidth) {
        trace.message("Input width does not match surface width");
        QUOR_THROW(QUOR_INVALID_SIZE);
    }
    if (source->maxHeight != current->maxHeight) {
        trace.message("Input height does not match surface height");
        QUOR_THROW(QUOR_INVALID_SIZE);
    }
    if (source->format != current->format) {
        trace.format("Unsupported surface format", current->format);
        QUOR_THROW(QUOR_UNSUPPORTED_SURFACE);
    }
    source_ = HandleRef<quorDeviceSurfaceBuffer>(source);
}

}  // namespace quor
