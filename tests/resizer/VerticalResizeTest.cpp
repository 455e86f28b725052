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

namespace {

using quor_test::DeviceBuffer;

template <typename T>
std::vector<uint8_t> bytesOf(const std::vector<T>& values)
{
    std::vector<uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

struct Image {
    quorSurfaceFormat_t format;
    uint32_t units;   // samples per row
    uint32_t sampleBytes;
    uint32_t maxValue;
    uint32_t pitch;   // bytes
    uint32_t rows;
    std::vector<uint8_t> bytes;

    uint32_t sample(uint32_t row, uint32_t unit) const
    {
        const uint8_t* p = &bytes[size_t(row) * pitch + size_t(unit) * sampleBytes];
        return sampleBytes == 1 ? p[0] : uint32_t(p[0] | p[1] << 8);
    }
};

Image makeImage(quorSurfaceFormat_t format, uint32_t width, uint32_t rows, uint32_t extraPitch, unsigned seed)
{
    const uint32_t sampleBytes = format == QUOR_I8 || format == QUOR_RGB8 ? 1 : 2;
    const uint32_t maxValue = (1u << quor::bitsPerChannel(format)) - 1;
    Image image{format, (format == QUOR_RGB8 ? 3 : 1) * width, sampleBytes, maxValue,
                quor::pitch(format, width) + extraPitch, rows, {}};
    std::mt19937 random(seed);
    image.bytes.resize(size_t(image.pitch) * rows);
    for (auto& b : image.bytes) b = static_cast<uint8_t>(random());
    if (sampleBytes == 2) {  // only the significant bits of each 16-bit word
        for (size_t i = 1; i < image.bytes.size(); i += 2) image.bytes[i] &= static_cast<uint8_t>(maxValue >> 8);
    }
    return image;
}

struct HostTables {
    uint32_t taps;
    std::vector<int32_t> first, end;
    std::vector<float> weights;
};

// Windows of `count` rows spread over the source, non-decreasing as the
// generator's; weights from -0.4 to 1.3, so that sums over- and undershoot.
HostTables makeTables(uint32_t srcRows, uint32_t dstRows, uint32_t taps, uint32_t count, unsigned seed)
{
    HostTables t{taps, {}, {}, std::vector<float>(size_t(dstRows) * taps, 0.0f)};
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> weight(-0.4f, 1.3f);
    for (uint32_t o = 0; o < dstRows; ++o) {
        const int centre = int(uint64_t(o) * srcRows / dstRows);
        const int first = std::max(0, std::min(centre - int(count / 2), int(srcRows) - 1));
        t.first.push_back(first);
        t.end.push_back(std::min(int(srcRows), first + int(count)));
        for (uint32_t k = 0; k < taps; ++k) t.weights[size_t(o) * taps + k] = weight(random);
    }
    return t;
}

// The contract: acc = fma(w, sample, acc) over the window in increasing row
// order, then + 0.5, truncated, clamped to the sample range, NaN to 0.
uint32_t expectedSample(const Image& src, const HostTables& t, uint32_t o, uint32_t unit)
{
    float acc = 0.0f;
    for (int s = t.first[o]; s < t.end[o]; ++s) {
        acc = std::fma(t.weights[size_t(o) * t.taps + size_t(s - t.first[o])], float(src.sample(uint32_t(s), unit)), acc);
    }
    const float v = acc + 0.5f;
    if (std::isnan(v) || v <= 0.0f) return 0;
    return v >= float(src.maxValue) ? src.maxValue : uint32_t(v);
}

// Runs one pass on buffers of exactly the callers' sizes; returns the output rows.
Image filter(quor::FilterPass pass, const Image& src, uint32_t dstRows, const HostTables& t)
{
    DeviceBuffer source(src.bytes);
    DeviceBuffer first(bytesOf(t.first)), end(bytesOf(t.end)), weights(bytesOf(t.weights));
    const uint32_t width = src.format == QUOR_RGB8 ? src.units / 3 : src.units;
    Image out{src.format, src.units, src.sampleBytes, src.maxValue, quor::pitch(src.format, width), dstRows, {}};
    DeviceBuffer destination(size_t(out.pitch) * dstRows);
    const quor::SurfaceDescriptor d{src.format, destination.get(), nullptr, nullptr, out.pitch, width, dstRows};
    const quor::WeightTables tables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                                    static_cast<float*>(weights.get()), t.taps};
    quor::verticalResize(pass, source.get(), src.pitch, d, tables);
    quor::checkKernelLaunch("test");
    out.bytes = destination.download();
    return out;
}

void expectContract(const Image& src, const Image& out, const HostTables& t)
{
    int mismatches = 0;
    for (uint32_t o = 0; o < out.rows; ++o) {
        for (uint32_t u = 0; u < out.units; ++u) {
            const uint32_t expected = expectedSample(src, t, o, u);
            if (out.sample(o, u) != expected && ++mismatches <= 5) {
                ADD_FAILURE() << "row " << o << " unit " << u << ": " << out.sample(o, u) << " instead of " << expected;
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

struct Case {
    quorSurfaceFormat_t format;
    uint32_t width, srcRows, dstRows, taps, count, extraSrcPitch;
};

std::string caseName(const testing::TestParamInfo<Case>& info)
{
    const Case& c = info.param;
    return std::string(quor::formatTraceName(c.format)) + "_w" + std::to_string(c.width) + "_" +
           std::to_string(c.srcRows) + "to" + std::to_string(c.dstRows) + "_taps" + std::to_string(c.taps) +
           (c.extraSrcPitch != 0 ? "_widePitch" : "");
}

class VerticalResize : public testing::TestWithParam<Case> {};

TEST_P(VerticalResize, BothPassesFollowTheWeightedSum)
{
    const Case& c = GetParam();
    const Image src = makeImage(c.format, c.width, c.srcRows, c.extraSrcPitch, 11);
    const HostTables t = makeTables(c.srcRows, c.dstRows, c.taps, c.count, 5);
    for (const auto pass : {quor::FilterPass::First, quor::FilterPass::Second}) {
        SCOPED_TRACE(pass == quor::FilterPass::First ? "first pass" : "second pass");
        expectContract(src, filter(pass, src, c.dstRows, t), t);
    }
}

// 8-bit tiles are 128 units by 20 rows, 16-bit ones 128 by 12: one tile, 129
// units (an interior tile plus border tiles), widths 1, 2 and 3 modulo 4, a last
// tile row of fewer rows, taps at and one above the tile height (weights staged
// once or per chunk), and windows that span many chunks.
INSTANTIATE_TEST_SUITE_P(
    Tiles, VerticalResize,
    testing::Values(Case{QUOR_I8, 5, 7, 3, 4, 4, 0}, Case{QUOR_I8, 129, 50, 45, 20, 20, 0},
                    Case{QUOR_I8, 129, 50, 45, 21, 21, 0}, Case{QUOR_I8, 130, 30, 41, 6, 6, 4},
                    Case{QUOR_I8, 259, 200, 21, 45, 45, 0}, Case{QUOR_I8, 300, 9, 9, 6, 5, 0},
                    Case{QUOR_RGB8, 43, 50, 45, 20, 20, 0}, Case{QUOR_RGB8, 45, 30, 41, 21, 21, 0},
                    Case{QUOR_RGB8, 3, 10, 7, 6, 6, 8}, Case{QUOR_I12, 129, 40, 25, 12, 12, 0},
                    Case{QUOR_I12, 130, 40, 25, 13, 13, 0}, Case{QUOR_I16, 131, 40, 37, 12, 12, 0},
                    Case{QUOR_I16, 129, 40, 37, 13, 13, 4}, Case{QUOR_I16, 7, 300, 13, 60, 60, 0}),
    caseName);

// Weights of the generator at scale 1 reproduce the input exactly.
TEST(VerticalResizeIdentity, ScaleOneCopiesEveryFormat)
{
    for (const auto format : {QUOR_I8, QUOR_RGB8, QUOR_I12, QUOR_I16}) {
        SCOPED_TRACE(quor::formatTraceName(format));
        const uint32_t width = 131, rows = 27, taps = 7;
        const Image src = makeImage(format, width, rows, 0, 3);
        DeviceBuffer first(rows * 4), end(rows * 4), weights(size_t(rows) * taps * 4);
        const quor::WeightTables tables{static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                                        static_cast<float*>(weights.get()), taps};
        quor::generateLanczosWeights(quor::ResizeDirection::Vertical, tables, rows, rows, 1.0);
        DeviceBuffer source(src.bytes), destination(src.bytes.size());
        const quor::SurfaceDescriptor d{format, destination.get(), nullptr, nullptr, src.pitch, width, rows};
        quor::verticalResize(quor::FilterPass::First, source.get(), src.pitch, d, tables);
        quor::checkKernelLaunch("test");
        const auto out = destination.download();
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
    struct Expect {
        quorSurfaceFormat_t format;
        uint32_t high;
    };
    for (const auto e : {Expect{QUOR_I8, 255}, Expect{QUOR_I10, 1023}, Expect{QUOR_I12, 4095},
                         Expect{QUOR_I14, 16383}, Expect{QUOR_I16, 65535}}) {
        SCOPED_TRACE(quor::formatTraceName(e.format));
        Image src = makeImage(e.format, 4, 2, 0, 1);
        for (uint32_t u = 0; u < 4; ++u) {
            for (uint32_t r = 0; r < 2; ++r) {
                const uint32_t value = r == 0 ? e.high : 0;
                src.bytes[r * src.pitch + u * src.sampleBytes] = uint8_t(value);
                if (src.sampleBytes == 2) src.bytes[r * src.pitch + u * 2 + 1] = uint8_t(value >> 8);
            }
        }
        // Row 0 overshoots above the top, row 1 below 0, row 2 has a NaN weight.
        const HostTables t{2, {0, 0, 0}, {2, 2, 2},
                           {1.2f, -0.2f, -0.2f, 1.2f, std::numeric_limits<float>::quiet_NaN(), 0.5f}};
        const Image out = filter(quor::FilterPass::First, src, 3, t);
        for (uint32_t u = 0; u < 4; ++u) {
            EXPECT_EQ(out.sample(0, u), e.high);
            EXPECT_EQ(out.sample(1, u), 0u);
            EXPECT_EQ(out.sample(2, u), 0u);
        }
    }
}

}  // namespace
