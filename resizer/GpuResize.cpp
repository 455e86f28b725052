#include "resizer/GpuResize.h"

#include <algorithm>
#include <cmath>

#include "core/CudaHelpers.h"
#include "core/FormatTraits.h"
#include "core/Rotate90Left.h"
#include "core/Rotate90Right.h"
#include "core/SurfaceFormat.h"
#include "core/TraceLog.h"
#include "core/quorException.h"
#include "lanczos/LanczosArithmetic.h"
#include "resizer/BoxReduce.h"
#include "resizer/LanczosWeights.h"
#include "resizer/PremultipliedSamples.h"
#include "resizer/VerticalResize.h"
#include "resizer/WideSamples.h"

#include "native/BoxReduce.h"
#include "native/FilterPasses.h"
#include "native/LanczosWeights.h"
#include "native/PremultipliedSamples.h"
#include "native/WideSamples.h"

namespace quor {

namespace {

// The pipeline accepts 1 % more than the component's own limit.
constexpr double kScaleMargin = 1.01;

// The samples a window of dstMax outputs reaches in one direction at the
// largest Lanczos factor: 40 (dstMax - 1) between the first and the last
// centre, half a window of 3 x 40 on either side, and their rounding.
uint32_t windowReach(uint32_t dstMax)
{
    return static_cast<uint32_t>(
        std::min<uint64_t>(UINT32_MAX, static_cast<uint64_t>(lanczos::kMaxLanczosFactor) * (uint64_t{dstMax} + 6)));
}

// The native passes' view of a plane format: the formats the filter kernels
// take (gray planes and RGB8 rows) and no other, which is QUOR_INTERNAL_ERROR.
native::SampleLayout filterLayout(quorSurfaceFormat_t format)
{
    const FormatTraits& f = traits(format);
    const bool gray = f.channels == 1 && f.bits <= 16;
    if (!gray && format != QUOR_RGB8) QUOR_THROW(QUOR_INTERNAL_ERROR);
    return {f.bytesPerSample, f.channels, maxSampleValue(format)};
}

native::Plane nativePlane(const SurfaceDescriptor& surface)
{
    return {surface.plane0, surface.pitch, surface.width, surface.height};
}

void* advanced(void* plane, uint64_t bytes) { return static_cast<unsigned char*>(plane) + bytes; }

// Whether the native executor filters the format's images in one premultiplying pass (without a box stage).
bool premultipliesAsRead(Executor executor, quorSurfaceFormat_t format)
{
    return executor == Executor::Native && hasAlpha(format) && traits(format).bytesPerSample == 1;
}

}  // namespace

bool filtersWide(quorSurfaceFormat_t format, uint32_t srcWidth, uint32_t srcHeight)
{
    return (format == QUOR_I8 || format == QUOR_RGB8) &&
           (srcWidth < kSmallestKeptSource || srcHeight < kSmallestKeptSource);
}

uint32_t maxTapCount(uint32_t srcMax, uint32_t dstMax, double minScale, double support)
{
    double largest = 0.0;
    for (uint32_t i = 0; i < dstMax; ++i) {
        const double centre = (i + 0.5) / minScale;
        const double lo = std::max(0.0, std::trunc(centre - support + 0.5));
        const double hi = std::min(static_cast<double>(srcMax), std::trunc(centre + support + 0.5));
        largest = std::max(largest, hi - lo);
    }
    return static_cast<uint32_t>(largest);
}

DirectionStages directionStages(uint32_t srcSize, uint32_t dstSize, double scale, uint32_t offset, bool reversed,
                                uint32_t taps)
{
    DirectionStages stages;
    const double ratio = 1.0 / scale;
    if (ratio > lanczos::kMaxLanczosFactor) {
        stages.box = static_cast<uint32_t>(std::min<double>(srcSize, std::ceil(ratio / lanczos::kMaxLanczosFactor)));
    }
    const uint32_t samples = static_cast<uint32_t>((uint64_t{srcSize} + stages.box - 1) / stages.box);

    const double scaled = std::trunc(srcSize * scale + 0.5);
    QUOR_REQUIRE_REASON(offset == 0 || offset < scaled, QUOR_INVALID_SIZE,
                        "window offset %u is beyond the scaled image of %.0f samples", offset, scaled);
    const double whole = std::max(scaled, static_cast<double>(offset) + dstSize);
    QUOR_REQUIRE_REASON(whole <= INT32_MAX, QUOR_INVALID_SIZE, "the scaled image of %.0f samples is above the maximum of %d",
                        whole, INT32_MAX);
    const double first = reversed ? whole - dstSize - offset : offset;
    stages.tables = {samples, dstSize, scale * stages.box, static_cast<int32_t>(first), 0};

    // The reach of the first and the last output's windows, as the generators compute them.
    const lanczos::WindowShape shape = lanczos::windowShape(stages.tables.scale);
    const int stride = static_cast<int>(taps), size = static_cast<int>(samples);
    stages.windowFirst = lanczos::sampleWindow(stages.tables.offset, shape, stride, size).first;
    stages.windowEnd = dstSize == 0 ? stages.windowFirst
                                    : lanczos::sampleWindow(stages.tables.offset + static_cast<int>(dstSize) - 1,
                                                            shape, stride, size)
                                          .end;
    return stages;
}

SampleRange reachedSamples(const DirectionStages& stages, uint32_t srcSize)
{
    const uint64_t first = uint64_t(std::max(stages.windowFirst, 0)) * stages.box;
    const uint64_t end = uint64_t(std::max(stages.windowEnd, 0)) * stages.box;
    return {static_cast<uint32_t>(std::min<uint64_t>(first, srcSize)),
            static_cast<uint32_t>(std::min<uint64_t>(end, srcSize))};
}

GpuResize::GpuResize(Executor executor, quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                     uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor)
    : executor_(executor),
      maxSrcWidth_(maxSrcWidth),
      maxSrcHeight_(maxSrcHeight),
      maxDstWidth_(maxDstWidth),
      maxDstHeight_(maxDstHeight),
      minScale_(1.0 / (maxScaleFactor * kScaleMargin)),
      format_(format),
      scratch_(executor)
{
}

void GpuResize::allocate(double maxScaleFactor)
{
    // Laying out again would move the slices beyond the allocated block.
    if (scratch_.base() != nullptr) QUOR_THROW(QUOR_INTERNAL_ERROR);

    // The largest factor a Lanczos pass runs at: the 1 % beyond the
    // component's limit that the pipeline accepts, and never more than
    // kMaxLanczosFactor (a box stage takes the rest). The tables hold the
    // windows of that factor whole.
    const double lanczosFactor = std::min(maxScaleFactor * kScaleMargin, lanczos::kMaxLanczosFactor);
    const double support = 3.0 * std::max(1.0, lanczosFactor);
    // One tap more than the double-precision count covers the kernel's single-precision window.
    tapsV_ = maxTapCount(maxSrcHeight_, maxDstHeight_, 1.0 / lanczosFactor, support) + 1;
    // A band's rows lie anywhere in a taller image, where a window is as wide
    // as the filter, not cut at the ends of maxSrcHeight rows: ceil(2 x
    // support) samples at most (a rarer single-precision one more is refused
    // by the band's run), and never more than the rows the band holds.
    tapsV_ = std::max(tapsV_, std::min(maxSrcHeight_, static_cast<uint32_t>(std::ceil(2.0 * support))));
    tapsH_ = maxTapCount(maxSrcWidth_, maxDstWidth_, 1.0 / lanczosFactor, support) + 1;
    const uint32_t widest = std::max(tapsV_, tapsH_);
    if (widest > static_cast<uint32_t>(lanczos::kMaxTaps)) {
        QUOR_THROW_REASON(QUOR_INTERNAL_ERROR, "a weight window of %u taps is above the %d the weight kernels hold",
                          widest, lanczos::kMaxTaps);
    }
    vFirst_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstHeight_});
    vEnd_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstHeight_});
    vWeights_.assign(scratch_, sizeof(float) * uint64_t{maxDstHeight_} * tapsV_);
    hFirst_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstWidth_});
    hEnd_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstWidth_});
    hWeights_.assign(scratch_, sizeof(float) * uint64_t{maxDstWidth_} * tapsH_);

    // The planes filtered in 16-bit samples: one widened or premultiplied
    // source and one result plane a channel. The native executor's one-pass
    // premultiplying filter needs them only for runs with a box stage.
    wide_ = filtersWide(format_, maxSrcWidth_, maxSrcHeight_);
    alpha_ = hasAlpha(format_);
    const bool boxes = maxScaleFactor > lanczos::kMaxLanczosFactor;
    wideSource_ = wideResult_ = {};
    if (wide_ || (alpha_ && (boxes || !premultipliesAsRead(executor_, format_)))) {
        for (uint32_t c = 0; c < traits(format_).channels; ++c) {
            wideSource_[c].assign(scratch_, uint64_t{pitch(QUOR_I16, maxSrcWidth_)} * maxSrcHeight_);
            wideResult_[c].assign(scratch_, uint64_t{pitch(QUOR_I16, maxDstWidth_)} * maxDstHeight_);
        }
    }

    // Bytes of a row of `width` samples of the planes the passes filter: the
    // format's, or I16 ones when they are wider (an I8 source filtered wide);
    // always I16 ones for a format with alpha.
    const auto planePitch = [this](uint32_t width) {
        if (alpha_) return pitch(QUOR_I16, width);
        return std::max(pitch(format_, width), wide_ ? pitch(QUOR_I16, width) : 0u);
    };

    // The kernels' passes and rotations go through intermediate images; the
    // native executor filters row bands in place and needs none.
    if (executor_ != Executor::Native) {
        pass1Out_.assign(scratch_, uint64_t{planePitch(maxSrcWidth_)} * maxDstHeight_);
        transposed_.assign(scratch_, uint64_t{maxSrcWidth_} * planePitch(maxDstHeight_));
        pass2Out_.assign(scratch_, uint64_t{planePitch(maxDstHeight_)} * maxDstWidth_);
    }
    // The box image holds what the windows of the largest result reach, never more than the source.
    boxMaxWidth_ = boxMaxHeight_ = 0;
    if (boxes) {
        boxMaxWidth_ = std::min(maxSrcWidth_, windowReach(maxDstWidth_));
        boxMaxHeight_ = std::min(maxSrcHeight_, windowReach(maxDstHeight_));
        boxImage_.assign(scratch_, uint64_t{planePitch(boxMaxWidth_)} * boxMaxHeight_);
    }

    scratch_.allocateTraced(traceLog());
    cachedV_.reset();
    cachedH_.reset();
}

