#include "dataTransfer/DataExport.h"

#include "core/Checks.h"
#include "core/HandleSignature.h"
#include "core/StreamGlobal.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "dataTransfer/ColorChannelMerge.h"
#include "dataTransfer/ColorChannelReplace.h"

namespace quor {
namespace {

bool hasHostLayout(quorSurfaceFormat_t format)
{
    switch (format) {
    case QUOR_I8:
    case QUOR_I10:
    case QUOR_I12:
    case QUOR_I14:
    case QUOR_I16:
    case QUOR_RGB8:
    case QUOR_BGR8:
    case QUOR_RGB12:
    case QUOR_RGB16:
    case QUOR_RGB12_PLANAR:
    case QUOR_RGB16_PLANAR:
        return true;
    default:
        return false;
    }
}

// Planar colour leaves as interleaved rows of the same depth; everything else as it is.
quorSurfaceFormat_t hostFormatOf(quorSurfaceFormat_t source)
{
    if (source == QUOR_RGB12_PLANAR) return QUOR_RGB12;
    if (source == QUOR_RGB16_PLANAR) return QUOR_RGB16;
    return source;
}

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
    quorSignature::check(source);
    configure(source->format, source->maxWidth, source->maxHeight);
    outBuffer = std::make_unique<quorDeviceSurfaceBuffer>();
    outBuffer->init(source->maxWidth, source->maxHeight, hostFormatOf(format));
    inBuffer = HandleRef<quorDeviceSurfaceBuffer>(source);
    if (!hasHostLayout(format)) {
        traceLog().format("Unsupported surface format", format);
        QUOR_THROW(QUOR_UNSUPPORTED_SURFACE);
    }
    outBuffer->assignSlice(memory);
    memory.allocateTraced(traceLog());
    return outBuffer->format;
}

void DataExport::copy(void* destination, uint32_t width, uint32_t pitch, uint32_t height,
                      const quorExportParameters_t* parameters)
{
    TraceLog& log = traceLog();
    log.buffer("source buffer", inBuffer.address());
    traceParameters(log, parameters);
    if (!knownConversion(parameters)) QUOR_THROW(QUOR_INVALID_VALUE);
    const quorDeviceSurfaceBuffer* source = inBuffer.get();
    checkInputWidth(width, source->width);
    checkInputHeight(height, source->height);

    // Conversions write the component's own buffer, so the source (the
    // previous component's output) reads the same for every export.
    const quorDeviceSurfaceBuffer* rows = source;
    const bool toBlueGreenRed = format == QUOR_RGB8 && parameters != nullptr && parameters->convert == QUOR_CONVERT_BGR;
    if (toBlueGreenRed) {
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
    try {
        copy2DAsync(destination, pitch, rowsAddress, rows->pitch, hostRowBytes(width), height,
                    cudaMemcpyDeviceToHost);
        synchronizeStream();
    } catch (const quorException& e) {
        log.status(e.status());
        log.cudaFailure(e.cudaError(), e.callName());
        log.flush();
        throw;
    }
}

}  // namespace quor
