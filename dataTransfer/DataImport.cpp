#include "dataTransfer/DataImport.h"

#include "core/Checks.h"
#include "core/ExecutorRuntime.h"
#include "core/ColorChannelsSplit.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "dataTransfer/BGRXPacker.h"
#include "dataTransfer/ColorChannelReplace.h"

namespace quor {

quorDeviceSurfaceBufferHandle_t DataImport::build(quorSurfaceFormat_t hostFormat, uint32_t maxWidth,
                                                  uint32_t maxHeight)
{
    configure(hostFormat, maxWidth, maxHeight);
    // Every Copy takes images of 32 x 32 pixels or more: smaller maxima could take none.
    checkMinWidth(maxWidth, "input width");
    checkMinHeight(maxHeight, "input height");
    const ImportConversion conversion = importConversion(format);
    if (conversion == ImportConversion::Unsupported) {
        traceLog().format("Unsupported surface format", format);
        QUOR_THROW_REASON(QUOR_UNSUPPORTED_SURFACE, "format %s is not taken by the import component",
                          surfaceFormatName(format));
    }
    outBuffer = std::make_unique<quorDeviceSurfaceBuffer>();
    outBuffer->init(maxWidth, maxHeight, importLayout(format));
    // Host rows of another pixel size than the device layout's land in a
    // staging buffer, from which a conversion kernel produces the output;
    // the others land in the output buffer directly.
    if (bytesPerPixel(format) != bytesPerPixel(outBuffer->format) || isPlanar(outBuffer->format)) {
        stagingBuffer_ = std::make_unique<quorDeviceSurfaceBuffer>();
        stagingBuffer_->init(maxWidth, maxHeight, format);
        stagingBuffer_->assignSlice(memory);  // the staging slice comes first
        inBuffer = HandleRef<quorDeviceSurfaceBuffer>(stagingBuffer_.get());
    }
    outBuffer->assignSlice(memory);
    memory.allocateTraced(traceLog());
    return outBuffer.get();
}

void DataImport::copy(const void* source, uint32_t width, uint32_t pitch, uint32_t height)
{
    // Below 32 pixels no component of the chain can work on the image.
    checkMinWidth(width, "input width");
    checkMinHeight(height, "input height");
    outBuffer->setSize(width, height);
    outBuffer->direct = false;  // the component's own memory again, after rows were lent
    if (inBuffer) inBuffer->setSize(width, height);

    const quorDeviceSurfaceBuffer& landing = inBuffer ? *inBuffer.get() : *outBuffer;
    copy2DAsync(executor, landing.dataAddress(), landing.pitch, source, pitch, hostRowBytes(width), height,
                cudaMemcpyHostToDevice);
    convert(landing.dataAddress(), landing.pitch, width, height);
}

void DataImport::convert(const void* rows, uint32_t pitch, uint32_t width, uint32_t height)
{
    void* const output = outBuffer->dataAddress();
    switch (importConversion(format)) {
    case ImportConversion::SwapRedBlue:
        replaceChannels(executor, format, rows, pitch, output, outBuffer->pitch, width, height);
        break;
    case ImportConversion::SplitPlanes: {
        const SurfaceDescriptor planes = outBuffer->descriptor();
        splitChannels(executor, format, planes.plane0, planes.plane1, planes.plane2, outBuffer->pitch, rows, pitch,
                      width, height);
        break;
    }
    case ImportConversion::PackBGRX:
        packBGRX(executor, format, rows, pitch, output, outBuffer->pitch, width, height);
        break;
    case ImportConversion::None:
    case ImportConversion::Unsupported:
        break;
    }
}

void DataImport::borrow(const void* source, uint32_t width, uint32_t pitch, uint32_t height)
{
    const bool words = reinterpret_cast<uintptr_t>(source) % 4 == 0 && pitch % 4 == 0;
    if (!deviceMemoryIsHost(executor) || !words || pitch < hostRowBytes(width)) {
        copy(source, width, pitch, height);
        return;
    }
    checkMinWidth(width, "input width");
    checkMinHeight(height, "input height");
    QUOR_REQUIRE_REASON(source != nullptr, QUOR_EXECUTION_FAILURE, "source is null");
    outBuffer->setSize(width, height);
    // Rows of another layout are converted from where they lie, without
    // a copy in between.
    if (importConversion(format) != ImportConversion::None) {
        outBuffer->direct = false;
        convert(source, pitch, width, height);
        return;
    }
    outBuffer->direct = true;
    outBuffer->directAddress = const_cast<void*>(source);  // read only: nothing writes a component's source
    outBuffer->pitch = pitch;
}

}  // namespace quor
