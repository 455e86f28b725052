/*
 * Implements the resize component. initialize builds a GpuResize pipeline for the largest source,
 * the largest result and the largest shrink factor, and places the result surface in the
 * component's allocated region. Each transform checks the algorithm and the source size first. A
 * kept size makes dstBuffer_ adopt the source itself; otherwise the pipeline writes into
 * dstStorage_. That run is either a plain stretch, a cropped window of a larger scaled image, the
 * scaled image placed on background bands, or one band of rows. checkScale refuses any shrink
 * beyond the factor the pipeline was allocated for.
 */
#include "resizer/Resize.h"

#include <algorithm>
#include <cmath>

#include "core/Checks.h"
#include "core/FormatTraits.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core_common/GpuMemset.h"
#include "resizer/BandSource.h"
#include "resizer/FitLayout.h"
#include "resizer/OutputSize.h"

namespace quor {

namespace {

// This is the only resizeType that checkedSource accepts; every other value raises
// QUOR_INVALID_VALUE.
constexpr uint32_t kLanczos = 1;

// The descriptor moved `bytes` into every plane.
SurfaceDescriptor advanced(SurfaceDescriptor d, uint64_t bytes)
{
    // Null planes stay null, so a format with fewer planes keeps its missing planes missing. Every
    // present plane moves by the same byte count.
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
    // All checks run before any member changes, so a refused call leaves the earlier format,
    // factor and pipeline as they were.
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
    // Later transforms call checkScale against this same maxScaleFactor_, so no run asks the
    // pipeline for a larger shrink than it was sized for.
    pipeline_->allocate(maxScaleFactor);
    setSource(source);

    // The result takes the source buffer's format, not the format argument.
    dstBuffer_.init(maxDstWidth, maxDstHeight, source->format);
    // centerBuffer_ and dstStorage_ copy dstBuffer_'s limits, so a scaled image that fits the
    // result also fits the center buffer.
    centerBuffer_.init(dstBuffer_.maxWidth, dstBuffer_.maxHeight, dstBuffer_.format);
    dstStorage_.init(dstBuffer_.maxWidth, dstBuffer_.maxHeight, dstBuffer_.format);
    *destination = &dstBuffer_;

    allocate(traceLog());
    // This loop reads region1_ after allocate, so it relies on region1_ being assigned by then.
    // Both buffers then share one slice, so adopting dstStorage_ exposes the same memory through
    // dstBuffer_.
    for (quorDeviceSurfaceBuffer* buffer : {&dstBuffer_, &dstStorage_}) {
        buffer->holder = region1_.holder;
        buffer->offset = region1_.offset;
        buffer->sliceSize = region1_.size;
    }
}

void Resize::layout()
{
    // region1_ gets room for one full-size result surface in the result's format.
    region1_.assign(memory(), surfaceSize(dstBuffer_.format, dstBuffer_.maxWidth, dstBuffer_.maxHeight));
    centerBuffer_.assignSlice(memory());
}

void Resize::getAllocatedMemorySize(uint64_t& bytes) const
{
    AttachableComponent::getAllocatedMemorySize(bytes);
    // The pipeline's scratch block is counted on top of the attached buffers; before initialize
    // there is no pipeline and nothing is added.
    if (pipeline_) bytes += pipeline_->getSize();
}

void Resize::releaseMemory()
{
    if (pipeline_) pipeline_->release();
    AttachableComponent::releaseMemory();
}

const quorDeviceSurfaceBuffer* Resize::checkedSource(uint32_t resizeType) const
{
    TraceLog& trace = traceLog();
    trace.buffer("source buffer", sourceAddress());
    if (resizeType != kLanczos) {
        trace.message("Unsupported algorithm");
        QUOR_THROW_REASON(QUOR_INVALID_VALUE, "resize type %u is not QUOR_LANCZOS", resizeType);
    }
    // A source destroyed by its owner is refused before anything reads it.
    return source();
}

void Resize::checkSourceFrame(uint32_t resizeType, uint32_t width, uint32_t height) const
{
    const quorDeviceSurfaceBuffer* current = checkedSource(resizeType);
    checkInputWidth(width, current->width);
    checkInputHeight(height, current->height);
}

void Resize::checkScale(double scaleX, double scaleY) const
{
    // This is the formula shrinkRatio uses, so a chain created with shrinkRatio's factor passes
    // for the same sizes. Worked: scales 0.5 and 2 give inverses 2 and 0.5, so the ratio is 2.
    // Enlarging in both directions gives a ratio below 1.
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
    return stretch(width, height, resizedWidth, resizedHeight);
}

uint32_t Resize::stretch(uint32_t width, uint32_t height, uint32_t resizedWidth, uint32_t resizedHeight)
{
    checkSurfaceWidth(resizedWidth, dstBuffer_.maxWidth);
    checkMinWidth(resizedWidth, "output width");
    // Worked: 1920x1080 asked for 1920 x 0 or 1920 x 1080 skips the pipeline and the scale check,
    // and returns 1080.
    if (resizedWidth == width && (resizedHeight == 0 || resizedHeight == height)) {
        // The size is kept: the destination is the source surface itself.
        dstBuffer_.adopt(*source());
        return height;
    }
    // A zero height is derived here, after the kept-size test, so the derived value still goes
    // through the height checks.
    if (resizedHeight == 0) resizedHeight = derivedHeight(width, height, resizedWidth);
    checkSurfaceHeight(resizedHeight, dstBuffer_.maxHeight);
    checkMinHeight(resizedHeight, "output height");
    // Adopting dstStorage_ again is needed because an earlier kept-size call may have left
    // dstBuffer_ pointing at the source surface.
    dstBuffer_.adopt(dstStorage_);
    dstBuffer_.setSize(resizedWidth, resizedHeight);

    const double scaleX = static_cast<double>(resizedWidth) / width;
    const double scaleY = static_cast<double>(resizedHeight) / height;
    checkScale(scaleX, scaleY);
    pipeline_->run(source()->descriptor(), dstBuffer_.descriptor(), scaleX, scaleY);
    return resizedHeight;
}

void Resize::transformLayout(uint32_t resizeType, uint32_t width, uint32_t height, const quorResizeLayout_t& layout,
                             const uint16_t* background)
{
    checkSourceFrame(resizeType, width, height);
    // A made-up layout could place the image outside the result.
    checkLayout(layout);
    // When the scaled size equals the result, there is no pad and no crop. stretch then also
    // covers a kept size.
    if (layout.scaledWidth == layout.width && layout.scaledHeight == layout.height) {
        stretch(width, height, layout.width, layout.height);
        return;
    }
    checkSurfaceWidth(layout.width, dstBuffer_.maxWidth);
    checkSurfaceHeight(layout.height, dstBuffer_.maxHeight);
    checkMinWidth(layout.width, "output width");
    checkMinHeight(layout.height, "output height");
    // If the scaled image fits in both directions it is padded. Any larger side takes the cropped
    // window path below.
    if (layout.scaledWidth <= layout.width && layout.scaledHeight <= layout.height) {
        transformCenter(width, height, layout, background);
        return;
    }
    // A cover: only the result's window of the scaled image is computed,
    // each sample the one of the whole stretch to the scaled size.
    const double scaleX = static_cast<double>(layout.scaledWidth) / width;
    const double scaleY = static_cast<double>(layout.scaledHeight) / height;
    checkScale(scaleX, scaleY);
    dstBuffer_.adopt(dstStorage_);
    dstBuffer_.setSize(layout.width, layout.height);
    // cropX and cropY select which window of the virtual scaled image lands at the result's
    // origin.
    pipeline_->run(source()->descriptor(), dstBuffer_.descriptor(), scaleX, scaleY, layout.cropX, layout.cropY);
}

void Resize::transformBand(uint32_t resizeType, uint32_t width, uint32_t height, const quorResizeLayout_t& layout,
                           uint32_t srcFirstRow, uint32_t firstRow, uint32_t rowCount)
{
    const quorDeviceSurfaceBuffer* held = checkedSource(resizeType);
    checkInputWidth(width, held->width);
    // height is the whole image's height, not the held rows' count, so it is checked as an image
    // side rather than against the source.
    checkImageSide("input height", height);
    // The 64-bit sum cannot wrap. Worked: 256 held rows from row 768 of a 1024-row image give 1024
    // <= 1024, which passes.
    QUOR_REQUIRE_REASON(uint64_t{srcFirstRow} + held->height <= height, QUOR_INVALID_SIZE,
                        "the source's %u rows from row %u on are outside the image of %u rows", held->height,
                        srcFirstRow, height);
    checkBandLayout(layout, firstRow, rowCount);
    checkSurfaceWidth(layout.width, dstBuffer_.maxWidth);
    checkSurfaceHeight(rowCount, dstBuffer_.maxHeight);
    const bool kept = keepsSize(width, height, layout);
    const double scaleX = static_cast<double>(layout.scaledWidth) / width;
    const double scaleY = static_cast<double>(layout.scaledHeight) / height;
    if (kept) {
        // Worked: held rows 100 to 200 and band rows 150 to 180 pass. A band starting at row 90 is
        // refused, which also keeps firstRow - srcFirstRow from underflowing.
        QUOR_REQUIRE_REASON(srcFirstRow <= firstRow && firstRow + rowCount <= srcFirstRow + held->height,
                            QUOR_INVALID_SIZE, "the source rows %u to %u do not hold the kept rows %u to %u",
                            srcFirstRow, srcFirstRow + held->height, firstRow, firstRow + rowCount);
    } else {
        // The scale is checked only when the pipeline will filter; copied rows need no factor.
        checkScale(scaleX, scaleY);
    }
    dstBuffer_.adopt(dstStorage_);
    dstBuffer_.setSize(layout.width, rowCount);
    const SurfaceDescriptor destination = dstBuffer_.descriptor();
    if (!kept) {
        // cropY + firstRow places the band within the whole result. {srcFirstRow, height} tells
        // the pipeline where the held rows sit in the whole source.
        pipeline_->run(held->descriptor(), destination, scaleX, scaleY, layout.cropX, layout.cropY + firstRow,
                       {srcFirstRow, height});
        return;
    }
    // The result rows are source rows: copied from the held ones.
    const SurfaceDescriptor rows = advanced(held->descriptor(), uint64_t{firstRow - srcFirstRow} * held->pitch);
    const void* sourcePlanes[] = {rows.plane0, rows.plane1, rows.plane2};
    void* destinationPlanes[] = {destination.plane0, destination.plane1, destination.plane2};
    // The loop stops at the first null plane, so a format with one plane copies once.
    for (int plane = 0; plane < 3 && sourcePlanes[plane] != nullptr; ++plane) {
        gpuMemCopyWithOffset(executor(), destinationPlanes[plane], destination.pitch, sourcePlanes[plane], rows.pitch,
                             0, 0, layout.width * bytesPerPixel(format_), rowCount);
    }
}

void Resize::transformCenter(uint32_t width, uint32_t height, const quorResizeLayout_t& layout,
                             const uint16_t* background)
{
    const uint32_t scaledWidth = layout.scaledWidth, scaledHeight = layout.scaledHeight;
    checkMinWidth(scaledWidth, "scaled width");
    checkMinHeight(scaledHeight, "scaled height");
    // A format with alpha takes its colour from the background, opaque; no
    // background is transparent (all zeros).
    const bool alpha = hasAlpha(format_);
    // Alpha is set to the format's largest sample only when a background is given; otherwise it is
    // 0.
    const uint32_t padAlpha = alpha && background != nullptr ? maxSampleValue(format_) : 0;
    const uint16_t none[3] = {0, 0, 0};
    if (background == nullptr) background = none;
    // Alpha is excluded from the count. Worked: RGBA8 has 4 channels, so 3 values are checked
    // against 255; a gray format checks only background[0].
    for (uint32_t c = 0; c < channelCount(format_) - (alpha ? 1 : 0); ++c) {
        QUOR_REQUIRE_REASON(background[c] <= maxSampleValue(format_), QUOR_INVALID_VALUE,
                            "background value %u is above the largest sample %u of %s", background[c],
                            maxSampleValue(format_), surfaceFormatName(format_));
    }
    // Each direction has its own scale, so the image is the stretch to the scaled size.
    const double scaleX = static_cast<double>(scaledWidth) / width;
    const double scaleY = static_cast<double>(scaledHeight) / height;
    checkScale(scaleX, scaleY);
    traceLog().message("Resize Transform Center\n");

    dstStorage_.setSize(layout.width, layout.height);
    dstBuffer_.adopt(dstStorage_);
    const SurfaceDescriptor destination = dstBuffer_.descriptor();
    const uint32_t pixelBytes = bytesPerPixel(format_);

    // The background around the image, as bands of whole rows above and below
    // and of columns beside it. The fill writes whole 32-bit words, so a band
    // starts on a word and may reach into the image's place, which is written
    // afterwards.
    SurfaceDescriptor fillSurface = destination;
    // The gray formats of 10 to 16 bits share one layout of 16-bit samples.
    if (traits(format_).channels == 1 && traits(format_).bytesPerSample == 2) fillSurface.format = QUOR_I16;
    const uint3 fill = make_uint3(background[0], background[1], background[2]);
    auto fillBand = [&](uint32_t column, uint32_t row, uint32_t bandWidth, uint32_t bandHeight) {
        if (bandWidth == 0 || bandHeight == 0) return;
        SurfaceDescriptor band = advanced(fillSurface, uint64_t{row} * destination.pitch + uint64_t{column} * pixelBytes);
        band.width = bandWidth;
        band.height = bandHeight;
        gpuMemset(executor(), band, fill, padAlpha);
    };
    // below and right are the first row and column past the placed image.
    const uint32_t below = layout.padY + scaledHeight;
    const uint32_t right = layout.padX + scaledWidth;
    // The top and bottom bands span the full width. The left band covers only the image's rows, so
    // no pixel is filled twice.
    fillBand(0, 0, layout.width, layout.padY);
    fillBand(0, below, layout.width, layout.height - below);
    fillBand(0, layout.padY, layout.padX, scaledHeight);
    // Four pixels of any format are a whole number of words.
    const uint32_t rightStart = right / 4 * 4;
    // Worked: padX 10 and scaledWidth 101 give right 111 and rightStart 108. The band then covers
    // 3 image columns, which the later copy overwrites.
    if (right < layout.width) fillBand(rightStart, layout.padY, layout.width - rightStart, scaledHeight);

    // The scaled image spans the full width, so the pipeline writes straight into rows padY onward
    // with no copy through centerBuffer_.
    if (scaledWidth == layout.width) {
        // Whole rows: the pipeline writes into the destination's rows directly.
        SurfaceDescriptor target = advanced(destination, uint64_t{layout.padY} * destination.pitch);
        target.height = scaledHeight;
        pipeline_->run(source()->descriptor(), target, scaleX, scaleY);
        return;
    }
    // Otherwise the image is scaled into centerBuffer_ first and then copied into place after the
    // bands are filled.
    centerBuffer_.setSize(scaledWidth, scaledHeight);
    const SurfaceDescriptor scaled = centerBuffer_.descriptor();
    pipeline_->run(source()->descriptor(), scaled, scaleX, scaleY);
    const void* sourcePlanes[] = {scaled.plane0, scaled.plane1, scaled.plane2};
    void* destinationPlanes[] = {destination.plane0, destination.plane1, destination.plane2};
    for (int plane = 0; plane < 3 && sourcePlanes[plane] != nullptr; ++plane) {
        // The copy's offset is padX pixels in bytes and padY rows; it moves scaledWidth pixels of
        // each of the scaledHeight rows.
        gpuMemCopyWithOffset(executor(), destinationPlanes[plane], destination.pitch, sourcePlanes[plane], scaled.pitch,
                             layout.padX * pixelBytes, layout.padY, scaledWidth * pixelBytes, scaledHeight);
    }
}

}  // namespace quor
