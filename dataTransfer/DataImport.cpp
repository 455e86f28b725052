#include "dataTransfer/DataImport.h"

#include "core/Checks.h"
#include "core/ColorChannelsSplit.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "dataTransfer/BGRXPacker.h"
#include "dataTransfer/ColorChannelReplace.h"

namespace quor {
namespace {

// The device layout of a host format, and the staging layout the host rows
// land in before a conversion kernel produces it (none when they land in the
// output buffer directly).
struct ImportLayout {
    bool supported;
    quorSurfaceFormat_t output;
    bool staged;
};

ImportLayout importLayout(quorSurfaceFormat_t host)
{
    switch (host) {
    case QUOR_I8:
    case QUOR_I10:
    case QUOR_I12:
    case QUOR_I14:
    case QUOR_I16:
    case QUOR_RGB8:
        return {true, host, false};
    case QUOR_BGR8:
        return {true, QUOR_RGB8, false};  // converted in place
    case QUOR_RGB12:
        return {true, QUOR_RGB12_PLANAR, true};
    case QUOR_RGB16:
        return {true, QUOR_RGB16_PLANAR, true};
    case QUOR_BGRX8:
        return {true, QUOR_RGB8, true};
    default:
        // CrCbY, YCbCr and RGB32 have no conversion; interleaved host rows
        // never fit a planar surface; other values are no format at all.
        return {false, host, false};
    }
}

}  // namespace

quorDeviceSurfaceBufferHandle_t DataImport::build(quorSurfaceFormat_t hostFormat, uint32_t maxWidth,
                                                  uint32_t maxHeight)
{
    configure(hostFormat, maxWidth, maxHeight);
    // Every Copy takes images of 32 x 32 pixels or more: smaller maxima could take none.
    checkMinWidth(maxWidth);
    checkMinHeight(maxHeight);
    const ImportLayout layout = importLayout(format);
    if (!layout.supported) {
        traceLog().format("Unsupported surface format", format);
        QUOR_THROW(QUOR_UNSUPPORTED_SURFACE);
    }
    outBuffer = std::make_unique<quorDeviceSurfaceBuffer>();
    outBuffer->init(maxWidth, maxHeight, layout.output);
    if (layout.staged) {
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
    checkMinWidth(width);
    checkMinHeight(height);
    outBuffer->setSize(width, height);
    if (inBuffer) inBuffer->setSize(width, height);

    const quorDeviceSurfaceBuffer& landing = inBuffer ? *inBuffer.get() : *outBuffer;
    copy2DAsync(landing.dataAddress(), landing.pitch, source, pitch, hostRowBytes(width), height,
                cudaMemcpyHostToDevice);

    void* const output = outBuffer->dataAddress();
    switch (format) {
    case QUOR_BGR8:
        replaceChannels(executor, format, output, outBuffer->pitch, output, outBuffer->pitch, width, height);
        break;
    case QUOR_RGB12:
    case QUOR_RGB16: {
        const SurfaceDescriptor planes = outBuffer->descriptor();
        splitChannels(executor, format, planes.plane0, planes.plane1, planes.plane2, outBuffer->pitch,
                      inBuffer->dataAddress(), inBuffer->pitch, width, height);
        break;
    }
    case QUOR_BGRX8:
        packBGRX(executor, format, inBuffer->dataAddress(), inBuffer->pitch, output, outBuffer->pitch, width, height);
        break;
    default:
        break;
    }
}

}  // namespace quor
