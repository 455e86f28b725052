// Premultiplying an image with straight alpha into 16-bit planes and making
// the filtered planes straight again, run by the native executor
// (lanczos/PremultipliedSamples.h).
#pragma once

#include "native/FilterPasses.h"

namespace quor::native {

// Stands for PremultiplyKernel (resizer/PremultipliedSamples.cu): the
// source's pixels (`channels` interleaved samples of `sampleBytes` bytes, 2
// or 4, alpha last) as premultiplied 16-bit samples in planes[channel], which
// have the source's width and height. Returns when the planes are complete.
void premultiplySamples(const Plane& source, uint32_t channels, uint32_t sampleBytes, const Plane planes[]);

// Stands for UnpremultiplyKernel: the destination's straight samples,
// interleaved, from the filtered planes, which it overwrites on the way.
// Only the samples of a row are written.
void unpremultiplySamples(const Plane planes[], uint32_t channels, uint32_t sampleBytes, const Plane& destination);

// The same from one interleaved image of premultiplied 16-bit samples
// (`channels` a pixel, alpha last: what the filter passes write for a
// premultiplied source) into the 8-bit destination.
void unpremultiplyPixels(const Plane& premultiplied, uint32_t channels, const Plane& destination);

}  // namespace quor::native
