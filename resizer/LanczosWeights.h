// Lanczos weight tables of one resize direction, generated on the device.
#pragma once

#include <cstdint>

#include "lanczos/WeightTables.h"

namespace quor {

// Which generator entry point runs: the vertical tables or the horizontal ones.
enum class ResizeDirection { Vertical, Horizontal };

// Queues the generation of the tables that `geometry` describes (its scale as
// the caller computed it). The caller checks the launch.
void generateLanczosWeights(ResizeDirection direction, const WeightTables& tables, const TableGeometry& geometry);

}  // namespace quor
