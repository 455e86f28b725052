// Lanczos weight tables against the worked values and an independent
// double-precision evaluation of the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/CudaHelpers.h"
#include "resizer/GpuResize.h"
#include "resizer/LanczosWeights.h"
#include "support/DeviceBuffer.h"
#include "support/KernelDevice.h"

namespace {

using quor_test::DeviceBuffer;

struct Tables {
    std::vector<int32_t> first, end;
    std::vector<float> weights;
};

template <typename T>
std::vector<T> asVector(const std::vector<uint8_t>& bytes)
{
    std::vector<T> values(bytes.size() / sizeof(T));
    std::memcpy(values.data(), bytes.data(), bytes.size());
    return values;
}

// Runs the generator on buffers of exactly dstSize entries and dstSize rows of
// `taps` weights, the weights pre-filled with a marker.
Tables generate(quor::ResizeDirection direction, const quor::TableGeometry& geometry, uint32_t taps)
{
    const uint32_t dstSize = geometry.dstSize;
    DeviceBuffer first(dstSize * 4), end(dstSize * 4);
    DeviceBuffer weights(std::vector<uint8_t>(size_t(dstSize) * taps * 4, 0xFF));
    const quor::WeightTables tables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                                    static_cast<float*>(weights.get()), taps};
    quor::generateLanczosWeights(direction, tables, geometry);
    quor::checkKernelLaunch(quor_test::kKernelExecutor, "test");
    return {asVector<int32_t>(first.download()), asVector<int32_t>(end.download()),
            asVector<float>(weights.download())};
}

Tables generate(quor::ResizeDirection direction, uint32_t srcSize, uint32_t dstSize, uint32_t taps)
{
    return generate(direction, {srcSize, dstSize, double(dstSize) / srcSize}, taps);
}

double sinc(double x) { return x == 0 ? 1.0 : std::sin(M_PI * x) / (M_PI * x); }

// The window of an output sample, straight from the definition in double precision.
struct Window {
    int first, end;
    std::vector<double> weights;
};

Window referenceWindow(int i, int srcSize, double scale)
{
    const double stretch = std::min(1.0, scale);
    const double support = 3.0 / stretch;
    const double centre = (i + 0.5) / scale;
    Window window;
    window.first = std::max(0, int(std::trunc(centre - support + 0.5)));
    window.end = std::min(srcSize, int(std::trunc(centre + support + 0.5)));
    double total = 0;
    for (int s = window.first; s < window.end; ++s) {
        const double x = (s + 0.5 - centre) * stretch;
        const double w = std::abs(x) < 3 ? sinc(x) * sinc(x / 3) : 0.0;
        window.weights.push_back(w);
        total += w;
    }
    for (double& w : window.weights) w /= total;
    return window;
}

TEST(LanczosWeights, WorkedValues)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Expected {
        uint32_t srcSize, dstSize, sample;
        int first, end;
        std::vector<float> weights;
    };
    const std::vector<Expected> cases = {
        {8, 4, 0, 0, 7, {0.4717f, 0.4717f, 0.1432f, -0.0704f, -0.0359f, 0.0159f, 0.0039f}},
        {8, 4, 1, 0, 8, {-0.0659f, 0.1340f, 0.4413f, 0.4413f, 0.1340f, -0.0659f, -0.0336f, 0.0149f}},
        {4, 8, 0, 0, 3, {1.1307f, -0.1688f, 0.0381f}},
        {4, 8, 1, 0, 4, {0.8093f, 0.2457f, -0.0616f, 0.0067f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.srcSize << " -> " << c.dstSize << " sample " << c.sample);
        const uint32_t taps = 9;
        const Tables t = generate(quor::ResizeDirection::Vertical, c.srcSize, c.dstSize, taps);
        EXPECT_EQ(t.first[c.sample], c.first);
        EXPECT_EQ(t.end[c.sample], c.end);
        for (size_t k = 0; k < c.weights.size(); ++k) EXPECT_NEAR(t.weights[c.sample * taps + k], c.weights[k], 1e-4) << k;
    }
}

