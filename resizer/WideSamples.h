// The steps around the pipeline when an 8-bit image is filtered in 16-bit
// samples (lanczos/WideSamples.h): widen the source into one 16-bit plane a
// channel, narrow the filtered planes back into the 8-bit destination.
#pragma once

#include <cstdint>

#include "core/SurfaceDescriptor.h"

namespace quor {

// Every sample of the source (I8 or RGB8, width x height pixels) widened
// into planes[channel]: planes of 16-bit samples, rows planePitch bytes
// apart. Any other format raises QUOR_INTERNAL_ERROR before anything is
// launched. The caller checks the launch.
void widenSamples(const SurfaceDescriptor& source, void* const planes[3], uint32_t planePitch);

// The destination's samples (I8 or RGB8, width x height pixels) narrowed
// from planes[channel], as widenSamples lays them out; channels interleaved
// for RGB8. Only the samples of a row are written.
void narrowSamples(void* const planes[3], uint32_t planePitch, const SurfaceDescriptor& destination);

}  // namespace quor
