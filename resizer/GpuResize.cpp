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
#include "resizer/LanczosWeights.h"
#include "resizer/VerticalResize.h"

#include "native/FilterPasses.h"
#include "native/LanczosWeights.h"

namespace quor {

namespace {

// The tables of one direction, by the executor that runs the passes; the
// kernel's launch is checked under `label`.
void generateWeights(Executor executor, ResizeDirection direction, const WeightTables& tables, uint32_t srcSize,
                     uint32_t dstSize, double scale, const char* label)
{
    if (executor == Executor::Native) {
        native::generateLanczosWeights(tables, srcSize, dstSize, scale);
        return;
    }
    generateLanczosWeights(direction, tables, srcSize, dstSize, scale);
    checkKernelLaunch(executor, label);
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

}  // namespace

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

GpuResize::GpuResize(Executor executor, quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
                     uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor)
    : executor_(executor),
      maxSrcWidth_(maxSrcWidth),
      maxSrcHeight_(maxSrcHeight),
      maxDstWidth_(maxDstWidth),
      maxDstHeight_(maxDstHeight),
      // The pipeline accepts 1 % more than the component's own limit.
      minScale_(1.0 / (maxScaleFactor * 1.01)),
      format_(format),
      scratch_(executor)
{
}

void GpuResize::allocate(double maxScaleFactor)
{
    // Laying out again would move the slices beyond the allocated block.
    if (scratch_.base() != nullptr) QUOR_THROW(QUOR_INTERNAL_ERROR);

    const double support = 3.0 * std::max(1.0, maxScaleFactor);
    // One tap more than the double-precision count covers the kernel's single-precision window.
    tapsV_ = maxTapCount(maxSrcHeight_, maxDstHeight_, minScale_, support) + 1;
    vFirst_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstHeight_});
    vEnd_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstHeight_});
    vWeights_.assign(scratch_, sizeof(float) * uint64_t{maxDstHeight_} * tapsV_);

    tapsH_ = maxTapCount(maxSrcWidth_, maxDstWidth_, minScale_, support) + 1;
    hFirst_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstWidth_});
    hEnd_.assign(scratch_, sizeof(int32_t) * uint64_t{maxDstWidth_});
    hWeights_.assign(scratch_, sizeof(float) * uint64_t{maxDstWidth_} * tapsH_);

    // The kernels' passes and rotations go through intermediate images; the
    // native executor filters row bands in place and needs none.
    if (executor_ != Executor::Native) {
        pass1Out_.assign(scratch_, uint64_t{pitch(format_, maxSrcWidth_)} * maxDstHeight_);
        transposed_.assign(scratch_, uint64_t{maxSrcWidth_} * pitch(format_, maxDstHeight_));
        pass2Out_.assign(scratch_, uint64_t{pitch(format_, maxDstHeight_)} * maxDstWidth_);
    }

    scratch_.allocateTraced(traceLog());
    cachedSrcWidth_ = cachedSrcHeight_ = cachedDstWidth_ = cachedDstHeight_ = 0;
}

void GpuResize::run(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, double scaleX, double scaleY)
{
    if (dst.width > maxDstWidth_ || dst.height > maxDstHeight_) QUOR_THROW(QUOR_INVALID_SIZE);
    // The scratch images are sized for the maximal source.
    if (src.width > maxSrcWidth_ || src.height > maxSrcHeight_) QUOR_THROW(QUOR_INVALID_SIZE);
    if (scaleX < minScale_ || scaleY < minScale_) QUOR_THROW(QUOR_INVALID_SIZE);

    // The scratch images exist once allocated, with the pitches of the pipeline's own format.
    if (scratch_.base() == nullptr || src.format != format_) QUOR_THROW(QUOR_INTERNAL_ERROR);
    dst_ = dst;

    // The planes of the planar formats are gray images of their sample size.
    SurfaceDescriptor plane = src;
    if (plane.format == QUOR_RGB12_PLANAR) plane.format = QUOR_I12;
    if (plane.format == QUOR_RGB16_PLANAR) plane.format = QUOR_I16;

    void* const sourcePlanes[] = {src.plane0, src.plane1, src.plane2};
    void* const destinationPlanes[] = {dst_.plane0, dst_.plane1, dst_.plane2};
    for (int p = 0; p < 3; ++p) {
        if (p > 0 && sourcePlanes[p] == nullptr) continue;
        plane.plane0 = sourcePlanes[p];
        resizePlane(plane, destinationPlanes[p], scaleX, scaleY);
    }
}

void GpuResize::resizePlane(const SurfaceDescriptor& src, void* dstPlane, double scaleX, double scaleY)
{
    const quorSurfaceFormat_t format = src.format;
    const uint32_t srcW = src.width, srcH = src.height;
    const uint32_t dstW = dst_.width, dstH = dst_.height;
    const bool needV = !(srcH == cachedSrcHeight_ && cachedDstHeight_ == dstH);
    const bool needH = !(srcW == cachedSrcWidth_ && cachedDstWidth_ == dstW);
    cachedSrcHeight_ = srcH;
    cachedSrcWidth_ = srcW;

    const WeightTables vertical{static_cast<int32_t*>(vFirst_.address()), static_cast<int32_t*>(vEnd_.address()),
                                static_cast<float*>(vWeights_.address()), tapsV_};
    const WeightTables horizontal{static_cast<int32_t*>(hFirst_.address()), static_cast<int32_t*>(hEnd_.address()),
                                  static_cast<float*>(hWeights_.address()), tapsH_};
    const auto horizontalWeights = [&] {
        if (!needH) return;
        generateWeights(executor_, ResizeDirection::Horizontal, horizontal, srcW, dstW, scaleX, "WeightGenerator 2");
        cachedDstWidth_ = dstW;
    };
    if (needV) {
        generateWeights(executor_, ResizeDirection::Vertical, vertical, srcH, dstH, scaleY, "WeightGenerator 1");
        cachedDstHeight_ = dstH;
    }
    const SurfaceDescriptor destination{format, dstPlane, nullptr, nullptr, dst_.pitch, dstW, dstH};

    // The native executor filters both directions in one pass over row bands
    // and needs no rotation and no scratch image.
    if (executor_ == Executor::Native) {
        horizontalWeights();
        native::resizePlane(nativePlane(src), nativePlane(destination), filterLayout(format), vertical, horizontal);
        return;
    }

    const SurfaceDescriptor pass1{format, pass1Out_.address(), nullptr, nullptr, pitch(format, srcW), srcW, dstH};
    verticalResize(FilterPass::First, src.plane0, src.pitch, pass1, vertical);
    checkKernelLaunch(executor_, "VerticalResizeKernel 1");

    // Source columns become rows, in reverse order.
    const SurfaceDescriptor transposed{format, transposed_.address(), nullptr, nullptr, pitch(format, dstH), dstH,
                                       srcW};
    rotate90Left(pass1, transposed, false);
    checkKernelLaunch(executor_, "TransposeKernel 1");

    horizontalWeights();
    const SurfaceDescriptor pass2{format, pass2Out_.address(), nullptr, nullptr, pitch(format, dstH), dstH, dstW};
    verticalResize(FilterPass::Second, transposed.plane0, transposed.pitch, pass2, horizontal);
    checkKernelLaunch(executor_, "VerticalResizeKernel 2");

    // Back to the source orientation; the reversed column order cancels out.
    rotate90Right(pass2, destination, false);
    checkKernelLaunch(executor_, "TransposeKernel");
}

}  // namespace quor
