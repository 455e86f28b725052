// Interleaved 16-bit red, green, blue rows into three planes of 16-bit samples.
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "quorsdk.h"

namespace quor {

// Splits width x height pixels of RGB12 or RGB16 rows into the three planes;
// any other format raises QUOR_INTERNAL_ERROR before anything is launched.
// Pitches in bytes. Each plane row is written up to its pitch: the bytes after
// the last pixel are undefined afterwards.
void splitChannels(Executor executor, quorSurfaceFormat_t format, void* plane0, void* plane1, void* plane2,
                   uint32_t planePitch, const void* source, uint32_t sourcePitch, uint32_t width, uint32_t height);

}  // namespace quor