// Every sample: its window as defined, weights within float rounding of the
// double-precision ones and summing to 1; entries beyond the count untouched.
TEST(LanczosWeights, TablesFollowTheWindowDefinition)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Case {
        uint32_t srcSize, dstSize, taps;
    };
    // Enlarging, scale 1, shrinking by 2 (12 taps), by 7.5, a dstSize of every
    // remainder modulo 4, and a shrink by 40 that needs 240 taps.
    const Case cases[] = {{10, 23, 7}, {9, 9, 7}, {40, 20, 13}, {150, 20, 46}, {33, 18, 13},
                          {30, 17, 13}, {31, 18, 13}, {4000, 100, 242}};
    for (const auto direction : {quor::ResizeDirection::Vertical, quor::ResizeDirection::Horizontal}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.srcSize << " -> " << c.dstSize);
            const Tables t = generate(direction, c.srcSize, c.dstSize, c.taps);
            const double scale = double(c.dstSize) / c.srcSize;
            for (uint32_t i = 0; i < c.dstSize; ++i) {
                const Window w = referenceWindow(int(i), int(c.srcSize), scale);
                ASSERT_EQ(t.first[i], w.first) << i;
                ASSERT_EQ(t.end[i], w.end) << i;
                double sum = 0;
                for (int k = 0; k < w.end - w.first; ++k) {
                    const float value = t.weights[i * c.taps + k];
                    EXPECT_NEAR(value, w.weights[k], 2e-6) << i << " tap " << k;
                    sum += value;
                }
                EXPECT_NEAR(sum, 1.0, 1e-5) << i;
                for (uint32_t k = uint32_t(w.end - w.first); k < c.taps; ++k) {
                    EXPECT_TRUE(std::isnan(t.weights[i * c.taps + k])) << i << " tap " << k << " written";
                }
            }
        }
    }
}

// The widest windows the pipeline runs, with the row stride it lays out for
// them: a factor of 40, the 1 % beyond a component's factor just below it,
// shrinks by 300 and to one sample through the box stage, and one sample
// without it. Every window is whole (no tap cut off), at the box image's
// scale, and its weights sum to 1.
TEST(LanczosWeights, WidestWindowsAreWhole)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Case {
        const char* what;
        uint32_t srcSize, dstSize;
        double scale, maxScaleFactor;
        uint32_t box;
    };
    const Case cases[] = {
        {"factor 40", 4000, 100, 1.0 / 40, 40.0, 1},
        {"factor 39.6 and the margin", 4000, 100, 1.0 / (39.6 * 1.01), 39.6, 1},
        {"factor 300", 30000, 100, 1.0 / 300, 300.0, 8},
        {"one sample of 65535", 65535, 1, 1.0 / 65535, 65535.0, 1639},
        {"one sample of 40", 40, 1, 1.0 / 40, 40.0, 1},
    };
    for (const auto direction : {quor::ResizeDirection::Vertical, quor::ResizeDirection::Horizontal}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const bool horizontal = direction == quor::ResizeDirection::Horizontal;
            quor::GpuResize pipeline(quor::Executor::Native, QUOR_I8, c.srcSize, c.srcSize, c.dstSize, c.dstSize,
                                     c.maxScaleFactor);
            pipeline.allocate(c.maxScaleFactor);
            const uint32_t taps = horizontal ? pipeline.tapsH() : pipeline.tapsV();
            const quor::DirectionStages stages =
                quor::directionStages(c.srcSize, c.dstSize, c.scale, 0, horizontal, taps);
            ASSERT_EQ(stages.box, c.box);
            const Tables t = generate(direction, stages.tables, taps);
            for (uint32_t i = 0; i < c.dstSize; ++i) {
                const Window w = referenceWindow(int(i) + stages.tables.offset, int(stages.tables.srcSize),
                                                 stages.tables.scale);
                ASSERT_EQ(t.first[i], w.first) << i;
                ASSERT_EQ(t.end[i], w.end) << i;
                double sum = 0;
                for (int k = 0; k < w.end - w.first; ++k) sum += t.weights[i * taps + k];
                EXPECT_NEAR(sum, 1.0, 1e-5) << i;
            }
        }
    }
}

TEST(LanczosWeights, ScaleOneIsTheIdentity)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    const Tables t = generate(quor::ResizeDirection::Vertical, 12, 12, 7);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(t.first[i], std::max(0, i - 2));
        EXPECT_EQ(t.end[i], std::min(12, i + 4));
        for (int k = 0; k < t.end[i] - t.first[i]; ++k) {
            EXPECT_NEAR(t.weights[i * 7 + k], t.first[i] + k == i ? 1.0f : 0.0f, 1e-6) << i << " tap " << k;
        }
    }
}

// A window wider than the row stride (which the pipeline never lays out) is
// cut to it instead of writing into the next row or past the table.
TEST(LanczosWeights, WindowNeverOutgrowsTheRowStride)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    const uint32_t taps = 5;  // 6 are needed away from the borders when enlarging
    const Tables t = generate(quor::ResizeDirection::Horizontal, 16, 32, taps);
    for (uint32_t i = 0; i < 32; ++i) {
        ASSERT_LE(t.end[i] - t.first[i], int(taps)) << i;
        float sum = 0;
        for (int k = 0; k < t.end[i] - t.first[i]; ++k) sum += t.weights[i * taps + k];
        EXPECT_NEAR(sum, 1.0f, 1e-5) << i;
    }
}

}  // namespace
