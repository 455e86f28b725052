// Lanczos weight tables of one resize direction, generated on the device.
#pragma once

#include <cstdint>

#include "lanczos/WeightTables.h"

namespace quor {

// Which generator entry point runs: the vertical tables or the horizontal ones.
enum class ResizeDirection { Vertical, Horizontal };

// Queues the generation of the tables for srcSize -> dstSize samples at
// `scale` (dstSize / srcSize as the caller computed it). The caller checks
// the launch.
void generateLanczosWeights(ResizeDirection direction, const WeightTables& tables, uint32_t srcSize, uint32_t dstSize,
                            double scale);

}  // namespace quor
