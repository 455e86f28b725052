// The resize pipeline of one resize component: it owns the scratch device
// memory and turns a source surface into a destination surface of another size
// with two vertical Lanczos passes and two rotations:
//   vertical weights, filter columns, rotate left,
//   horizontal weights, filter the rotated rows, rotate right.
// One Lanczos pass shrinks by at most lanczos::kMaxLanczosFactor; beyond it
// an exact box reduction by a whole number of samples comes first, in both
// directions at once, and the Lanczos pass resamples the box image (its
// boxes laid from the top edge and, as the kernels filter the horizontal
// direction from the right edge, from the right edge).
// Weight tables persist between runs and are generated again only when what
// they are made for changes (TableGeometry). The native executor computes the
// same tables and bytes with one band pass per plane and no rotation
// (native/FilterPasses.h), so under it the pipeline has no intermediate
// images but the box image.
// A small 8-bit source (an icon, enlarged many times) is filtered in 16-bit
// samples (lanczos/WideSamples.h): widened into one I16 plane a channel, run
// through the I16 pipeline plane by plane and narrowed back, so that the
// lobes' overshoot at hard edges survives between the passes. An image with
// straight alpha takes the same road in premultiplied 16-bit samples
// (lanczos/PremultipliedSamples.h): premultiplied into one I16 plane a
// channel, filtered plane by plane and made straight again. The native
// executor filters an 8-bit one without a box stage in one band pass that
// premultiplies as it reads and makes each band of results straight.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/Executor.h"
#include "core/MemSpace.h"
#include "core/SurfaceDescriptor.h"
#include "lanczos/WeightTables.h"
#include "quorsdk.h"

namespace quor {

// Largest number of source samples (hi - lo) that one of dstMax output samples
// can take at scale minScale with a filter half-width of `support` samples,
// all in double precision; 0 when dstMax is 0.
uint32_t maxTapCount(uint32_t srcMax, uint32_t dstMax, double minScale, double support);

// The stages of one direction of a run.
struct DirectionStages {
    // Source samples per box sample; 1 when this direction has no box stage.
    uint32_t box = 1;
    // The Lanczos pass, from the ceil(srcSize / box) samples of the source or
    // the box image (origin still 0).
    TableGeometry tables;
    // The samples of the pass's source that the windows reach, in the order
    // of the tables: [windowFirst, windowEnd).
    int32_t windowFirst = 0, windowEnd = 0;
    // The first source sample the source surface holds (a band's first row).
    uint32_t held = 0;
};

// Source samples [first, end).
struct SampleRange {
    uint32_t first = 0, end = 0;
};

// The source samples that the windows of `stages` (a direction that is not
// reversed, made for srcSize samples) reach, widened to whole boxes where a
// box stage runs.
SampleRange reachedSamples(const DirectionStages& stages, uint32_t srcSize);

// The rows of a taller image that a source surface holds: its first row is
// row `first` of an image `height` rows tall. A height of 0: the surface is
// the whole image.
struct HeldRows {
    uint32_t first = 0;
    uint32_t height = 0;
};

// The stages of dstSize output samples from `offset` on of srcSize samples
// scaled by `scale`, the tables' row stride being `taps`. A shrink ratio
// (1 / scale) above lanczos::kMaxLanczosFactor makes a box of
// ceil(ratio / kMaxLanczosFactor) samples, and the Lanczos pass scales the
// box image by scale x box, so that output i keeps its centre at (i + 0.5) /
// scale source samples. A reversed direction's tables count from the far end
// of the scaled image (the horizontal one, which the kernels filter rotated);
// that image is trunc(srcSize x scale + 0.5) samples long, or as long as the
// window reaches. QUOR_INVALID_SIZE when it is too long for the tables' indices.
DirectionStages directionStages(uint32_t srcSize, uint32_t dstSize, double scale, uint32_t offset, bool reversed,
                                uint32_t taps);

// The smallest source side that earlier versions took: their results keep
// their bytes, so only a source with a side below it is filtered in 16-bit
// samples.
constexpr uint32_t kSmallestKeptSource = 32;

// Whether a source of the format and size is filtered in 16-bit samples:
// I8 and RGB8 with a side below kSmallestKeptSource.
bool filtersWide(quorSurfaceFormat_t format, uint32_t srcWidth, uint32_t srcHeight);

class GpuResize {
public:
    // Stores the executor and the limits; allocates nothing.
    GpuResize(Executor executor, quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
              uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor);
    GpuResize(const GpuResize&) = delete;
    GpuResize& operator=(const GpuResize&) = delete;