void GpuResize::run(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, double scaleX, double scaleY,
                    uint32_t offsetX, uint32_t offsetY, HeldRows held)
{
    if (dst.width > maxDstWidth_ || dst.height > maxDstHeight_) QUOR_THROW(QUOR_INVALID_SIZE);
    // The scratch images are sized for the maximal source.
    if (src.width > maxSrcWidth_ || src.height > maxSrcHeight_) QUOR_THROW(QUOR_INVALID_SIZE);
    if (scaleX < minScale_ || scaleY < minScale_) QUOR_THROW(QUOR_INVALID_SIZE);

    // The scratch images exist once allocated, with the pitches of the pipeline's own format.
    if (scratch_.base() == nullptr || src.format != format_) QUOR_THROW(QUOR_INTERNAL_ERROR);

    const bool band = held.height != 0;
    const uint32_t imageHeight = band ? held.height : src.height;
    QUOR_REQUIRE_REASON(uint64_t{held.first} + src.height <= imageHeight, QUOR_INVALID_SIZE,
                        "rows %u to %u are outside the image of %u rows", held.first, held.first + src.height,
                        imageHeight);
    const DirectionStages h = directionStages(src.width, dst.width, scaleX, offsetX, true, tapsH_);
    DirectionStages v = directionStages(imageHeight, dst.height, scaleY, offsetY, false, tapsV_);
    v.held = held.first;
    v.tables.origin = static_cast<int32_t>(held.first);
    if (band) checkBand(src, v, imageHeight);
    const bool boxed = h.box > 1 || v.box > 1;
    if (boxed) {
        QUOR_REQUIRE_REASON(boxMaxWidth_ != 0, QUOR_INVALID_SIZE,
                            "shrinking by %.3f needs a box stage, which a scale factor up to %g has none of",
                            std::max(1.0 / scaleX, 1.0 / scaleY), 1.0 / (minScale_ * kScaleMargin));
        const int32_t columns = h.windowEnd - h.windowFirst, rows = v.windowEnd - v.windowFirst;
        if (columns <= 0 || rows <= 0 || static_cast<uint32_t>(columns) > boxMaxWidth_ ||
            static_cast<uint32_t>(rows) > boxMaxHeight_) {
            QUOR_THROW_REASON(QUOR_INTERNAL_ERROR, "a box image of %d x %d samples is outside the %u x %u laid out",
                              columns, rows, boxMaxWidth_, boxMaxHeight_);
        }
    }
    dst_ = dst;
    if (premultipliesAsRead(executor_, format_) && !boxed) {
        resizePremultiplied(src, h, v);
        return;
    }
    // A band is filtered as its whole image is.
    if ((wide_ && filtersWide(format_, src.width, imageHeight)) || alpha_) {
        resizeWide(src, h, v, boxed);
        return;
    }

    // The planes of the planar formats are gray images of their sample size.
    SurfaceDescriptor plane = src;
    if (plane.format == QUOR_RGB12_PLANAR) plane.format = QUOR_I12;
    if (plane.format == QUOR_RGB16_PLANAR) plane.format = QUOR_I16;

    void* const sourcePlanes[] = {src.plane0, src.plane1, src.plane2};
    void* const destinationPlanes[] = {dst_.plane0, dst_.plane1, dst_.plane2};
    for (int p = 0; p < 3; ++p) {
        if (p > 0 && sourcePlanes[p] == nullptr) continue;
        plane.plane0 = sourcePlanes[p];
        resizePlane(plane, destinationPlanes[p], h, v, boxed);
    }
}

