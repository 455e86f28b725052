// The Lanczos weight tables of one resize direction, computed by the native
// executor of the host build.
#pragma once

#include <cstdint>

#include "lanczos/WeightTables.h"

namespace quor::native {

// Stands for the weight kernels ResizeStage0 / ResizeStage4: the same tables,
// bit for bit, for the tables that `geometry` describes. Like the kernels it
// leaves the weights of a sample whose total is 0 unwritten. Returns when the
// tables are complete.
void generateLanczosWeights(const WeightTables& tables, const TableGeometry& geometry);

}  // namespace quor::native
