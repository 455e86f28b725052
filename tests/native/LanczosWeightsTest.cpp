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
        uint32_t srcSize, dstSize, taps;
    };
    // Enlarging, scale 1, shrinking by 2, by 7.5, by 40 (240 taps), sizes of
    // every remainder modulo 4, a row stride that cuts the windows, the
    // benchmark's sizes, and a source of no samples (totals of 0: nothing
    // written).
    const Case cases[] = {{10, 23, 7},   {9, 9, 7},     {40, 20, 13},      {150, 20, 46},    {33, 18, 13},
                          {31, 18, 13},  {4000, 100, 242}, {16, 32, 5},    {3000, 768, 25},  {768, 3000, 7},
                          {0, 8, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcSize << " -> " << c.dstSize << ", stride " << c.taps);
        const double scale = double(c.dstSize) / c.srcSize;
        const Tables kernel = generate(c.dstSize, c.taps, [&](const quor::WeightTables& t) {
            quor::generateLanczosWeights(quor::ResizeDirection::Vertical, t, {c.srcSize, c.dstSize, scale});
            quor::checkKernelLaunch(quor::Executor::Engine, "test");
        });
        const Tables native = generate(c.dstSize, c.taps, [&](const quor::WeightTables& t) {
            quor::native::generateLanczosWeights(t, {c.srcSize, c.dstSize, scale});
        });
        EXPECT_EQ(native.first, kernel.first);
        EXPECT_EQ(native.end, kernel.end);
        EXPECT_EQ(native.weights, kernel.weights);
    }
}

}  // namespace
