// The import API: the handle is the component itself, its signature placed
// after the component's data.
#include <memory>

#include "core/ApiFrame.h"
#include "core/HandleSignature.h"
#include "dataTransfer/DataImport.h"
#include "quorsdk.h"

// Destroy deletes through this type, so both the import component and its signature part are torn
// down together.
struct quorImportFromHostStruct : quor::DataImport, quorSignature {
    // Registered by the address the caller holds, not that of the signature.
    quorImportFromHostStruct() : quorSignature(quor::HandleKind::Import, this) {}
};

extern "C" quorStatus_t quorImportFromHostCreate(quorImportFromHostHandle_t* handle, quorSurfaceFormat_t format,
                                                 uint32_t maxWidth, uint32_t maxHeight,
                                                 quorDeviceSurfaceBufferHandle_t* destination)
{
    // The parameters are traced before the null checks, so a refused call still shows them.
    return quor::tracedCall("Import from host. Create", [&](quor::TraceLog& log) {
        log.format("surface format", format);
        log.sizeParameter("max width", maxWidth);
        log.sizeParameter("max height", maxHeight);
        QUOR_REQUIRE_REASON(handle != nullptr, QUOR_INVALID_VALUE, "handle is null");
        QUOR_REQUIRE_REASON(destination != nullptr, QUOR_INVALID_VALUE, "destination is null");
        log.memoryFigures(0);
        // build rejects maxima below 32 or above the component limits and formats without a device
        // layout; on a throw the unique_ptr frees the component and neither output is written.
        auto component = std::make_unique<quorImportFromHostStruct>();
        // The output buffer reaches the caller only with a live component.
        quorDeviceSurfaceBufferHandle_t output = component->build(format, maxWidth, maxHeight);
        *destination = output;
        *handle = component.release();
        log.pointerParameter("handle", *handle);
        log.buffer("destination buffer", output);
        log.memoryFigures((*handle)->allocatedMemorySize());
    });
}

namespace {

// Copy and Borrow: the same trace lines and checks around the component's own step.
quorStatus_t importImage(const char* title, void (quor::DataImport::*step)(const void*, uint32_t, uint32_t, uint32_t),
                         quorImportFromHostHandle_t handle, const void* source, uint32_t width, uint32_t pitch,
                         uint32_t height)
{
    // step is a pointer to member called on the handle through its DataImport base; copy and
    // borrow share one signature, so this one helper serves both.
    return quor::tracedCall(title, [&](quor::TraceLog& log) {
        log.pointerParameter("handle", handle);
        log.pointerParameter("source pointer", source);
        log.sizeParameter("width", width);
        log.sizeParameter("height", height);
        log.sizeParameter("pitch", pitch);
        // The handle is checked before the member call, so a destroyed or foreign handle never
        // reaches DataImport.
        quorSignature::check(handle, quor::HandleKind::Import);
        (handle->*step)(source, width, pitch, height);
    });
}

}  // namespace

extern "C" quorStatus_t quorImportFromHostCopy(quorImportFromHostHandle_t handle, const void* source, uint32_t width,
                                               uint32_t pitch, uint32_t height)
{
    return importImage("Import from host. Copy", &quor::DataImport::copy, handle, source, width, pitch, height);
}

extern "C" quorStatus_t quorImportFromHostBorrow(quorImportFromHostHandle_t handle, const void* source, uint32_t width,
                                                 uint32_t pitch, uint32_t height)
{
    // borrow copies instead when the rows are not whole words, e.g. width 128 RGB8 rows with a
    // pitch of 390 give 390 % 4 = 2, so the image takes the copy path.
    return importImage("Import from host. Borrow", &quor::DataImport::borrow, handle, source, width, pitch, height);
}

extern "C" quorStatus_t quorImportFromHostDestroy(quorImportFromHostHandle_t handle)
{
    return quor::tracedCall(
        "Import from host. Destroy",
        [&](quor::TraceLog& log) {
            log.pointerParameter("handle", handle);
            // Unlike the export's destroy, the check comes before the size line, so a bad handle
            // is refused without a memory line in the trace.
            quorSignature::check(handle, quor::HandleKind::Import);
            log.memoryFigures(handle->allocatedMemorySize());
            // The object goes (its signature cleared) even when the device refuses the free.
            std::unique_ptr<quorImportFromHostStruct> component(handle);
            // The output buffer goes with the component, so export components built on it get
            // QUOR_INVALID_HANDLE on their next copy, which is why the example destroys readers
            // before their owner.
            component->releaseMemory();
            component.reset();
            log.message("Import from host. Destroyed.");
            log.memoryFigures(0);
        },
        quor::BadHandleLine::Omit);
}

// Reports the laid-out block size, which includes the staging slice when build created one.
extern "C" quorStatus_t quorImportFromHostGetAllocatedGpuMemorySize(quorImportFromHostHandle_t handle,
                                                                    uint64_t* bytes)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Import);
        QUOR_REQUIRE_REASON(bytes != nullptr, QUOR_INVALID_VALUE, "bytes is null");
        *bytes = handle->allocatedMemorySize();
    });
}
