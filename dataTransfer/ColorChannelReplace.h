// Exchange of the first and third byte of every 3-byte pixel (RGB8 <-> BGR8).
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "quorsdk.h"

namespace quor {

// Converts width x height pixels; source and destination may be the same
// surface. The format is not examined. Pitches in bytes; each row is written
// up to its pitch, so the bytes after the last pixel are undefined afterwards.
void replaceChannels(Executor executor, quorSurfaceFormat_t format, const void* source, uint32_t sourcePitch,
                     void* destination, uint32_t destinationPitch, uint32_t width, uint32_t height);

}  // namespace quor