    // Sizes the weight tables (the vertical ones for windows anywhere in a
    // taller image, so that bands of it fit), (for the kernels) the intermediate images,
    // for a maxScaleFactor above lanczos::kMaxLanczosFactor the box image and,
    // when the maximal source is filtered in 16-bit samples (filtersWide) or
    // the format has alpha (and is not filtered in the native executor's one
    // pass only), the 16-bit source and result planes, and allocates the
    // scratch block (traced). QUOR_INTERNAL_ERROR when
    // already allocated or when a window could outgrow the weight kernels'
    // taps, QUOR_INSUFFICIENT_DEVICE_MEMORY when the device is short.
    void allocate(double maxScaleFactor);
    // Laid-out size of the scratch block in bytes.
    uint64_t getSize() const { return scratch_.size(); }

    // Resizes every plane of src into dst, in 16-bit samples when the
    // component's maximal source is filtered so or has alpha; scaleX and scaleY are the
    // destination / source ratios. dst may be a window of the scaled image:
    // its first column is column offsetX of that image, its first row row
    // offsetY, and every sample is the one of the whole image. src may hold
    // only some rows of the image (`held`): the scale and the windows are
    // those of the whole image, and the held rows must cover what the
    // windows of dst's rows reach (reachedSamples); such a band is filtered
    // in 16-bit samples only when the component's maximal source and the
    // whole image both are. QUOR_INVALID_SIZE for sizes
    // above the maxima, a scale below minScale(), a window that starts beyond
    // the scaled image, held rows that do not cover the windows or a window
    // wider than the tables hold, or a box stage the scratch block was not sized for;
    // QUOR_INTERNAL_ERROR for a source format other than the pipeline's, a
    // format the kernels do not handle or a failed launch, also before a
    // successful allocate(). Queues the work and returns.
    void run(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, double scaleX, double scaleY,
             uint32_t offsetX = 0, uint32_t offsetY = 0, HeldRows held = {});

    // Releases the scratch block; QUOR_INTERNAL_ERROR when the device refuses.
    // The destructor releases it silently.
    void release() { scratch_.release(); }

    double minScale() const { return minScale_; }
    uint32_t tapsV() const { return tapsV_; }
    uint32_t tapsH() const { return tapsH_; }

private:
    // One gray or RGB8 plane (src.plane0) into dstPlane at the stored
    // destination size, through the box stage when `boxed`.
    void resizePlane(const SurfaceDescriptor& src, void* dstPlane, const DirectionStages& h,
                     const DirectionStages& v, bool boxed);
    // src through the 16-bit planes into dst_: widened and narrowed, or
    // premultiplied and made straight again.
    void resizeWide(const SurfaceDescriptor& src, const DirectionStages& h, const DirectionStages& v, bool boxed);
    // Raises QUOR_INVALID_SIZE unless src holds every row the windows of a
    // band reach and the tables' stride holds each window whole.
    void checkBand(const SurfaceDescriptor& src, const DirectionStages& v, uint32_t imageHeight) const;
    // src (8-bit, with alpha) into dst_ in one premultiplying band pass of the native executor.
    void resizePremultiplied(const SurfaceDescriptor& src, const DirectionStages& h, const DirectionStages& v);
    // The tables of one direction, unless they hold `geometry` already.
    void weights(bool vertical, const TableGeometry& geometry);
    // The scratch block's tables of one direction.
    WeightTables tables(bool vertical);

    Executor executor_;
    uint32_t maxSrcWidth_, maxSrcHeight_, maxDstWidth_, maxDstHeight_;
    double minScale_;
    quorSurfaceFormat_t format_;
    // What the tables of each direction hold; none before the first run and after a failed generation.
    std::optional<TableGeometry> cachedV_, cachedH_;
    // Row strides of the weight tables.
    uint32_t tapsV_ = 0, tapsH_ = 0;
    // Largest box image, in pixels; 0 when there is none.
    uint32_t boxMaxWidth_ = 0, boxMaxHeight_ = 0;
    // Whether runs filter in 16-bit samples (filtersWide of the maximal source).
    bool wide_ = false;
    // Whether the format has alpha, filtered premultiplied in 16-bit planes.
    bool alpha_ = false;
    SurfaceDescriptor dst_{};
    DeviceSlice vFirst_, vEnd_, vWeights_;
    DeviceSlice hFirst_, hEnd_, hWeights_;
    DeviceSlice pass1Out_, transposed_, pass2Out_;
    DeviceSlice boxImage_;
    // One 16-bit source and one result plane a channel.
    std::array<DeviceSlice, 4> wideSource_, wideResult_;
    MemSpace scratch_;
};

}  // namespace quor
