// The steps around the pipeline for a format with straight alpha
// (lanczos/PremultipliedSamples.h): premultiply the source into one 16-bit
// plane a channel, and turn the filtered planes back into straight samples.
#pragma once

#include <cstdint>

#include "core/SurfaceDescriptor.h"

namespace quor {

// The source's pixels (RGBA8, RGBA16, IA8 or IA16, width x height) as
// premultiplied 16-bit samples in planes[channel], alpha last; rows planePitch
// bytes apart. Any other format raises QUOR_INTERNAL_ERROR before anything is
// launched. The caller checks the launch.
void premultiplySamples(const SurfaceDescriptor& source, void* const planes[4], uint32_t planePitch);

// The destination's pixels (the same formats) made straight from the
// filtered planes[channel], as premultiplySamples lays them out. Only the
// samples of a row are written.
void unpremultiplySamples(void* const planes[4], uint32_t planePitch, const SurfaceDescriptor& destination);

}  // namespace quor
