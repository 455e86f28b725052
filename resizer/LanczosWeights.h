// Lanczos weight tables of one resize direction, generated on the device.
#pragma once

#include <cstdint>

namespace quor {

// Per output sample i: the contributing source samples first[i] ... end[i] - 1
// and their weights at weights[i * taps + k], normalised to sum 1.
struct WeightTables {
    int32_t* first = nullptr;
    int32_t* end = nullptr;
    float* weights = nullptr;
    uint32_t taps = 0;  // row stride of weights
};

// Which generator entry point runs: the vertical tables or the horizontal ones.
enum class ResizeDirection { Vertical, Horizontal };

// Queues the generation of the tables for srcSize -> dstSize samples at
// `scale` (dstSize / srcSize as the caller computed it). The caller checks
// the launch.
void generateLanczosWeights(ResizeDirection direction, const WeightTables& tables, uint32_t srcSize, uint32_t dstSize,
                            double scale);

}  // namespace quor
