#include "resizer/BoxReduce.h"

#include "core/FormatTraits.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "gpuruntime/kernel.h"
#include "lanczos/BoxMean.h"

namespace quor {

namespace {

constexpr unsigned kThreads = 128;

}  // namespace

// One thread per destination sample: grid.x covers the samples of a
// destination row, grid.y its rows. Boxes start at any pixel, so the samples
// are read one by one (pitches in samples); a box row is summed in 32 bits
// (at most 65535 samples of 65535), the box in 64.
template <typename Sample, unsigned Channels, unsigned Threads>
__global__ void __launch_bounds__(Threads)
    BoxReduceKernel(const Sample* src, uint32_t srcPitch, uint32_t srcWidth, uint32_t srcHeight, Sample* dst,
                    uint32_t dstPitch, uint32_t dstWidth, uint32_t boxWidth, uint32_t boxHeight, uint32_t skip)
{
    const uint32_t unit = blockIdx.x * Threads + threadIdx.x;
    if (unit >= dstWidth * Channels) return;
    const uint32_t pixel = unit / Channels, channel = unit % Channels;
    const uint32_t x0 = pixel == 0 ? 0 : pixel * boxWidth - skip, x1 = min(srcWidth, (pixel + 1) * boxWidth - skip);
    const uint32_t y0 = blockIdx.y * boxHeight, y1 = min(srcHeight, y0 + boxHeight);

    uint64_t sum = 0;
    for (uint32_t y = y0; y < y1; ++y) {
        const Sample* row = src + static_cast<size_t>(y) * srcPitch + channel;
        uint32_t rowSum = 0;
        for (uint32_t x = x0; x < x1; ++x) rowSum += row[static_cast<size_t>(x) * Channels];
        sum += rowSum;
    }
    dst[static_cast<size_t>(blockIdx.y) * dstPitch + unit] =
        static_cast<Sample>(lanczos::boxMean(sum, (x1 - x0) * (y1 - y0)));
}

namespace {

template <typename Sample, unsigned Channels>
void launchBoxReduce(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, uint32_t boxWidth,
                     uint32_t boxHeight, uint32_t skip)
{
    const uint32_t dstWidth = (skip + source.width + boxWidth - 1) / boxWidth;
    const uint32_t dstHeight = (source.height + boxHeight - 1) / boxHeight;
    const uint32_t units = dstWidth * Channels;
    gpu::launch(BoxReduceKernel<Sample, Channels, kThreads>, dim3((units + kThreads - 1) / kThreads, dstHeight, 1),
                dim3(kThreads, 1, 1), currentStream(), static_cast<const Sample*>(source.plane0),
                static_cast<uint32_t>(source.pitch / sizeof(Sample)), source.width, source.height,
                static_cast<Sample*>(destination.plane0), static_cast<uint32_t>(destination.pitch / sizeof(Sample)),
                dstWidth, boxWidth, boxHeight, skip);
}

}  // namespace

void boxReduce(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, uint32_t boxWidth,
               uint32_t boxHeight, uint32_t skip)
{
    const FormatTraits& f = traits(source.format);
    if (source.format == QUOR_RGB8) {
        launchBoxReduce<uint8_t, 3>(source, destination, boxWidth, boxHeight, skip);
    } else if (f.channels == 1 && f.bytesPerSample == 1) {
        launchBoxReduce<uint8_t, 1>(source, destination, boxWidth, boxHeight, skip);
    } else if (f.channels == 1 && f.bits <= 16) {
        launchBoxReduce<uint16_t, 1>(source, destination, boxWidth, boxHeight, skip);
    } else {
        QUOR_THROW(QUOR_INTERNAL_ERROR);
    }
}

}  // namespace quor
