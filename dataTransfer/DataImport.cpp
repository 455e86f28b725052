#include "dataTransfer/DataImport.h"

#include "core/Checks.h"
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
    if (inBuffer) inBuffer->setSize(width, height);

    const quorDeviceSurfaceBuffer& landing = inBuffer ? *inBuffer.get() : *outBuffer;
    copy2DAsync(executor, landing.dataAddress(), landing.pitch, source, pitch, hostRowBytes(width), height,
                cudaMemcpyHostToDevice);

    void* const output = outBuffer->dataAddress();
    switch (importConversion(format)) {
    case ImportConversion::SwapRedBlue:
        replaceChannels(executor, format, output, outBuffer->pitch, output, outBuffer->pitch, width, height);
        break;
    case ImportConversion::SplitPlanes: {
        const SurfaceDescriptor planes = outBuffer->descriptor();
        splitChannels(executor, format, planes.plane0, planes.plane1, planes.plane2, outBuffer->pitch,
                      inBuffer->dataAddress(), inBuffer->pitch, width, height);
        break;
    }
    case ImportConversion::PackBGRX:
        packBGRX(executor, format, inBuffer->dataAddress(), inBuffer->pitch, output, outBuffer->pitch, width, height);
        break;
    case ImportConversion::None:
    case ImportConversion::Unsupported:
        break;
    }
}

}  // namespace quor
