// The export API: the handle is the component itself, its signature placed
// after the component's data.
#include <memory>

#include "core/ApiFrame.h"
#include "core/HandleSignature.h"
#include "dataTransfer/DataExport.h"
#include "quorsdk.h"

struct quorExportToHostStruct : quor::DataExport, quorSignature {
    // Registered by the address the caller holds, not that of the signature.
    quorExportToHostStruct() : quorSignature(quor::HandleKind::Export, this) {}
};

// handle and format are written only after build succeeded; when build throws, the unique_ptr
// frees the component and its buffers, and the caller's variables keep their old values.
extern "C" quorStatus_t quorExportToHostCreate(quorExportToHostHandle_t* handle, quorSurfaceFormat_t* format,
                                               quorDeviceSurfaceBufferHandle_t source)
{
    return quor::tracedCall("Export to host. Create", [&](quor::TraceLog& log) {
        log.buffer("source buffer", source);
        QUOR_REQUIRE_REASON(handle != nullptr, QUOR_INVALID_VALUE, "handle is null");
        QUOR_REQUIRE_REASON(format != nullptr, QUOR_INVALID_VALUE, "format is null");
        // A zero line before creation and the allocated size after it let the trace show what this
        // component took.
        log.memoryFigures(0);
        auto component = std::make_unique<quorExportToHostStruct>();
        // build checks the source handle, so a dead or foreign source buffer fails here with
        // QUOR_INVALID_HANDLE.
        const quorSurfaceFormat_t hostFormat = component->build(source);
        *format = hostFormat;
        *handle = component.release();
        log.pointerParameter("handle", *handle);
        log.format("surface format", hostFormat);
        log.memoryFigures((*handle)->allocatedMemorySize());
    });
}

extern "C" quorStatus_t quorExportToHostCopy(quorExportToHostHandle_t handle, void* destination, uint32_t width,
                                             uint32_t pitch, uint32_t height, const quorExportParameters_t* parameters)
{
    return quor::tracedCall("Export to host. Copy", [&](quor::TraceLog& log) {
        log.pointerParameter("handle", handle);
        log.pointerParameter("destination pointer", destination);
        log.sizeParameter("width", width);
        log.sizeParameter("height", height);
        log.sizeParameter("pitch", pitch);
        log.pointerParameter("export parameters", parameters);
        // The handle is checked only after the parameters are traced, so a refused call still
        // shows them in the trace.
        quorSignature::check(handle, quor::HandleKind::Export);
        handle->copy(destination, width, pitch, height, parameters);
    });
}

extern "C" quorStatus_t quorExportToHostDestroy(quorExportToHostHandle_t handle)
{
    return quor::tracedCall(
        "Export to host. Destroy",
        [&](quor::TraceLog& log) {
            log.pointerParameter("handle", handle);
            uint64_t bytes = 0;  // stays 0 for a bad handle
            // The size is queried through the API before the check; for a bad handle the query
            // fails, its status is ignored and bytes stays 0.
            quorExportToHostGetAllocatedGpuMemorySize(handle, &bytes);
            log.memoryFigures(bytes);
            // The check comes after the memory line, so a bad handle is refused only after a zero
            // size was traced.
            quorSignature::check(handle, quor::HandleKind::Export);
            // The object goes (its signature cleared) even when the device
            // refuses the free; the source buffer is not the export's to touch.
            std::unique_ptr<quorExportToHostStruct> component(handle);
            component->releaseMemory();
            component.reset();
            log.message("Export to host. Destroyed.");
            log.memoryFigures(0);
        },
        quor::BadHandleLine::Omit);
}

// Reports the laid-out block size from memory.size(), not a query of the device.
extern "C" quorStatus_t quorExportToHostGetAllocatedGpuMemorySize(quorExportToHostHandle_t handle, uint64_t* bytes)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle, quor::HandleKind::Export);
        QUOR_REQUIRE_REASON(bytes != nullptr, QUOR_INVALID_VALUE, "bytes is null");
        *bytes = handle->allocatedMemorySize();
    });
}
