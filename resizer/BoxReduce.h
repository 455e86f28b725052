// The exact box reduction that runs ahead of the Lanczos pass when a shrink
// ratio is above what one pass takes (lanczos::kMaxLanczosFactor).
#pragma once

#include <cstdint>

#include "core/SurfaceDescriptor.h"

namespace quor {

// Reduces the source (its width x height pixels from plane0, rows `pitch`
// bytes apart; plane0 may point at any pixel of a larger image) by boxes of
// boxWidth x boxHeight pixels into the destination's plane0 (rows of its
// pitch), which receives ceil((skip + width) / boxWidth) x ceil(height /
// boxHeight) pixels: each sample is the rounded mean of its box, channel by
// channel (lanczos::boxMean). The first box of a row lacks its `skip` (less
// than boxWidth) leftmost columns; the last box of a row or column takes the
// pixels that remain. Formats: I8, I12, I16 and RGB8; any other raises
// QUOR_INTERNAL_ERROR before anything is launched. The caller checks the launch.
void boxReduce(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, uint32_t boxWidth,
               uint32_t boxHeight, uint32_t skip);

}  // namespace quor
