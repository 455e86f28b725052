// The native filter passes against the kernels on the engine, byte for byte,
// over the kernel tests' size table, on every instruction set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/CudaHelpers.h"
#include "core/Rotate90Left.h"
#include "core/Rotate90Right.h"
#include "native/FilterPasses.h"
#include "tests/native/EachTarget.h"
#include "tests/resizer/FilterCases.h"

namespace {

using namespace quor_test;

// The case's weights, and the same tables with weights the generator never
// makes (NaN, infinities, huge values) spread over them: the rounding,
// clamping and NaN rule of the outputs.
std::vector<HostTables> tablesOf(const FilterCase& c)
{
    const HostTables plain = makeTables(c.srcRows, c.dstRows, c.taps, c.count, 5);
    HostTables odd = plain;
    for (size_t k = 0; k < odd.weights.size(); k += 7) odd.weights[k] = std::numeric_limits<float>::quiet_NaN();
    for (size_t k = 3; k < odd.weights.size(); k += 11) odd.weights[k] = std::numeric_limits<float>::infinity();
    for (size_t k = 5; k < odd.weights.size(); k += 13) odd.weights[k] = -std::numeric_limits<float>::infinity();
    for (size_t k = 1; k < odd.weights.size(); k += 17) odd.weights[k] = 3e7f;
    return {plain, odd};
}

struct DeviceTables {
    explicit DeviceTables(const HostTables& t) : first(bytesOf(t.first)), end(bytesOf(t.end)), weights(bytesOf(t.weights))
    {
        tables = {static_cast<int32_t*>(first.get()), static_cast<int32_t*>(end.get()),
                  static_cast<float*>(weights.get()), t.taps};
    }
    DeviceBuffer first, end, weights;
    quor::WeightTables tables;
};

void expectSameSamples(const FilterImage& actual, const FilterImage& expected)
{
    int mismatches = 0;
    for (uint32_t row = 0; row < expected.rows; ++row) {
        for (uint32_t u = 0; u < expected.units; ++u) {
            if (actual.sample(row, u) != expected.sample(row, u) && ++mismatches <= 5) {
                ADD_FAILURE() << "row " << row << " unit " << u << ": " << actual.sample(row, u) << " instead of "
                              << expected.sample(row, u);
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// The samples of the case's format as the passes see them.
quor::native::SampleLayout layoutOf(const FilterImage& image)
{
    return {image.sampleBytes, image.format == QUOR_RGB8 ? 3u : 1u, image.maxValue};
}

quor::native::Plane planeOf(const quor::SurfaceDescriptor& surface)
{
    return {surface.plane0, surface.pitch, surface.width, surface.height};
}

// An empty image of `width` pixels and `rows` rows in the source's format.
FilterImage blank(const FilterImage& like, uint32_t width, uint32_t rows)
{
    const uint32_t units = (like.format == QUOR_RGB8 ? 3 : 1) * width;
    const uint32_t pitch = quor::pitch(like.format, width);
    return {like.format, units, like.sampleBytes, like.maxValue, pitch, rows, std::vector<uint8_t>(size_t(pitch) * rows)};
}

// Runs `pass` with the source and an output of width x rows on the device; returns the output.
template <typename Pass>
FilterImage onDevice(const FilterImage& src, uint32_t width, uint32_t rows, Pass&& pass)
{
    FilterImage out = blank(src, width, rows);
    DeviceBuffer source(src.bytes), destination(out.bytes.size());
    pass(source.get(), quor::SurfaceDescriptor{src.format, destination.get(), nullptr, nullptr, out.pitch, width, rows});
    out.bytes = destination.download();
    return out;
}

class NativeFilterPasses : public testing::TestWithParam<FilterCase> {};

TEST_P(NativeFilterPasses, VerticalPassEqualsTheKernels)
{
    const FilterCase& c = GetParam();
    const FilterImage src = makeImage(c.format, c.width, c.srcRows, c.extraSrcPitch, 11);
    for (const HostTables& t : tablesOf(c)) {
        const FilterImage expected = filter(quor::FilterPass::First, src, c.dstRows, t);
        const DeviceTables tables(t);
        forEachTarget([&] {
            expectSameSamples(onDevice(src, c.width, c.dstRows,
                                       [&](void* source, const quor::SurfaceDescriptor& d) {
                                           quor::native::verticalPass(source, src.pitch, planeOf(d), layoutOf(src),
                                                                      tables.tables);
                                       }),
                              expected);
        });
    }
}

// The case turned on its side: a source srcRows pixels wide and `width` rows
// high, resampled along its rows to dstRows pixels. The kernels' way: rotate
// left, filter, rotate right.
TEST_P(NativeFilterPasses, HorizontalPassEqualsRotationsAndKernels)
{
    const FilterCase& c = GetParam();
    const FilterImage src = makeImage(c.format, c.srcRows, c.width, c.extraSrcPitch, 13);
    for (const HostTables& t : tablesOf(c)) {
        const DeviceTables tables(t);
        const FilterImage expected = onDevice(src, c.dstRows, c.width, [&](void* source, const quor::SurfaceDescriptor& d) {
            const quor::SurfaceDescriptor whole{c.format, source, nullptr, nullptr, src.pitch, c.srcRows, c.width};
            DeviceBuffer rotated(size_t(quor::pitch(c.format, c.width)) * c.srcRows);
            DeviceBuffer filtered(size_t(quor::pitch(c.format, c.width)) * c.dstRows);
            const quor::SurfaceDescriptor left{c.format, rotated.get(), nullptr, nullptr, quor::pitch(c.format, c.width),
                                               c.width, c.srcRows};
            const quor::SurfaceDescriptor pass{c.format, filtered.get(), nullptr, nullptr, left.pitch, c.width, c.dstRows};
            quor::rotate90Left(whole, left, false);
            quor::verticalResize(quor::FilterPass::Second, rotated.get(), left.pitch, pass, tables.tables);
            quor::rotate90Right(pass, d, false);
            quor::checkKernelLaunch(quor::Executor::Engine, "test");
            rotated.download();  // waits for the work
        });
        forEachTarget([&] {
            expectSameSamples(onDevice(src, c.dstRows, c.width,
                                       [&](void* source, const quor::SurfaceDescriptor& d) {
                                           quor::native::horizontalPass(source, src.pitch, c.srcRows, planeOf(d),
                                                                        layoutOf(src), tables.tables);
                                       }),
                              expected);
        });
    }
}

// Windows whose starts fall from row to row, which the kernels do not expect
// (the generator's rise): the vector code still takes every row's taps in
// increasing source row, and gives the bytes of the scalar path.
TEST_P(NativeFilterPasses, FallingWindowsGiveTheScalarPathsBytes)
{
    const FilterCase& c = GetParam();
    const FilterImage src = makeImage(c.format, c.width, c.srcRows, c.extraSrcPitch, 17);
    HostTables t = makeTables(c.srcRows, c.dstRows, c.taps, c.count, 5);
    std::reverse(t.first.begin(), t.first.end());
    std::reverse(t.end.begin(), t.end.end());
    const DeviceTables tables(t);
    const auto run = [&] {
        return onDevice(src, c.width, c.dstRows, [&](void* source, const quor::SurfaceDescriptor& d) {
            quor::native::verticalPass(source, src.pitch, planeOf(d), layoutOf(src), tables.tables);
        });
    };
    hwy::SetSupportedTargetsForTest(HWY_SCALAR);
    const FilterImage expected = run();
    hwy::SetSupportedTargetsForTest(0);
    forEachTarget([&] { expectSameSamples(run(), expected); });
}

INSTANTIATE_TEST_SUITE_P(KernelTiles, NativeFilterPasses, testing::ValuesIn(kFilterTileCases), filterCaseName);

}  // namespace
