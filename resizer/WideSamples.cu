#include "resizer/WideSamples.h"

#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "gpuruntime/kernel.h"
#include "lanczos/WideSamples.h"

namespace quor {

namespace {

constexpr unsigned kThreads = 128;

}  // namespace

// One thread per pixel: grid.x covers the pixels of a row, grid.y the rows.
// Pitches in samples.
template <unsigned Channels>
__global__ void __launch_bounds__(kThreads)
    WidenKernel(const uint8_t* src, uint32_t srcPitch, uint32_t width, uint16_t* plane0, uint16_t* plane1,
                uint16_t* plane2, uint32_t planePitch)
{
    const uint32_t x = blockIdx.x * kThreads + threadIdx.x;
    if (x >= width) return;
    const uint8_t* pixel = src + static_cast<size_t>(blockIdx.y) * srcPitch + static_cast<size_t>(x) * Channels;
    uint16_t* const planes[3] = {plane0, plane1, plane2};
    for (unsigned c = 0; c < Channels; ++c)
        planes[c][static_cast<size_t>(blockIdx.y) * planePitch + x] = lanczos::widenSample(pixel[c]);
}

template <unsigned Channels>
__global__ void __launch_bounds__(kThreads)
    NarrowKernel(const uint16_t* plane0, const uint16_t* plane1, const uint16_t* plane2, uint32_t planePitch,
                 uint8_t* dst, uint32_t dstPitch, uint32_t width)
{
    const uint32_t x = blockIdx.x * kThreads + threadIdx.x;
    if (x >= width) return;
    uint8_t* pixel = dst + static_cast<size_t>(blockIdx.y) * dstPitch + static_cast<size_t>(x) * Channels;
    const uint16_t* const planes[3] = {plane0, plane1, plane2};
    for (unsigned c = 0; c < Channels; ++c)
        pixel[c] = lanczos::narrowSample(planes[c][static_cast<size_t>(blockIdx.y) * planePitch + x]);
}

namespace {

unsigned channelsOf(quorSurfaceFormat_t format)
{
    if (format == QUOR_RGB8) return 3;
    if (format == QUOR_I8) return 1;
    QUOR_THROW(QUOR_INTERNAL_ERROR);
}

dim3 gridOf(const SurfaceDescriptor& image) { return dim3((image.width + kThreads - 1) / kThreads, image.height, 1); }

}  // namespace

void widenSamples(const SurfaceDescriptor& source, void* const planes[3], uint32_t planePitch)
{
    const auto launch = [&](auto kernel) {
        gpu::launch(kernel, gridOf(source), dim3(kThreads, 1, 1), currentStream(),
                    static_cast<const uint8_t*>(source.plane0), static_cast<uint32_t>(source.pitch), source.width,
                    static_cast<uint16_t*>(planes[0]), static_cast<uint16_t*>(planes[1]),
                    static_cast<uint16_t*>(planes[2]), planePitch / 2);
    };
    if (channelsOf(source.format) == 3)
        launch(WidenKernel<3>);
    else
        launch(WidenKernel<1>);
}

void narrowSamples(void* const planes[3], uint32_t planePitch, const SurfaceDescriptor& destination)
{
    const auto launch = [&](auto kernel) {
        gpu::launch(kernel, gridOf(destination), dim3(kThreads, 1, 1), currentStream(),
                    static_cast<const uint16_t*>(planes[0]), static_cast<const uint16_t*>(planes[1]),
                    static_cast<const uint16_t*>(planes[2]), planePitch / 2, static_cast<uint8_t*>(destination.plane0),
                    static_cast<uint32_t>(destination.pitch), destination.width);
    };
    if (channelsOf(destination.format) == 3)
        launch(NarrowKernel<3>);
    else
        launch(NarrowKernel<1>);
}

}  // namespace quor
