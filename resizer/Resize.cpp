#include "resizer/Resize.h"

#include <algorithm>
#include <cmath>

#include "core/Checks.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core_common/GpuMemset.h"
#include "resizer/OutputSize.h"

namespace quor {

namespace {

constexpr uint32_t kLanczos = 1;

// The descriptor moved `bytes` into every plane.
SurfaceDescriptor advanced(SurfaceDescriptor d, uint64_t bytes)
{
    auto move = [bytes](void*& plane) {
        if (plane != nullptr) plane = static_cast<unsigned char*>(plane) + bytes;
    };
    move(d.plane0);
    move(d.plane1);
    move(d.plane2);
    return d;
}

}  // namespace

void Resize::initialize(quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                        uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor, float /*shiftX*/,
                        float /*shiftY*/, quorDeviceSurfaceBufferHandle_t source,
                        quorDeviceSurfaceBufferHandle_t* destination)
{
    quorSignature::check(source, quor::HandleKind::SurfaceBuffer, "source");
    checkMinWidth(maxDstWidth, "output width");
    checkMinHeight(maxDstHeight, "output height");
    checkMaxWidthMatch(maxSrcWidth, source->maxWidth, "max source width");
    checkMaxWidthMatch(maxSrcHeight, source->maxHeight, "max source height");

    format_ = format;
    maxScaleFactor_ = maxScaleFactor;
    pipeline_.reset();  // an earlier pipeline releases its scratch block first
    pipeline_ = std::make_unique<GpuResize>(executor(), format, maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight,
                                            maxScaleFactor);
    pipeline_->allocate(maxScaleFactor);
    setSource(source);

    dstBuffer_.init(maxDstWidth, maxDstHeight, source->format);
    centerBuffer_.init(dstBuffer_.maxWidth, dstBuffer_.maxHeight, dstBuffer_.format);
    dstStorage_.init(dstBuffer_.maxWidth, dstBuffer_.maxHeight, dstBuffer_.format);
    *destination = &dstBuffer_;

    allocate(traceLog());
    for (quorDeviceSurfaceBuffer* buffer : {&dstBuffer_, &dstStorage_}) {
        buffer->holder = region1_.holder;
        buffer->offset = region1_.offset;
        buffer->sliceSize = region1_.size;
    }
}

void Resize::layout()
{
    region1_.assign(memory(), surfaceSize(dstBuffer_.format, dstBuffer_.maxWidth, dstBuffer_.maxHeight));
    centerBuffer_.assignSlice(memory());
}

void Resize::getAllocatedMemorySize(uint64_t& bytes) const
{
    AttachableComponent::getAllocatedMemorySize(bytes);
    if (pipeline_) bytes += pipeline_->getSize();
}

void Resize::releaseMemory()
{
    if (pipeline_) pipeline_->release();
    AttachableComponent::releaseMemory();
}

void Resize::checkSourceFrame(uint32_t resizeType, uint32_t width, uint32_t height) const
{
    TraceLog& trace = traceLog();
    trace.buffer("source buffer", sourceAddress());
    if (resizeType != kLanczos) {
        trace.message("Unsupported algorithm");
        QUOR_THROW_REASON(QUOR_INVALID_VALUE, "resize type %u is not QUOR_LANCZOS", resizeType);
    }
    // A source destroyed by its owner is refused before anything reads it.
    const quorDeviceSurfaceBuffer* current = source();
    checkInputWidth(width, current->width);
    checkInputHeight(height, current->height);
}

void Resize::checkScale(double scaleX, double scaleY) const
{
    const double ratio = std::max(1.0 / scaleX, 1.0 / scaleY);
    if (ratio > maxScaleFactor_) {
        traceLog().message("Current scale factor exceeds max scale factor");
        QUOR_THROW_REASON(QUOR_INVALID_SIZE, "scale factor %.3f is above the maximum of %g", ratio, maxScaleFactor_);
    }
}

uint32_t Resize::transform(uint32_t resizeType, uint32_t width, uint32_t height, uint32_t resizedWidth,
                           uint32_t resizedHeight)
{
    checkSourceFrame(resizeType, width, height);
    checkSurfaceWidth(resizedWidth, dstBuffer_.maxWidth);
    checkMinWidth(resizedWidth, "output width");
    if (resizedWidth == width && (resizedHeight == 0 || resizedHeight == height)) {
        // The size is kept: the destination is the source surface itself.
        dstBuffer_.adopt(*source());
        return height;
    }
    if (resizedHeight == 0) resizedHeight = derivedHeight(width, height, resizedWidth);
    checkSurfaceHeight(resizedHeight, dstBuffer_.maxHeight);
    checkMinHeight(resizedHeight, "output height");
    dstBuffer_.adopt(dstStorage_);
    dstBuffer_.setSize(resizedWidth, resizedHeight);

    const double scaleX = static_cast<double>(resizedWidth) / width;
    const double scaleY = static_cast<double>(resizedHeight) / height;
    checkScale(scaleX, scaleY);
    pipeline_->run(source()->descriptor(), dstBuffer_.descriptor(), scaleX, scaleY);
    return resizedHeight;
}

void Resize::transformCenter(uint32_t resizeType, uint32_t width, uint32_t height, const uint16_t* background,
                             uint32_t resizedWidth, uint32_t resizedHeight)
{
    checkSourceFrame(resizeType, width, height);
    checkSurfaceWidth(resizedWidth, dstBuffer_.maxWidth);
    checkSurfaceHeight(resizedHeight, dstBuffer_.maxHeight);
    checkMinWidth(resizedWidth, "output width");
    checkMinHeight(resizedHeight, "output height");
    traceLog().message("Resize Transform Center\n");
    if (resizedWidth == width && resizedHeight == height) {
        dstBuffer_.adopt(*source());
        return;
    }

    const double scale = std::min(static_cast<double>(resizedHeight) / height,
                                  static_cast<double>(resizedWidth) / width);
    const auto fittedWidth = static_cast<uint32_t>(std::trunc(width * scale + 0.5));
    const auto fittedHeight = static_cast<uint32_t>(std::trunc(height * scale + 0.5));
    const uint32_t offsetX = (resizedWidth - fittedWidth) / 2;
    const uint32_t offsetY = (resizedHeight - fittedHeight) / 2;

    dstStorage_.setSize(resizedWidth, resizedHeight);
    dstBuffer_.adopt(dstStorage_);
    const SurfaceDescriptor destination = dstBuffer_.descriptor();
    const uint32_t pixelBytes = bytesPerPixel(format_);

    // Background bands reach one row or column into the image's place; the
    // scaled image is written over them afterwards.
    const uint3 fill = make_uint3(background[0], background[1], background[2]);
    auto fillBand = [&](uint64_t byteOffset, uint32_t bandWidth, uint32_t bandHeight) {
        SurfaceDescriptor band = advanced(destination, byteOffset);
        band.width = bandWidth;
        band.height = bandHeight;
        gpuMemset(executor(), band, fill);
    };
    if (offsetY != 0) {
        fillBand(0, resizedWidth, offsetY + 1);
        fillBand(uint64_t{resizedHeight - offsetY - 1} * destination.pitch, resizedWidth, offsetY + 1);
    }
    if (offsetX != 0) {
        const uint32_t rightStart = (resizedWidth - offsetX - 1) / 4 * 4;
        fillBand(0, offsetX + 1, resizedHeight);
        fillBand(uint64_t{rightStart} * pixelBytes, resizedWidth - rightStart, resizedHeight);
    }

    checkScale(scale, scale);
    if (offsetX == 0) {
        SurfaceDescriptor target = advanced(destination, uint64_t{offsetY} * destination.pitch);
        target.height = fittedHeight;
        pipeline_->run(source()->descriptor(), target, scale, scale);
        return;
    }
    centerBuffer_.setSize(fittedWidth, fittedHeight);
    const SurfaceDescriptor fitted = centerBuffer_.descriptor();
    pipeline_->run(source()->descriptor(), fitted, scale, scale);
    const void* sourcePlanes[] = {fitted.plane0, fitted.plane1, fitted.plane2};
    void* destinationPlanes[] = {destination.plane0, destination.plane1, destination.plane2};
    for (int plane = 0; plane < 3 && sourcePlanes[plane] != nullptr; ++plane) {
        gpuMemCopyWithOffset(executor(), destinationPlanes[plane], destination.pitch, sourcePlanes[plane], fitted.pitch,
                             offsetX * pixelBytes, offsetY, fittedWidth * pixelBytes, fittedHeight);
    }
}

}  // namespace quor
