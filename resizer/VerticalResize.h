// The filter pass of the resize pipeline: every output row is a weighted sum of
// source rows, computed separately for every sample column.
#pragma once

#include <cstdint>

#include "core/SurfaceDescriptor.h"
#include "resizer/LanczosWeights.h"

namespace quor {

// The first pass filters the source, the second the rotated intermediate.
enum class FilterPass { First, Second };

// Filters `source` (rows of sourcePitch bytes) into `destination`, whose width
// is the source's width and whose height is the number of output rows, with
// the weight tables of that direction. Formats: RGB8 (filtered byte by byte),
// I8, I12 and I16. Interior tiles run a kernel without bounds checks, the last
// column and row of tiles the checking one. The caller checks the launch.
void verticalResize(FilterPass pass, const void* source, uint32_t sourcePitch, const SurfaceDescriptor& destination,
                    const WeightTables& weights);

}  // namespace quor
