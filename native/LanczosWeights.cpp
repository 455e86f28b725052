#include "native/LanczosWeights.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "lanczos/LanczosArithmetic.h"

namespace quor::native {

namespace {

using lanczos::kLanes;

// One output sample: what one warp of the weight kernel computes.
void generateSample(const WeightTables& tables, int i, lanczos::WindowShape shape, const TableGeometry& geometry)
{
    const int taps = static_cast<int>(tables.taps);
    const lanczos::SampleWindow window =
        lanczos::sampleWindow(i + geometry.offset, shape, taps, static_cast<int>(geometry.srcSize));
    tables.first[i] = window.first - geometry.origin;
    tables.end[i] = window.end - geometry.origin;
    const int count = window.end - window.first;

    // Each lane sums its own taps (k = lane, lane + 32, ...) in increasing k.
    std::array<float, lanczos::kMaxTaps> raw;
    std::array<float, lanczos::kSumSlots> slots{};
    for (int k = 0; k < count; ++k) {
        raw[static_cast<size_t>(k)] = lanczos::rawWeight(window, k / kLanes, k % kLanes, shape.stretch);
        slots[static_cast<size_t>(k % kLanes)] += raw[static_cast<size_t>(k)];
    }
    // The warp's tree: every step reads the slots of all lanes before it writes.
    for (int step = lanczos::kFirstTreeStep; step >= 2; step /= 2) {
        std::array<float, kLanes> partial{};
        for (size_t l = 0; l < kLanes; ++l) partial[l] = slots[l] + slots[l + static_cast<size_t>(step)];
        std::copy(partial.begin(), partial.end(), slots.begin());
    }
    const float total = slots[0] + slots[1];
    if (total == 0.0f) return;  // the row keeps what it held

    const float reciprocal = lanczos::reciprocal(total);
    float* row = tables.weights + static_cast<size_t>(i) * tables.taps;
    for (int k = 0; k < count; ++k) row[k] = raw[static_cast<size_t>(k)] * reciprocal;
}

}  // namespace

void generateLanczosWeights(const WeightTables& tables, const TableGeometry& geometry)
{
    const lanczos::WindowShape shape = lanczos::windowShape(geometry.scale);
    tbb::parallel_for(tbb::blocked_range<int>(0, static_cast<int>(geometry.dstSize), 64),
                      [&](const tbb::blocked_range<int>& r) {
                          for (int i = r.begin(); i != r.end(); ++i) generateSample(tables, i, shape, geometry);
                      });
}

}  // namespace quor::native
