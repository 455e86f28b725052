// Widening an 8-bit image into 16-bit planes and narrowing them back, run by
// the native executor (lanczos/WideSamples.h).
#pragma once

#include "native/FilterPasses.h"

namespace quor::native {

// Stands for WidenKernel (resizer/WideSamples.cu): every sample of the
// source (`channels` interleaved 8-bit samples a pixel, 1 or 3) widened into
// planes[channel], which have the source's width and height. Returns when
// the planes are complete.
void widenSamples(const Plane& source, uint32_t channels, const Plane planes[]);

// Stands for NarrowKernel: the destination's samples narrowed from
// planes[channel], interleaved. Only the samples of a row are written.
void narrowSamples(const Plane planes[], uint32_t channels, const Plane& destination);

}  // namespace quor::native
