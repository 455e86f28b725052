// Rotation of a device surface by 90 degrees, clockwise; with mirror the transpose.
#pragma once

#include "core/SurfaceDescriptor.h"

namespace quor {

// Rotates the W x H source into the destination (H pixels wide, W rows high,
// not overlapping the source): dst(r, c) = src(H - 1 - c, r); mirrored: src(c, r).
// I8, I12, I16, RGB8 and the two planar formats (plane by plane); any other
// format raises QUOR_INTERNAL_ERROR before anything is launched. Of the
// destination only the plane addresses and the pitch are used; bytes right of
// column H - 1 within its pitch are undefined afterwards. The caller checks
// the launch.
void rotate90Right(const SurfaceDescriptor& source, const SurfaceDescriptor& destination, bool mirror);

}  // namespace quor
