// The Lanczos weight tables of one resize direction, as both executors write
// and read them.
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

}  // namespace quor
