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

// What the tables of one direction are made for: the dstSize output samples
// from index `offset` on of the image scaled by `scale` (destination /
// source) from srcSize samples. first and end count from source sample
// `origin`, the first one the filter pass holds.
struct TableGeometry {
    uint32_t srcSize = 0;
    uint32_t dstSize = 0;
    double scale = 0.0;
    int32_t offset = 0;
    int32_t origin = 0;

    bool operator==(const TableGeometry& other) const
    {
        return srcSize == other.srcSize && dstSize == other.dstSize && scale == other.scale &&
               offset == other.offset && origin == other.origin;
    }
    bool operator!=(const TableGeometry& other) const { return !(*this == other); }
};

}  // namespace quor
