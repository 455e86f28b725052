// 4-byte blue, green, red, X pixels into 3-byte red, green, blue pixels.
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "quorsdk.h"

namespace quor {

// Packs width x height BGRX8 pixels into RGB8 rows; any other format raises
// QUOR_INTERNAL_ERROR before anything is launched. Pitches in bytes; each
// destination row is written up to its pitch, so the bytes after the last
// pixel are undefined afterwards.
void packBGRX(Executor executor, quorSurfaceFormat_t format, const void* source, uint32_t sourcePitch,
              void* destination, uint32_t destinationPitch, uint32_t width, uint32_t height);

}  // namespace quor