void GpuResize::checkBand(const SurfaceDescriptor& src, const DirectionStages& v, uint32_t imageHeight) const
{
    const SampleRange reached = reachedSamples(v, imageHeight);
    const uint32_t end = v.held + src.height;
    QUOR_REQUIRE_REASON(v.held <= reached.first && reached.end <= end, QUOR_INVALID_SIZE,
                        "the source rows %u to %u do not cover the rows %u to %u the band's windows reach", v.held,
                        end, reached.first, reached.end);
    // The tables' stride holds the filter's width (allocate); a window one
    // row wider in single precision would be cut, which changes the bytes.
    const lanczos::WindowShape shape = lanczos::windowShape(v.tables.scale);
    for (uint32_t i = 0; i < v.tables.dstSize; ++i) {
        const lanczos::SampleWindow window = lanczos::sampleWindow(
            v.tables.offset + static_cast<int>(i), shape, lanczos::kMaxTaps, static_cast<int>(v.tables.srcSize));
        QUOR_REQUIRE_REASON(window.end - window.first <= static_cast<int>(tapsV_), QUOR_INVALID_SIZE,
                            "a window of %d rows is wider than the %u the component's tables hold",
                            window.end - window.first, tapsV_);
    }
}

void GpuResize::resizeWide(const SurfaceDescriptor& src, const DirectionStages& h, const DirectionStages& v,
                           bool boxed)
{
    const SurfaceDescriptor destination = dst_;
    const uint32_t channels = traits(format_).channels;
    const uint32_t sampleBytes = traits(format_).bytesPerSample;
    void* sources[4] = {}, *results[4] = {};
    for (uint32_t c = 0; c < channels; ++c) {
        sources[c] = wideSource_[c].address();
        results[c] = wideResult_[c].address();
    }
    const uint32_t sourcePitch = pitch(QUOR_I16, src.width), resultPitch = pitch(QUOR_I16, destination.width);
    const auto planes = [channels](void* const* addresses, uint32_t planePitch, uint32_t width, uint32_t height) {
        std::array<native::Plane, 4> list{};
        for (uint32_t c = 0; c < channels; ++c) list[c] = {addresses[c], planePitch, width, height};
        return list;
    };

    const auto sourcePlanes = planes(sources, sourcePitch, src.width, src.height);
    if (executor_ == Executor::Native && alpha_) {
        native::premultiplySamples(nativePlane(src), channels, sampleBytes, sourcePlanes.data());
    } else if (executor_ == Executor::Native) {
        native::widenSamples(nativePlane(src), channels, sourcePlanes.data());
    } else if (alpha_) {
        premultiplySamples(src, sources, sourcePitch);
        checkKernelLaunch(executor_, "PremultiplyKernel");
    } else {
        widenSamples(src, sources, sourcePitch);
        checkKernelLaunch(executor_, "WidenKernel");
    }

    // Each channel through the I16 pipeline, into its result plane.
    SurfaceDescriptor plane{QUOR_I16, nullptr, nullptr, nullptr, sourcePitch, src.width, src.height};
    dst_ = {QUOR_I16, nullptr, nullptr, nullptr, resultPitch, destination.width, destination.height};
    for (uint32_t c = 0; c < channels; ++c) {
        plane.plane0 = sources[c];
        resizePlane(plane, results[c], h, v, boxed);
    }
    dst_ = destination;

    const auto resultPlanes = planes(results, resultPitch, destination.width, destination.height);
    if (executor_ == Executor::Native && alpha_) {
        native::unpremultiplySamples(resultPlanes.data(), channels, sampleBytes, nativePlane(destination));
    } else if (executor_ == Executor::Native) {
        native::narrowSamples(resultPlanes.data(), channels, nativePlane(destination));
    } else if (alpha_) {
        unpremultiplySamples(results, resultPitch, destination);
        checkKernelLaunch(executor_, "UnpremultiplyKernel");
    } else {
        narrowSamples(results, resultPitch, destination);
        checkKernelLaunch(executor_, "NarrowKernel");
    }
}

