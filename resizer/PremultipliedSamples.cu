#include "resizer/PremultipliedSamples.h"

#include "core/FormatTraits.h"
#include "core/StreamGlobal.h"
#include "core/quorException.h"
#include "gpuruntime/kernel.h"
#include "lanczos/PremultipliedSamples.h"

namespace quor {

namespace {

constexpr unsigned kThreads = 128;

// The four planes of a launch; the unused ones are null.
struct AlphaPlanes {
    uint16_t* plane[4];
};

}  // namespace

// One thread per pixel: grid.x covers the pixels of a row, grid.y the rows.
// Pitches in samples; the alpha is the pixel's last sample.
template <typename Sample, unsigned Channels>
__global__ void __launch_bounds__(kThreads)
    PremultiplyKernel(const Sample* src, uint32_t srcPitch, uint32_t width, AlphaPlanes planes, uint32_t planePitch)
{
    const uint32_t x = blockIdx.x * kThreads + threadIdx.x;
    if (x >= width) return;
    const lanczos::AlphaDepth depth = lanczos::alphaDepth(sizeof(Sample));
    const Sample* pixel = src + static_cast<size_t>(blockIdx.y) * srcPitch + static_cast<size_t>(x) * Channels;
    const size_t at = static_cast<size_t>(blockIdx.y) * planePitch + x;
    const uint32_t alpha = pixel[Channels - 1];
    for (unsigned c = 0; c + 1 < Channels; ++c)
        planes.plane[c][at] = lanczos::premultipliedColour(pixel[c], alpha, depth);
    planes.plane[Channels - 1][at] = lanczos::premultipliedAlpha(alpha, depth);
}

template <typename Sample, unsigned Channels>
__global__ void __launch_bounds__(kThreads)
    UnpremultiplyKernel(AlphaPlanes planes, uint32_t planePitch, Sample* dst, uint32_t dstPitch, uint32_t width)
{
    const uint32_t x = blockIdx.x * kThreads + threadIdx.x;
    if (x >= width) return;
    const lanczos::AlphaDepth depth = lanczos::alphaDepth(sizeof(Sample));
    Sample* pixel = dst + static_cast<size_t>(blockIdx.y) * dstPitch + static_cast<size_t>(x) * Channels;
    const size_t at = static_cast<size_t>(blockIdx.y) * planePitch + x;
    const uint32_t alpha = planes.plane[Channels - 1][at];
    for (unsigned c = 0; c + 1 < Channels; ++c)
        pixel[c] = static_cast<Sample>(lanczos::straightColour(planes.plane[c][at], alpha, depth));
    pixel[Channels - 1] = static_cast<Sample>(lanczos::straightAlpha(alpha, depth));
}

namespace {

dim3 gridOf(const SurfaceDescriptor& image) { return dim3((image.width + kThreads - 1) / kThreads, image.height, 1); }

AlphaPlanes alphaPlanes(void* const planes[4])
{
    return {{static_cast<uint16_t*>(planes[0]), static_cast<uint16_t*>(planes[1]), static_cast<uint16_t*>(planes[2]),
             static_cast<uint16_t*>(planes[3])}};
}

// The sample type and channel count of an alpha format, as a type.
template <typename Sample, unsigned Channels>
struct Layout {
    using SampleType = Sample;
    static constexpr unsigned channels = Channels;
};

// Calls launch(Layout<Sample, Channels>{}) for the format.
template <typename Launch>
void withLayout(quorSurfaceFormat_t format, const Launch& launch)
{
    switch (format) {
    case QUOR_RGBA8: launch(Layout<uint8_t, 4>{}); break;
    case QUOR_RGBA16: launch(Layout<uint16_t, 4>{}); break;
    case QUOR_IA8: launch(Layout<uint8_t, 2>{}); break;
    case QUOR_IA16: launch(Layout<uint16_t, 2>{}); break;
    default: QUOR_THROW(QUOR_INTERNAL_ERROR);
    }
}

}  // namespace

void premultiplySamples(const SurfaceDescriptor& source, void* const planes[4], uint32_t planePitch)
{
    withLayout(source.format, [&](auto layout) {
        using L = decltype(layout);
        using Sample = typename L::SampleType;
        gpu::launch(PremultiplyKernel<Sample, L::channels>, gridOf(source), dim3(kThreads, 1, 1), currentStream(),
                    static_cast<const Sample*>(source.plane0), static_cast<uint32_t>(source.pitch / sizeof(Sample)),
                    source.width, alphaPlanes(planes), planePitch / 2);
    });
}

void unpremultiplySamples(void* const planes[4], uint32_t planePitch, const SurfaceDescriptor& destination)
{
    withLayout(destination.format, [&](auto layout) {
        using L = decltype(layout);
        using Sample = typename L::SampleType;
        gpu::launch(UnpremultiplyKernel<Sample, L::channels>, gridOf(destination), dim3(kThreads, 1, 1),
                    currentStream(), alphaPlanes(planes), planePitch / 2, static_cast<Sample*>(destination.plane0),
                    static_cast<uint32_t>(destination.pitch / sizeof(Sample)), destination.width);
    });
}

}  // namespace quor
