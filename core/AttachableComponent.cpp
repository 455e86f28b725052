/*
 * Swaps the source buffer a component reads, after checking that the new buffer has the current
 * one's maximal width, maximal height and format, so the memory already laid out still fits.
 */
#include "core/AttachableComponent.h"

#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "core/quorException.h"

namespace quor {

void AttachableComponent::attach(quorDeviceSurfaceBufferHandle_t source, TraceLog& trace)
{
    // Checked first, so a bad handle is refused before any of its fields are read.
    quorSignature::check(source, quor::HandleKind::SurfaceBuffer, "source");
    const quorDeviceSurfaceBuffer* current = this->source();
    if (source->maxWidth != current->maxWidth) {
        trace.message("Input width does not match surface width");
        QUOR_THROW_REASON(QUOR_INVALID_SIZE, "the new source's maximal width %u differs from %u", source->maxWidth,
                          current->maxWidth);
    }
    if (source->maxHeight != current->maxHeight) {
        trace.message("Input height does not match surface height");
        QUOR_THROW_REASON(QUOR_INVALID_SIZE, "the new source's maximal height %u differs from %u", source->maxHeight,
                          current->maxHeight);
    }
    if (source->format != current->format) {
        trace.format("Unsupported surface format", current->format);
        QUOR_THROW_REASON(QUOR_UNSUPPORTED_SURFACE, "the new source's format %s differs from %s",
                          surfaceFormatName(source->format), surfaceFormatName(current->format));
    }
    // Only a buffer that passed every check replaces the old one; a refused buffer leaves the
    // component as it was.
    source_ = HandleRef<quorDeviceSurfaceBuffer>(source);
}

}  // namespace quor
