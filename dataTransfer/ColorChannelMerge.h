// Three planes of 16-bit samples into interleaved 16-bit red, green, blue rows.
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "quorsdk.h"

namespace quor {

// Merges the planes of a planar 12-bit or planar 16-bit image of height rows;
// any other format launches nothing. Pitches in bytes. Rows are processed up
// to the pitches: plane words beyond the plane pitch count as 0, nothing is
// written beyond the destination pitch, and the destination bytes after the
// last pixel of a row are undefined afterwards.
void mergeChannels(Executor executor, quorSurfaceFormat_t format, void* destination, uint32_t destinationPitch,
                   const void* plane0, const void* plane1, const void* plane2, uint32_t planePitch, uint32_t width,
                   uint32_t height);

}  // namespace quor