void GpuResize::resizePremultiplied(const SurfaceDescriptor& src, const DirectionStages& h, const DirectionStages& v)
{
    weights(true, v.tables);
    weights(false, h.tables);
    native::resizePlane(nativePlane(src), nativePlane(dst_), {1, traits(format_).channels, 65535, true}, tables(true),
                        tables(false));
}

WeightTables GpuResize::tables(bool vertical)
{
    return vertical ? WeightTables{static_cast<int32_t*>(vFirst_.address()), static_cast<int32_t*>(vEnd_.address()),
                                   static_cast<float*>(vWeights_.address()), tapsV_}
                    : WeightTables{static_cast<int32_t*>(hFirst_.address()), static_cast<int32_t*>(hEnd_.address()),
                                   static_cast<float*>(hWeights_.address()), tapsH_};
}

void GpuResize::weights(bool vertical, const TableGeometry& geometry)
{
    std::optional<TableGeometry>& cached = vertical ? cachedV_ : cachedH_;
    if (cached == geometry) return;
    cached.reset();
    const WeightTables tables = this->tables(vertical);
    if (executor_ == Executor::Native) {
        native::generateLanczosWeights(tables, geometry);
    } else {
        generateLanczosWeights(vertical ? ResizeDirection::Vertical : ResizeDirection::Horizontal, tables, geometry);
        checkKernelLaunch(executor_, vertical ? "WeightGenerator 1" : "WeightGenerator 2");
    }
    cached = geometry;
}

