// Filter passes against the weighted-sum contract, computed in the test with the
// same single-precision multiply-add order, on sizes that reach every tile case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/CudaHelpers.h"
#include "core/SurfaceFormat.h"
#include "resizer/LanczosWeights.h"
#include "resizer/VerticalResize.h"
#include "support/DeviceBuffer.h"
#include "support/KernelDevice.h"
#include "tests/resizer/FilterCases.h"

namespace {

using namespace quor_test;

// The contract: acc = fma(w, sample, acc) over the window in increasing row
// order, then + 0.5, truncated, clamped to the sample range, NaN to 0.
uint32_t expectedSample(const FilterImage& src, const HostTables& t, uint32_t o, uint32_t unit)
{
    // The sum starts at zero and uses std::fma in increasing row order, so it follows the same
    // single-precision rounding as the multiply-add order the header describes.
    float acc = 0.0f;
    // The window runs from first[o] up to but not including end[o]. An empty window leaves acc at
    // 0, so v is 0.5, which truncates to 0.
    for (int s = t.first[o]; s < t.end[o]; ++s) {
        // Weights are stored one output row after another, taps floats apart. For example, with
        // o=2, taps=7, first[2]=4 and s=5, the index is 2*7+1 = 15.
        acc = std::fma(t.weights[size_t(o) * t.taps + size_t(s - t.first[o])], float(src.sample(uint32_t(s), unit)), acc);
    }
    // Adding 0.5 and then truncating rounds to the nearest value, with halves going up. For
    // example, 254.6 becomes 255.1, which truncates to 255.
    const float v = acc + 0.5f;
    // The NaN test comes first because NaN fails every comparison and would otherwise reach the
    // uint32_t conversion.
    if (std::isnan(v) || v <= 0.0f) return 0;
    return v >= float(src.maxValue) ? src.maxValue : uint32_t(v);
}

void expectContract(const FilterImage& src, const FilterImage& out, const HostTables& t)
{
    // Every mismatch is counted, but only the first five are reported, so a broken kernel does not
    // flood the log.
    int mismatches = 0;
    for (uint32_t o = 0; o < out.rows; ++o) {
        for (uint32_t u = 0; u < out.units; ++u) {
            const uint32_t expected = expectedSample(src, t, o, u);
            // Because of the short-circuit, the counter grows only when the sample differs.
            if (out.sample(o, u) != expected && ++mismatches <= 5) {
                ADD_FAILURE() << "row " << o << " unit " << u << ": " << out.sample(o, u) << " instead of " << expected;
            }
        }
    }
    // This fails the test even when every mismatch after the fifth went unreported.
    EXPECT_EQ(mismatches, 0);
}

class VerticalResize : public testing::TestWithParam<FilterCase> {};

TEST_P(VerticalResize, BothPassesFollowTheWeightedSum)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    const FilterCase& c = GetParam();
    const FilterImage src = makeImage(c.format, c.width, c.srcRows, c.extraSrcPitch, 11);
    const HostTables t = makeTables(c.srcRows, c.dstRows, c.taps, c.count, 5);
    // Both passes get the same source and tables, so each must meet the same contract on its own.
    for (const auto pass : {quor::FilterPass::First, quor::FilterPass::Second}) {
        SCOPED_TRACE(pass == quor::FilterPass::First ? "first pass" : "second pass");
        expectContract(src, filter(pass, src, c.dstRows, t), t);
    }
}

// The suite runs once for each entry of kFilterTileCases, and each run is named by filterCaseName.
INSTANTIATE_TEST_SUITE_P(Tiles, VerticalResize, testing::ValuesIn(quor_test::kFilterTileCases), quor_test::filterCaseName);

// Weights of the generator at scale 1 reproduce the input exactly.
TEST(VerticalResizeIdentity, ScaleOneCopiesEveryFormat)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    for (const auto format : {QUOR_I8, QUOR_RGB8, QUOR_I12, QUOR_I16}) {
        SCOPED_TRACE(quor::formatTraceName(format));
        const uint32_t width = 131, rows = 27, taps = 7;
        const FilterImage src = makeImage(format, width, rows, 0, 3);
        // first and end each hold one int32 per output row, and weights holds taps floats per
        // output row; at scale 1 the output row count equals rows.
        DeviceBuffer first(rows * 4), end(rows * 4), weights(size_t(rows) * taps * 4);
        const quor::WeightTables tables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                                        static_cast<float*>(weights.get()), taps};
        quor::generateLanczosWeights(quor::ResizeDirection::Vertical, tables, {rows, rows, 1.0});
        // The destination is as large as the source, padding included, because the descriptor
        // gives it the source pitch.
        DeviceBuffer source(src.bytes), destination(src.bytes.size());
        const quor::SurfaceDescriptor d{format, destination.get(), nullptr, nullptr, src.pitch, width, rows};
        quor::verticalResize(quor::FilterPass::First, source.get(), src.pitch, d, tables);
        // Launch errors are checked before download, which waits for the queued kernel.
        quor::checkKernelLaunch(quor_test::kKernelExecutor, "test");
        const auto out = destination.download();
        // Only a row's pixel bytes are compared; the padding after them is left out.
        const size_t rowBytes = size_t(src.units) * src.sampleBytes;
        for (uint32_t r = 0; r < rows; ++r) {
            EXPECT_TRUE(std::equal(out.begin() + r * src.pitch, out.begin() + r * src.pitch + rowBytes,
                                   src.bytes.begin() + r * src.pitch))
                << "row " << r;
        }
    }
}

// A sharp edge overshoots on both sides; the result clamps instead of wrapping.
// 10-, 12- and 14-bit samples clamp at their own maximum, and a weight of NaN gives 0.
TEST(VerticalResizeClamp, OvershootAndNaN)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Expect {
        quorSurfaceFormat_t format;
        uint32_t high;
    };
    for (const auto e : {Expect{QUOR_I8, 255}, Expect{QUOR_I10, 1023}, Expect{QUOR_I12, 4095},
                         Expect{QUOR_I14, 16383}, Expect{QUOR_I16, 65535}}) {
        SCOPED_TRACE(quor::formatTraceName(e.format));
        FilterImage src = makeImage(e.format, 4, 2, 0, 1);
        for (uint32_t u = 0; u < 4; ++u) {
            for (uint32_t r = 0; r < 2; ++r) {
                const uint32_t value = r == 0 ? e.high : 0;
                // Two-byte samples are written low byte first.
                src.bytes[r * src.pitch + u * src.sampleBytes] = uint8_t(value);
                if (src.sampleBytes == 2) src.bytes[r * src.pitch + u * 2 + 1] = uint8_t(value >> 8);
            }
        }
        // Row 0 overshoots above the top, row 1 below 0, row 2 has a NaN weight.
        const HostTables t{2, {0, 0, 0}, {2, 2, 2},
                           {1.2f, -0.2f, -0.2f, 1.2f, std::numeric_limits<float>::quiet_NaN(), 0.5f}};
        // Three output rows come from two source rows. With 8-bit samples, row 0 is 1.2*255 = 306,
        // clamped to 255. Row 1 is -0.2*255 = -51, plus 0.5 gives -50.5, which becomes 0. Row 2
        // multiplies NaN by 255, and the NaN sum becomes 0.
        const FilterImage out = filter(quor::FilterPass::First, src, 3, t);
        for (uint32_t u = 0; u < 4; ++u) {
            EXPECT_EQ(out.sample(0, u), e.high);
            EXPECT_EQ(out.sample(1, u), 0u);
            EXPECT_EQ(out.sample(2, u), 0u);
        }
    }
}

}  // namespace
