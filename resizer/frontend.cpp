// The resize API: handles around the resize component.
#include <cstdio>
#include <memory>

#include "core/ApiFrame.h"
#include "core/Checks.h"
#include "core/HandleSignature.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "resizer/Resize.h"

// The record a resize handle points to; its signature carries HandleKind::Resize, so
// quorSignature::check can refuse a handle of any other kind, and it owns the component, which
// goes with the record.
struct quorResizeStruct : quorSignature {
    quorResizeStruct() : quorSignature(quor::HandleKind::Resize, this) {}
    std::unique_ptr<quor::Resize> component;
};

namespace {

using quor::TraceLog;

// The limits of create, in the order they are checked; a size names itself in the reason.
void checkCreateLimits(uint32_t maxSrcWidth, uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight,
                       double maxScaleFactor)
{
    // Each limit is named once here, so both loops below can report which of the four sizes
    // failed.
    const struct {
        const char* what;
        uint32_t value;
    } sizes[] = {{"input width", maxSrcWidth},
                 {"input height", maxSrcHeight},
                 {"output width", maxDstWidth},
                 {"output height", maxDstHeight}};
    // All four maxima are checked before the factor, and the minima after it. For example, a max
    // source width of 0 with a factor of 0 passes this loop and fails on the factor, not on the
    // minimum.
    for (const auto& size : sizes)
        QUOR_REQUIRE_REASON(size.value <= quor::kMaxComponentDimension, QUOR_INVALID_SIZE,
                            "%s %u is above the maximum of %u", size.what, size.value, quor::kMaxComponentDimension);
    // A factor of 0 or below (or not a number) would make every resizing
    // transform fail; any larger one is taken (it sizes the scratch memory).
    QUOR_REQUIRE_REASON(maxScaleFactor > 0.0, QUOR_INVALID_VALUE, "scale factor %g is not above 0", maxScaleFactor);
    // Last check: a size that is too small gives QUOR_INVALID_VALUE, while a size that is too
    // large was already refused as QUOR_INVALID_SIZE above.
    for (const auto& size : sizes)
        QUOR_REQUIRE_REASON(size.value >= quor::kMinOutputDimension, QUOR_INVALID_VALUE,
                            "%s %u is below the minimum of %u", size.what, size.value, quor::kMinOutputDimension);
}


// Starts at 0 and stays 0 for a record that holds no component; otherwise it is what the component
// reports.
uint64_t memoryReport(const quorResizeStruct& handle)
{
    uint64_t bytes = 0;
    if (handle.component) handle.component->getAllocatedMemorySize(bytes);
    return bytes;
}

// The lines every transform starts with.
void traceSource(TraceLog& log, quorResizeHandle_t handle, uint32_t width, uint32_t height)
{
    // The handle's value is logged before any signature check, so the trace also shows a handle
    // that is then refused.
    log.pointerParameter("handle", handle);
    // Every transform resamples with Lanczos, whatever type was asked for.
    log.message("\tresize type: lanczos");
    log.sizeParameter("width", width);
    log.sizeParameter("height", height);
}

// The lines the size transforms start with.
void traceTransform(TraceLog& log, quorResizeHandle_t handle, uint32_t width, uint32_t height, uint32_t resizedWidth)
{
    traceSource(log, handle, width, height);
    log.sizeParameter("resized width", resizedWidth);
}

// The lines the layout transforms start with; no layout line for a null layout.
void traceLayoutTransform(TraceLog& log, quorResizeHandle_t handle, uint32_t width, uint32_t height,
                          const quorResizeLayout_t* layout)
{
    traceSource(log, handle, width, height);
    if (layout == nullptr) return;
    // The line holds the format text plus 10 characters for each of the eight %u fields, since a
    // uint32_t has at most 10 digits (4294967295). The replaced "%u" specifiers add slack, and
    // snprintf truncates in any case.
    const char text[] = "\tlayout: %ux%u, scaled %ux%u, crop %u,%u, pad %u,%u";
    char line[sizeof text + 8 * 10];
    std::snprintf(line, sizeof line, text, layout->width, layout->height, layout->scaledWidth, layout->scaledHeight,
                  layout->cropX, layout->cropY, layout->padX, layout->padY);
    log.message(line);
}

// Every component call gets this value; each entry point ignores the type argument it is given.
constexpr uint32_t kLanczos = QUOR_LANCZOS;

}  // namespace

extern "C" quorStatus_t quorResizeCreate(quorResizeHandle_t* handle, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                                         uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor,
                                         float shiftX, float shiftY, quorDeviceSurfaceBufferHandle_t source,
                                         quorDeviceSurfaceBufferHandle_t* destination)
{
    // Every parameter is logged before any check, so a call that fails still leaves its inputs in
    // the trace.
    return quor::tracedCall("Resize. Create", [&](TraceLog& log) {
        log.sizeParameter("max source width", maxSrcWidth);
        log.sizeParameter("max source height", maxSrcHeight);
        log.sizeParameter("max destination width", maxDstWidth);
        log.sizeParameter("max destination height", maxDstHeight);
        log.realParameter("max scale factor", maxScaleFactor);
        log.realParameter("shift X", shiftX);
        log.realParameter("shift Y", shiftY);
        log.buffer("source buffer", source);
        log.memoryFigures(0);

        QUOR_REQUIRE_REASON(handle != nullptr, QUOR_INVALID_VALUE, "handle is null");
        QUOR_REQUIRE_REASON(destination != nullptr, QUOR_INVALID_VALUE, "destination is null");
        // The source is confirmed as a surface buffer before its format is read for initialize.
        quorSignature::check(source, quor::HandleKind::SurfaceBuffer, "source");
        // The record stays in a unique_ptr until it is released into *handle, so any exit from a
        // failing check or from initialize frees it.
        auto record = std::make_unique<quorResizeStruct>();
        checkCreateLimits(maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, maxScaleFactor);

        record->component = std::make_unique<quor::Resize>();
        // The component writes into this local, so *destination is set only after initialize has
        // returned.
        quorDeviceSurfaceBufferHandle_t output = nullptr;
        record->component->initialize(source->format, maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight,
                                      maxScaleFactor, shiftX, shiftY, source, &output);
        *handle = record.release();
        *destination = output;
        log.pointerParameter("handle", *handle);
        log.buffer("destination buffer", output);
        // Taken once the component exists, so the figure covers its block and the pipeline's
        // scratch memory.
        log.memoryFigures(memoryReport(**handle));
    });
}

