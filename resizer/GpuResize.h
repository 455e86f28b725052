// The resize pipeline of one resize component: it owns the scratch device
// memory and turns a source surface into a destination surface of another size
// with two vertical Lanczos passes and two rotations:
//   vertical weights, filter columns, rotate left,
//   horizontal weights, filter the rotated rows, rotate right.
// Weight tables persist between runs and are generated again only when the
// sizes of their direction change. The native executor computes the same
// tables and bytes with one band pass per plane and no rotation
// (native/FilterPasses.h), so under it the pipeline has no intermediate images.
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "core/MemSpace.h"
#include "core/SurfaceDescriptor.h"
#include "quorsdk.h"

namespace quor {

// Largest number of source samples (hi - lo) that one of dstMax output samples
// can take at scale minScale with a filter half-width of `support` samples,
// all in double precision; 0 when dstMax is 0.
uint32_t maxTapCount(uint32_t srcMax, uint32_t dstMax, double minScale, double support);

class GpuResize {
public:
    // Stores the executor and the limits; allocates nothing.
    GpuResize(Executor executor, quorSurfaceFormat_t format, uint32_t maxSrcWidth, uint32_t maxSrcHeight,
              uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor);
    GpuResize(const GpuResize&) = delete;
    GpuResize& operator=(const GpuResize&) = delete;

    // Sizes the weight tables and (for the kernels) the intermediate images
    // for the maxima and allocates the scratch block (traced). QUOR_INTERNAL_ERROR when already
    // allocated, QUOR_INSUFFICIENT_DEVICE_MEMORY when the device is short.
    void allocate(double maxScaleFactor);
    // Laid-out size of the scratch block in bytes.
    uint64_t getSize() const { return scratch_.size(); }

    // Resizes every plane of src into dst; scaleX and scaleY are the
    // destination / source ratios. QUOR_INVALID_SIZE for sizes above the
    // maxima or a scale below minScale(); QUOR_INTERNAL_ERROR for a source
    // format other than the pipeline's, a format the kernels do not handle or
    // a failed launch, also before a successful allocate(). Queues the work and returns.
    void run(const SurfaceDescriptor& src, const SurfaceDescriptor& dst, double scaleX, double scaleY);

    // Releases the scratch block; QUOR_INTERNAL_ERROR when the device refuses.
    // The destructor releases it silently.
    void release() { scratch_.release(); }

    double minScale() const { return minScale_; }
    uint32_t tapsV() const { return tapsV_; }
    uint32_t tapsH() const { return tapsH_; }

private:
    // One gray or RGB8 plane (src.plane0) into dstPlane at the stored destination size.
    void resizePlane(const SurfaceDescriptor& src, void* dstPlane, double scaleX, double scaleY);

    Executor executor_;
    uint32_t maxSrcWidth_, maxSrcHeight_, maxDstWidth_, maxDstHeight_;
    double minScale_;
    quorSurfaceFormat_t format_;
    // Source sizes of the last run and the destination sizes the weights were made for.
    uint32_t cachedSrcWidth_ = 0, cachedSrcHeight_ = 0;
    uint32_t cachedDstWidth_ = 0, cachedDstHeight_ = 0;
    // Row strides of the weight tables.
    uint32_t tapsV_ = 0, tapsH_ = 0;
    SurfaceDescriptor dst_{};
    DeviceSlice vFirst_, vEnd_, vWeights_;
    DeviceSlice hFirst_, hEnd_, hWeights_;
    DeviceSlice pass1Out_, transposed_, pass2Out_;
    MemSpace scratch_;
};

}  // namespace quor
