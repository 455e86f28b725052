// Filling a device surface with a constant, and copying an image into a
// larger surface at a column and row offset (the centred placement of a
// scaled image on a background).
#pragma once

#include <cstdint>

#include "core/Executor.h"
#include "core/SurfaceDescriptor.h"
#include "gpuruntime/gpu_runtime.h"

namespace quor {

// Fills the descriptor's width x height pixels: I8 with the low byte of x,
// I12 and I16 with the low 16 bits of x, RGB8 with the low bytes of x, y, z as
// red, green, blue, the planar formats plane by plane with x, y and z; the
// formats with alpha with the low bits (of their sample size) of x, y, z as
// the colour (x alone as the gray) and of `alpha` as the alpha.
// Whole words are written, so the bytes up to the next multiple of 4 after a
// row's last pixel receive the pattern too. Any other format:
// QUOR_INVALID_VALUE, nothing launched.
void gpuMemset(Executor executor, const SurfaceDescriptor& surface, uint3 value, uint32_t alpha = 0);

// Copies `rows` rows of `rowBytes` bytes into the destination at the given
// byte column and row; no other destination byte changes. Pitches in bytes
// (multiples of 4), both addresses 4-byte aligned, the areas not overlapping.
void gpuMemCopyWithOffset(Executor executor, void* destination, uint32_t destinationPitch, const void* source,
                          uint32_t sourcePitch, uint32_t columnOffsetBytes, uint32_t rowOffset, uint32_t rowBytes,
                          uint32_t rows);

// The same placement in whole words, with the bytes before the column offset
// in the first word and the word after the last one zeroed, and the rows
// mirrored around the image: source row y < rowOffset also goes to row
// rowOffset - 1 - y, and the `apronBottom` rows below the image mirror the rows
// above its last row. The caller keeps every written row inside the surface.
void gpuMemCopyWithOffsetAndFillApron(Executor executor, void* destination, uint32_t destinationPitch,
                                      const void* source, uint32_t sourcePitch, uint32_t apronBottom,
                                      uint32_t columnOffsetBytes, uint32_t rowOffset, uint32_t rowWords, uint32_t rows);

}  // namespace quor