extern "C" quorStatus_t quorResizeTransform(quorResizeHandle_t handle, quorResizeType_t /*type*/, uint32_t width,
                                            uint32_t height, uint32_t resizedWidth, uint32_t* resizedHeight)
{
    return quor::tracedCall("Resize. Transform", [&](TraceLog& log) {
        traceTransform(log, handle, width, height, resizedWidth);
        quorSignature::check(handle, quor::HandleKind::Resize);
        QUOR_REQUIRE_REASON(resizedHeight != nullptr, QUOR_INVALID_VALUE, "resizedHeight is null");
        *resizedHeight = handle->component->transform(kLanczos, width, height, resizedWidth, 0);
        log.sizeParameter("calculated resized height", *resizedHeight);
    });
}

extern "C" quorStatus_t quorResizeTransformStretch(quorResizeHandle_t handle, quorResizeType_t /*type*/,
                                                   uint32_t width, uint32_t height, uint32_t resizedWidth,
                                                   uint32_t resizedHeight)
{
    return quor::tracedCall("Resize. Transform Stretch", [&](TraceLog& log) {
        traceTransform(log, handle, width, height, resizedWidth);
        log.sizeParameter("resized height", resizedHeight);
        quorSignature::check(handle, quor::HandleKind::Resize);
        // Both sizes are given, so the height the component returns is not needed.
        handle->component->transform(kLanczos, width, height, resizedWidth, resizedHeight);
    });
}

extern "C" quorStatus_t quorResizeTransformLayout(quorResizeHandle_t handle, quorResizeType_t /*type*/,
                                                  uint32_t width, uint32_t height, const quorResizeLayout_t* layout,
                                                  const uint16_t background[3])
{
    return quor::tracedCall("Resize. Transform Layout", [&](TraceLog& log) {
        traceLayoutTransform(log, handle, width, height, layout);
        // The background is optional and is only logged when given. Three values are read, each a
        // uint16_t of at most 5 digits (65535), hence 3 * 5 extra characters.
        if (background != nullptr) {
            const char text[] = "\tbackground: %u,%u,%u";
            char line[sizeof text + 3 * 5];
            std::snprintf(line, sizeof line, text, background[0], background[1], background[2]);
            log.message(line);
        }
        quorSignature::check(handle, quor::HandleKind::Resize);
        // The layout is checked only after tracing, which already skips a null layout, so the
        // trace is written either way.
        QUOR_REQUIRE_REASON(layout != nullptr, QUOR_INVALID_VALUE, "layout is null");
        handle->component->transformLayout(kLanczos, width, height, *layout, background);
    });
}

extern "C" quorStatus_t quorResizeTransformBand(quorResizeHandle_t handle, quorResizeType_t /*type*/,
                                                uint32_t width, uint32_t height, const quorResizeLayout_t* layout,
                                                uint32_t srcFirstRow, uint32_t firstRow, uint32_t rowCount)
{
    return quor::tracedCall("Resize. Transform Band", [&](TraceLog& log) {
        traceLayoutTransform(log, handle, width, height, layout);
        log.sizeParameter("source first row", srcFirstRow);
        log.sizeParameter("first row", firstRow);
        log.sizeParameter("row count", rowCount);
        quorSignature::check(handle, quor::HandleKind::Resize);
        QUOR_REQUIRE_REASON(layout != nullptr, QUOR_INVALID_VALUE, "layout is null");
        handle->component->transformBand(kLanczos, width, height, *layout, srcFirstRow, firstRow, rowCount);
    });
}

extern "C" quorStatus_t quorResizeDestroy(quorResizeHandle_t handle)
{
    return quor::tracedCall("Resize. Destroy", [&](TraceLog& log) {
        log.pointerParameter("handle", handle);
        quorSignature::check(handle, quor::HandleKind::Resize);
        // Logged before anything is released, so the trace shows what the handle held.
        log.memoryFigures(memoryReport(*handle));
        // The record goes (its signature cleared) even when the device refuses a free.
        std::unique_ptr<quorResizeStruct> record(handle);
        // The device memory is released before the record and its component are deleted.
        record->component->releaseMemory();
        record.reset();
        log.message("Resize. Destroyed.");
        log.memoryFigures(0);
    });
}

extern "C" quorStatus_t quorResizeGetAllocatedGpuMemorySize(quorResizeHandle_t handle, uint64_t* bytes)
{
    // A query only: it writes no trace lines.
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Resize);
        QUOR_REQUIRE_REASON(bytes != nullptr, QUOR_INVALID_VALUE, "bytes is null");
        *bytes = memoryReport(*handle);
    });
}