void GpuResize::resizePlane(const SurfaceDescriptor& src, void* dstPlane, const DirectionStages& h,
                            const DirectionStages& v, bool boxed)
{
    const quorSurfaceFormat_t format = src.format;
    SurfaceDescriptor source = src;
    TableGeometry vertical = v.tables, horizontal = h.tables;
    if (boxed) {
        // The box samples the windows reach: rows in the vertical tables'
        // order, columns counted from the far end in the horizontal ones'.
        // The horizontal tables count from the right edge (the kernels
        // filter that direction rotated): its boxes are laid from the right
        // edge too, so that the box image's end is the source's, and the
        // first box of a row is the partial one.
        const uint32_t row0 = static_cast<uint32_t>(v.windowFirst);
        const uint32_t rows = static_cast<uint32_t>(v.windowEnd - v.windowFirst);
        // The source holds the image's rows from v.held on, which reach the
        // windows' boxes (checkBand).
        const uint32_t heldRow0 = row0 * v.box - v.held;
        const uint32_t columns = static_cast<uint32_t>(h.windowEnd - h.windowFirst);
        const uint32_t column0 = h.tables.srcSize - static_cast<uint32_t>(h.windowEnd);
        const uint32_t missing = h.tables.srcSize * h.box - src.width;  // left of the first box
        const uint32_t left = column0 == 0 ? 0 : column0 * h.box - missing;
        const uint32_t right = std::min(src.width, (column0 + columns) * h.box - missing);
        SurfaceDescriptor boxes = src;  // the source pixels of those box samples
        boxes.plane0 =
            advanced(src.plane0, uint64_t{heldRow0} * src.pitch + uint64_t{left} * bytesPerPixel(format));
        boxes.width = right - left;
        boxes.height = std::min(src.height - heldRow0, rows * v.box);
        const uint32_t skip = column0 == 0 ? missing : 0;
        source = {format, boxImage_.address(), nullptr, nullptr, pitch(format, columns), columns, rows};
        if (executor_ == Executor::Native) {
            native::boxReduce(nativePlane(boxes), nativePlane(source), filterLayout(format), h.box, v.box, skip);
        } else {
            boxReduce(boxes, source, h.box, v.box, skip);
            checkKernelLaunch(executor_, "BoxReduceKernel");
        }
        vertical.origin = v.windowFirst;
        horizontal.origin = h.windowFirst;
    }

    const uint32_t srcW = source.width;
    const uint32_t dstW = dst_.width, dstH = dst_.height;
    weights(true, vertical);
    const SurfaceDescriptor destination{format, dstPlane, nullptr, nullptr, dst_.pitch, dstW, dstH};
    const WeightTables verticalTables = tables(true), horizontalTables = tables(false);

    // The native executor filters both directions in one pass over row bands
    // and needs no rotation and no scratch image.
    if (executor_ == Executor::Native) {
        weights(false, horizontal);
        native::resizePlane(nativePlane(source), nativePlane(destination), filterLayout(format), verticalTables,
                            horizontalTables);
        return;
    }

    const SurfaceDescriptor pass1{format, pass1Out_.address(), nullptr, nullptr, pitch(format, srcW), srcW, dstH};
    verticalResize(FilterPass::First, source.plane0, source.pitch, pass1, verticalTables);
    checkKernelLaunch(executor_, "VerticalResizeKernel 1");

    // Source columns become rows, in reverse order.
    const SurfaceDescriptor transposed{format, transposed_.address(), nullptr, nullptr, pitch(format, dstH), dstH,
                                       srcW};
    rotate90Left(pass1, transposed, false);
    checkKernelLaunch(executor_, "TransposeKernel 1");

    weights(false, horizontal);
    const SurfaceDescriptor pass2{format, pass2Out_.address(), nullptr, nullptr, pitch(format, dstH), dstH, dstW};
    verticalResize(FilterPass::Second, transposed.plane0, transposed.pitch, pass2, horizontalTables);
    checkKernelLaunch(executor_, "VerticalResizeKernel 2");

    // Back to the source orientation; the reversed column order cancels out.
    rotate90Right(pass2, destination, false);
    checkKernelLaunch(executor_, "TransposeKernel");
}

}  // namespace quor
