#include "core/AttachableComponent.h"

#include "core/TraceLog.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "core/quorException.h"

namespace quor {

void AttachableComponent::attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace)
{
    if (source == nullptr) QUOR_THROW(QUOR_INVALID_HANDLE);
    if (source->maxWidth != source_->maxWidth) {
        trace.message("Input width does not match surface width");
        QUOR_THROW(QUOR_INVALID_SIZE);
    }
    if (source->maxHeight != source_->maxHeight) {
        trace.message("Input height does not match surface height");
        QUOR_THROW(QUOR_INVALID_SIZE);
    }
    if (source->format != source_->format) {
        trace.format("Unsupported surface format", source_->format);
        QUOR_THROW(QUOR_UNSUPPORTED_SURFACE);
    }
    source_ = source;
}

}  // namespace quor
