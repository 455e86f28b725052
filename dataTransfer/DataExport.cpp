/*
 * Builds the export component's conversion buffer from its source buffer, then serves each export
 * from the source's current image. Per copy, the image is either converted into the component's
 * own buffer or read where it lies, and then copied to host rows while the call waits for the
 * stream. build must run first: it sets format, the output buffer's layout, the memory slice and
 * inBuffer, all of which copy reads. An RGB8 source with BGR requested goes through
 * replaceChannels, planar sources through mergeChannels, and every other source is copied
 * unconverted.
 */
#include "dataTransfer/DataExport.h"

#include "core/Checks.h"
#include "core/ExecutorRuntime.h"
#include "core/HandleSignature.h"
#include "core/StreamGlobal.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "dataTransfer/ColorChannelMerge.h"
#include "dataTransfer/ColorChannelReplace.h"

namespace quor {
namespace {

// Null parameters count as no conversion; any convert value other than none and BGR is refused
// before the device is used.
bool knownConversion(const quorExportParameters_t* parameters)
{
    return parameters == nullptr || parameters->convert == QUOR_CONVERT_NONE ||
           parameters->convert == QUOR_CONVERT_BGR;
}

void traceParameters(TraceLog& log, const quorExportParameters_t* parameters)
{
    if (parameters == nullptr) {
        log.message("\tquorExportParameters_t: NULL");
        return;
    }
    log.message("\tquorExportParameters_t:");
    // Values outside the two known conversions are traced as Other; copy refuses them right after.
    switch (parameters->convert) {
    case QUOR_CONVERT_NONE:
        log.message("\t\tconvert: none");
        break;
    case QUOR_CONVERT_BGR:
        log.message("\t\tconvert: BGR");
        break;
    default:
        log.message("\t\tconvert: Other");
        break;
    }
}

}  // namespace

quorSurfaceFormat_t DataExport::build(quorDeviceSurfaceBufferHandle_t source)
{
    quorSignature::check(source, quor::HandleKind::SurfaceBuffer, "source");
    // configure checks the maxima against the component limits before anything is laid out or
    // allocated.
    configure(source->format, source->maxWidth, source->maxHeight);
    outBuffer = std::make_unique<quorDeviceSurfaceBuffer>();
    // Laid out at the source's maxima, so any later width x height within them fits the buffer.
    outBuffer->init(source->maxWidth, source->maxHeight, exportLayout(format));
    inBuffer = HandleRef<quorDeviceSurfaceBuffer>(source);
    // An unsupported format throws before the slice is assigned and the block allocated, so no
    // device memory is taken for it.
    if (!exportable(format)) {
        traceLog().format("Unsupported surface format", format);
        QUOR_THROW_REASON(QUOR_UNSUPPORTED_SURFACE, "format %s is not taken by the export component",
                          surfaceFormatName(format));
    }
    outBuffer->assignSlice(memory);
    memory.allocateTraced(traceLog());
    // The returned format is the one exportLayout chose, so for a planar source it is an
    // interleaved format rather than the source's own.
    return outBuffer->format;
}

void DataExport::copy(void* destination, uint32_t width, uint32_t pitch, uint32_t height,
                      const quorExportParameters_t* parameters)
{
    TraceLog& log = traceLog();
    log.buffer("source buffer", inBuffer.address());
    traceParameters(log, parameters);
    if (!knownConversion(parameters))
        QUOR_THROW_REASON(QUOR_INVALID_VALUE, "convert %d is neither QUOR_CONVERT_NONE nor QUOR_CONVERT_BGR",
                          parameters->convert);
    const quorDeviceSurfaceBuffer* source = inBuffer.get();
    checkInputWidth(width, source->width);
    checkInputHeight(height, source->height);

    // Conversions write the component's own buffer, so the source (the
    // previous component's output) reads the same for every export.
    const quorDeviceSurfaceBuffer* rows = source;
    // BGR applies only to RGB8: a planar source with BGR requested takes the merge branch, and any
    // other format is copied as it lies.
    const bool toBlueGreenRed = format == QUOR_RGB8 && parameters != nullptr && parameters->convert == QUOR_CONVERT_BGR;
    if (toBlueGreenRed) {
        // The size is set before the kernel so the output buffer describes exactly the width x
        // height image that is converted.
        outBuffer->setSize(width, height);
        replaceChannels(executor, format, source->dataAddress(), source->pitch, outBuffer->dataAddress(),
                        outBuffer->pitch, width, height);
        rows = outBuffer.get();
    } else if (isPlanar(format)) {
        outBuffer->setSize(width, height);
        const SurfaceDescriptor planes = source->descriptor();
        mergeChannels(executor, format, outBuffer->dataAddress(), outBuffer->pitch, planes.plane0, planes.plane1,
                      planes.plane2, source->pitch, width, height);
        rows = outBuffer.get();
    }

    // Storage whose owner is gone is refused here, before the runtime is asked.
    const void* rowsAddress = rows->dataAddress();
    // On a CPU executor a kept size hands on the rows a caller lent the import
    // (quorImportFromHostBorrow): the runtime then tells each side by its address.
    const cudaMemcpyKind kind = deviceMemoryIsHost(executor) ? cudaMemcpyDefault : cudaMemcpyDeviceToHost;
    try {
        // Only hostRowBytes(width) bytes per row are copied, e.g. 64 RGB8 pixels give 64 x 3 x 1 =
        // 192 bytes, so host bytes between those and the pitch stay as the caller left them.
        copy2DAsync(executor, destination, pitch, rowsAddress, rows->pitch, hostRowBytes(width), height, kind);
        // The wait makes the host rows complete when copy returns, since the caller reads them at
        // once.
        synchronizeStream(executor);
    } catch (const quorException& e) {
        log.status(e.status());
        log.cudaFailure(e.cudaError(), e.callName());
        log.flush();
        throw;
    }
}

}  // namespace quor
