// The native weight tables against the weight kernel on the engine, bit for
// bit, including what the kernel leaves unwritten.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/CudaHelpers.h"
#include "native/LanczosWeights.h"
#include "resizer/LanczosWeights.h"
#include "support/DeviceBuffer.h"

namespace {

using quor_test::DeviceBuffer;

struct Tables {
    std::vector<uint8_t> first, end, weights;
};

// Both generators on tables of exactly dstSize entries and dstSize rows of
// `taps` weights, pre-filled with a marker.
template <typename Generate>
Tables generate(uint32_t dstSize, uint32_t taps, Generate&& run)
{
    const std::vector<uint8_t> marker(size_t(dstSize) * taps * 4, 0xFF);
    DeviceBuffer first(std::vector<uint8_t>(dstSize * 4, 0xFF)), end(std::vector<uint8_t>(dstSize * 4, 0xFF));
    DeviceBuffer weights(marker);
    run(quor::WeightTables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                           static_cast<float*>(weights.get()), taps});
    return {first.download(), end.download(), weights.download()};
}

TEST(NativeLanczosWeights, EqualTheKernelsBitForBit)
{
    struct Case {
        quor::TableGeometry geometry;
        uint32_t taps;
    };
    const auto sizes = [](uint32_t srcSize, uint32_t dstSize, uint32_t taps) {
        return Case{{srcSize, dstSize, double(dstSize) / srcSize}, taps};
    };
    // Enlarging, scale 1, shrinking by 2, by 7.5, by 40 (240 taps), sizes of
    // every remainder modulo 4, a row stride that cuts the windows, the
    // benchmark's sizes, and a source of no samples (totals of 0: nothing
    // written); the Lanczos pass after a box stage of 8 (30000 -> 100) and
    // of 1639 (65535 -> 1), and windows of a scaled image counted from the
    // first source sample a pass holds.
    const Case cases[] = {sizes(10, 23, 7),      sizes(9, 9, 7),        sizes(40, 20, 13),   sizes(150, 20, 46),
                          sizes(33, 18, 13),     sizes(31, 18, 13),     sizes(4000, 100, 242), sizes(16, 32, 5),
                          sizes(3000, 768, 25),  sizes(768, 3000, 7),   sizes(0, 8, 7),
                          {{3750, 100, 8.0 / 300}, 242},                {{40, 1, 1639.0 / 65535}, 242},
                          {{3750, 30, 8.0 / 300, 35, 1200}, 242},       {{300, 77, 16.0 / 3, 1000, 180}, 8}};
    for (const Case& c : cases) {
        const quor::TableGeometry& geometry = c.geometry;
        SCOPED_TRACE(testing::Message() << geometry.srcSize << " -> " << geometry.dstSize << " at " << geometry.scale
                                        << " from " << geometry.offset << ", stride " << c.taps);
        const Tables kernel = generate(geometry.dstSize, c.taps, [&](const quor::WeightTables& t) {
            quor::generateLanczosWeights(quor::ResizeDirection::Vertical, t, geometry);
            quor::checkKernelLaunch(quor::Executor::Engine, "test");
        });
        const Tables native = generate(geometry.dstSize, c.taps, [&](const quor::WeightTables& t) {
            quor::native::generateLanczosWeights(t, geometry);
        });
        EXPECT_EQ(native.first, kernel.first);
        EXPECT_EQ(native.end, kernel.end);
        EXPECT_EQ(native.weights, kernel.weights);
    }
}

}  // namespace
