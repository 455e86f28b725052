// The resize API: handles around the resize component.
#include <memory>

#include "core/ApiFrame.h"
#include "core/Checks.h"
#include "core/HandleSignature.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "resizer/Resize.h"

struct quorResizeStruct : quorSignature {
    std::unique_ptr<quor::Resize> component;
};

namespace {

using quor::TraceLog;

constexpr double kMaxScaleFactorLimit = 40.0;


uint64_t memoryReport(const quorResizeStruct& handle)
{
    uint64_t bytes = 0;
    if (handle.component) handle.component->getAllocatedMemorySize(bytes);
    return bytes;
}

// The lines every transform starts with.
void traceTransform(TraceLog& log, quorResizeHandle_t handle, uint32_t width, uint32_t height, uint32_t resizedWidth)
{
    log.pointerParameter("handle", handle);
    // Every transform resamples with Lanczos, whatever type was asked for.
    log.message("\tresize type: lanczos");
    log.sizeParameter("width", width);
    log.sizeParameter("height", height);
    log.sizeParameter("resized width", resizedWidth);
}

constexpr uint32_t kLanczos = QUOR_LANCZOS;

}  // namespace

extern "C" quorStatus_t quorResizeCreate(quorResizeHandle_t* handle, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                                         uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor,
                                         float shiftX, float shiftY, quorDeviceSurfaceBufferHandle_t source,
                                         quorDeviceSurfaceBufferHandle_t* destination)
{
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

        QUOR_REQUIRE(handle != nullptr && destination != nullptr, QUOR_INVALID_VALUE);
        quorSignature::check(source);
        auto record = std::make_unique<quorResizeStruct>();
        QUOR_REQUIRE(maxSrcWidth <= quor::kMaxComponentDimension && maxSrcHeight <= quor::kMaxComponentDimension,
                QUOR_INVALID_SIZE);
        QUOR_REQUIRE(maxDstWidth <= quor::kMaxComponentDimension && maxDstHeight <= quor::kMaxComponentDimension,
                QUOR_INVALID_SIZE);
        // A factor of 0 or below (or not a number) would make every resizing transform fail.
        QUOR_REQUIRE(maxScaleFactor > 0.0 && maxScaleFactor <= kMaxScaleFactorLimit, QUOR_INVALID_VALUE);
        QUOR_REQUIRE(maxSrcWidth >= quor::kMinOutputDimension && maxSrcHeight >= quor::kMinOutputDimension,
                QUOR_INVALID_VALUE);
        QUOR_REQUIRE(maxDstWidth >= quor::kMinOutputDimension && maxDstHeight >= quor::kMinOutputDimension,
                QUOR_INVALID_VALUE);

        record->component = std::make_unique<quor::Resize>();
        quorDeviceSurfaceBufferHandle_t output = nullptr;
        record->component->initialize(source->format, maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight,
                                      maxScaleFactor, shiftX, shiftY, source, &output);
        *handle = record.release();
        *destination = output;
        log.pointerParameter("handle", *handle);
        log.buffer("destination buffer", output);
        log.memoryFigures(memoryReport(**handle));
    });
}

extern "C" quorStatus_t quorResizeTransform(quorResizeHandle_t handle, quorResizeType_t /*type*/, uint32_t width,
                                            uint32_t height, uint32_t resizedWidth, uint32_t* resizedHeight)
{
    return quor::tracedCall("Resize. Transform", [&](TraceLog& log) {
        traceTransform(log, handle, width, height, resizedWidth);
        quorSignature::check(handle);
        QUOR_REQUIRE(resizedHeight != nullptr, QUOR_INVALID_VALUE);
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
        quorSignature::check(handle);
        handle->component->transform(kLanczos, width, height, resizedWidth, resizedHeight);
    });
}

extern "C" quorStatus_t quorResizeDestroy(quorResizeHandle_t handle)
{
    return quor::tracedCall("Resize. Destroy", [&](TraceLog& log) {
        log.pointerParameter("handle", handle);
        quorSignature::check(handle);
        log.memoryFigures(memoryReport(*handle));
        // The record goes (its signature cleared) even when the device refuses a free.
        std::unique_ptr<quorResizeStruct> record(handle);
        record->component->releaseMemory();
        record.reset();
        log.message("Resize. Destroyed.");
        log.memoryFigures(0);
    });
}

extern "C" quorStatus_t quorResizeGetAllocatedGpuMemorySize(quorResizeHandle_t handle, uint64_t* bytes)
{
    return quor::untracedCall([&] {
        quorSignature::check(handle);
        QUOR_REQUIRE(bytes != nullptr, QUOR_INVALID_VALUE);
        *bytes = memoryReport(*handle);
    });
}
