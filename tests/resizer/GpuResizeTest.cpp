// The resize pipeline: sizing, size and scale checks, weight caching, and whole
// resizes against an independent double-precision Lanczos reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "core/SurfaceFormat.h"
#include "core/quorException.h"
#include "resizer/GpuResize.h"
#include "support/DeviceBuffer.h"
#include "support/KernelDevice.h"
#include "support/LanczosReference.h"
#include "tests/resizer/PipelineCases.h"

namespace {

using quor::GpuResize;
using quor::SurfaceDescriptor;
using namespace quor_test;

template <typename Call>
void expectStatus(quorStatus_t status, Call&& call)
{
    try {
        call();
        ADD_FAILURE() << "no exception, expected status " << status;
    } catch (const quorException& e) {
        EXPECT_EQ(e.status(), status);
    }
}

// ------------------------------------------------------------------ sizing

// The kernels' pipeline lays out the weight tables and three intermediate
// images; the native executor's only the weight tables. The strides hold
// the windows of the 1 % margin (a factor of 4.04 has windows of 25 taps,
// 26 with the one for single precision), and of a factor of 40 at most: a
// factor above that lays out a box image of what 40 times the result
// reaches, 1840 x 1440 samples for 40 x 30 (and never more than the source).
TEST(GpuResizeSizing, WorkedExamples)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Example {
        quorSurfaceFormat_t format;
        uint32_t srcW, srcH, dstW, dstH;
        double maxScaleFactor;
        uint32_t taps;
        uint64_t kernelBytes, nativeBytes;
    };
    for (const Example& e : {Example{QUOR_RGB8, 1024, 768, 256, 192, 4.0, 26, 1377280, 50176},
                             Example{QUOR_I16, 640, 480, 1280, 960, 1.0, 8, 5004800, 89600},
                             Example{QUOR_I16, 640, 480, 1280, 960, 0.5, 7, 4995840, 80640},
                             Example{QUOR_I8, 8000, 6000, 40, 30, 200.0, 241, 3215232, 2717952},
                             // Icons filtered in 16-bit samples: a source and a
                             // result plane a channel, 512 and 2 MiB; the
                             // kernels' images at the wider of the format's
                             // and I16 rows (RGB8's 48 and 3072 bytes, I16's
                             // 32 and 2048 for I8).
                             Example{QUOR_RGB8, 16, 16, 1024, 1024, 1.0, 7, 9610752, 6366720},
                             Example{QUOR_I8, 16, 16, 1024, 1024, 1.0, 7, 4334080, 2171392}}) {
        for (const auto& [executor, bytes] :
             {std::pair{quor_test::kKernelExecutor, e.kernelBytes}, {quor::Executor::Native, e.nativeBytes}}) {
            SCOPED_TRACE(std::string(quor::formatTraceName(e.format)) + " on executor " +
                         std::to_string(static_cast<int>(executor)));
            GpuResize resize(executor, e.format, e.srcW, e.srcH, e.dstW, e.dstH, e.maxScaleFactor);
            EXPECT_EQ(resize.getSize(), 0u) << "construction lays out nothing";
            EXPECT_DOUBLE_EQ(resize.minScale(), 1.0 / (e.maxScaleFactor * 1.01));
            resize.allocate(e.maxScaleFactor);
            EXPECT_EQ(resize.tapsV(), e.taps);
            EXPECT_EQ(resize.tapsH(), e.taps);
            EXPECT_EQ(resize.getSize(), bytes);
        }
    }
}

TEST(GpuResizeSizing, MaxTapCount)
{
    EXPECT_EQ(quor::maxTapCount(768, 192, 1.0 / 4.04, 12.0), 24u);  // away from the borders: 2 x support
    EXPECT_EQ(quor::maxTapCount(480, 960, 1.0 / 1.01, 3.0), 6u);
    EXPECT_EQ(quor::maxTapCount(4, 8, 1.0 / 1.01, 3.0), 4u);  // cut to the source at both ends
    EXPECT_EQ(quor::maxTapCount(100, 0, 0.5, 6.0), 0u);
}

// Only 8-bit sources with a side below 32 pixels are filtered in 16-bit
// samples: a source of 32 on both sides keeps the bytes it always had.
TEST(GpuResizeSizing, SmallEightBitSourcesAreFilteredWide)
{
    struct Case {
        quorSurfaceFormat_t format;
        uint32_t width, height;
        bool wide;
    };
    for (const Case c : {Case{QUOR_I8, 16, 16, true}, Case{QUOR_RGB8, 31, 4000, true}, Case{QUOR_RGB8, 4000, 31, true},
                         Case{QUOR_I8, 1, 1, true}, Case{QUOR_I8, 32, 32, false}, Case{QUOR_RGB8, 32, 32, false},
                         Case{QUOR_RGB8, 32, 4000, false}, Case{QUOR_I16, 16, 16, false},
                         Case{QUOR_I12, 8, 8, false}, Case{QUOR_RGB16_PLANAR, 16, 16, false}}) {
        SCOPED_TRACE(std::string(quor::formatTraceName(c.format)) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        EXPECT_EQ(quor::filtersWide(c.format, c.width, c.height), c.wide);
    }
}

TEST(GpuResizeSizing, SecondAllocationIsRefusedAndKeepsTheLayout)
{
    GpuResize resize(quor::chosenExecutor(), QUOR_I8, 64, 64, 32, 32, 2.0);
    resize.allocate(2.0);
    const uint64_t size = resize.getSize();
    expectStatus(QUOR_INTERNAL_ERROR, [&] { resize.allocate(2.0); });
    EXPECT_EQ(resize.getSize(), size);
}

// ---------------------------------------------------------------- reference

// The independent reference, plane by plane, with the intermediate image
// stored at the sample precision as the pipeline stores it, or unclamped
// where the pipeline filters in 16-bit samples.
PlaneImage referenceResize(const PlaneImage& src, uint32_t dstW, uint32_t dstH)
{
    PlaneImage out = blankImage(src.format, dstW, dstH);
    for (size_t p = 0; p < src.planes.size(); ++p) {
        quor_test::ReferenceImage plane{src.width, src.height, src.channels(), {}};
        for (uint32_t y = 0; y < src.height; ++y)
            for (uint32_t x = 0; x < src.width; ++x)
                for (uint32_t c = 0; c < src.channels(); ++c) plane.samples.push_back(src.get(p, y, x, c));
        const uint32_t stored = quor::filtersWide(src.format, src.width, src.height) ? 0 : src.maxValue();
        const quor_test::ReferenceImage resized = quor_test::lanczosResize(plane, dstW, dstH, stored);
        for (uint32_t y = 0; y < dstH; ++y)
            for (uint32_t x = 0; x < dstW; ++x)
                for (uint32_t c = 0; c < src.channels(); ++c)
                    out.set(p, y, x, c, quor_test::toLevel(resized.at(x, y, c), src.maxValue()));
    }
    return out;
}

// Every sample within one level of the reference.
void expectNear(const PlaneImage& actual, const PlaneImage& expected)
{
    int far = 0;
    uint32_t worst = 0;
    for (size_t p = 0; p < expected.planes.size(); ++p) {
        for (uint32_t y = 0; y < expected.height; ++y) {
            for (uint32_t x = 0; x < expected.width; ++x) {
                for (uint32_t c = 0; c < expected.channels(); ++c) {
                    const uint32_t a = actual.get(p, y, x, c), e = expected.get(p, y, x, c);
                    const uint32_t diff = a > e ? a - e : e - a;
                    worst = std::max(worst, diff);
                    if (diff > 1 && ++far <= 5) {
                        ADD_FAILURE() << "plane " << p << " (" << y << ", " << x << ") channel " << c << ": " << a
                                      << " instead of " << e;
                    }
                }
            }
        }
    }
    EXPECT_LE(worst, 1u);
}

// ------------------------------------------------------------ whole resizes

class GpuResizeImage : public testing::TestWithParam<PipelineCase> {};

TEST_P(GpuResizeImage, MatchesTheDoublePrecisionReference)
{
    const PipelineCase& c = GetParam();
    const double maxScaleFactor = std::max({1.0, double(c.srcW) / c.dstW, double(c.srcH) / c.dstH});
    GpuResize resize(quor::chosenExecutor(), c.format, c.srcW, c.srcH, c.dstW, c.dstH, maxScaleFactor);
    resize.allocate(maxScaleFactor);
    const PlaneImage src = testImage(c.format, c.srcW, c.srcH, 17);
    const PlaneImage out = runPipeline(resize, src, c.dstW, c.dstH, double(c.dstW) / c.srcW, double(c.dstH) / c.srcH);
    expectNear(out, referenceResize(src, c.dstW, c.dstH));
}

INSTANTIATE_TEST_SUITE_P(Formats, GpuResizeImage, testing::ValuesIn(kPipelineCases), pipelineCaseName);

TEST(GpuResizeImage, SameSizeIsExact)
{
    for (const auto format : {QUOR_I8, QUOR_RGB8, QUOR_I16}) {
        GpuResize resize(quor::chosenExecutor(), format, 45, 35, 45, 35, 1.0);
        resize.allocate(1.0);
        const PlaneImage src = testImage(format, 45, 35, 3);
        const PlaneImage out = runPipeline(resize, src, 45, 35, 1.0, 1.0);
        for (size_t p = 0; p < src.planes.size(); ++p) {
            for (uint32_t y = 0; y < 35; ++y) {
                for (uint32_t x = 0; x < 45; ++x) {
                    for (uint32_t c = 0; c < src.channels(); ++c) {
                        ASSERT_EQ(out.get(p, y, x, c), src.get(p, y, x, c)) << y << ", " << x;
                    }
                }
            }
        }
    }
}

// --------------------------------------------------------- weight caching

// Tables are kept for what they were made for (sizes, scale and window
// offset): a run that changes any of them must not filter with stale tables,
// in either direction. Each run equals a fresh pipeline's.
TEST(GpuResizeCache, TablesFollowSizesScalesAndOffsets)
{
    GpuResize resize(quor::chosenExecutor(), QUOR_I8, 64, 48, 40, 40, 4.0);
    resize.allocate(4.0);
    const PlaneImage src = testImage(QUOR_I8, 64, 48, 5);
    const PlaneImage shorter = testImage(QUOR_I8, 64, 44, 6);
    struct Run {
        const char* what;
        const PlaneImage* source;
        uint32_t dstW, dstH;
        double scaleX, scaleY;
        uint32_t offsetX, offsetY;
    };
    const Run runs[] = {
        {"first", &src, 32, 40, 32.0 / 64, 40.0 / 48, 0, 0},
        {"same sizes, other scales", &src, 32, 40, 0.9, 0.95, 0, 0},
        {"first again", &src, 32, 40, 32.0 / 64, 40.0 / 48, 0, 0},
        {"new width", &src, 40, 40, 40.0 / 64, 40.0 / 48, 0, 0},
        {"new source height", &shorter, 40, 40, 40.0 / 64, 40.0 / 44, 0, 0},
        {"a window", &shorter, 30, 33, 40.0 / 64, 40.0 / 44, 3, 5},
        {"another window", &shorter, 30, 33, 40.0 / 64, 40.0 / 44, 7, 2},
    };
    for (const Run& r : runs) {
        SCOPED_TRACE(r.what);
        GpuResize fresh(quor::chosenExecutor(), QUOR_I8, 64, 48, 40, 40, 4.0);
        fresh.allocate(4.0);
        const PlaneImage shape = blankImage(QUOR_I8, r.dstW, r.dstH);
        DeviceSurface source(*r.source), kept(shape), once(shape);
        resize.run(source.descriptor, kept.descriptor, r.scaleX, r.scaleY, r.offsetX, r.offsetY);
        fresh.run(source.descriptor, once.descriptor, r.scaleX, r.scaleY, r.offsetX, r.offsetY);
        EXPECT_EQ(kept.download(shape).planes, once.download(shape).planes);
    }
}

// ---------------------------------------------------------------- windows

// A window of the scaled image (a destination smaller than the whole, with
// the index of its first column and row) holds exactly those samples of the
// whole run, on every executor: enlarged, shrunk, through the box stage in
// both directions or in one, at the borders and inside.
TEST(GpuResizeWindow, EqualsTheWholeRunsSamples)
{
    QUOR_SKIP_WITHOUT_KERNEL_DEVICE();
    struct Case {
        quorSurfaceFormat_t format;
        uint32_t srcW, srcH, wholeW, wholeH;
        uint32_t offsetX, offsetY, width, height;
    };
    const Case cases[] = {
        {QUOR_I8, 200, 150, 80, 60, 13, 9, 50, 40},          {QUOR_I12, 10, 8, 100, 80, 40, 30, 37, 29},
        {QUOR_RGB8, 2000, 1200, 20, 12, 5, 3, 11, 7},        {QUOR_I16, 1500, 90, 10, 45, 2, 11, 6, 20},
        {QUOR_RGB16_PLANAR, 900, 1300, 6, 10, 0, 4, 5, 6},   {QUOR_I8, 3000, 40, 31, 40, 30, 0, 1, 40},
        {QUOR_RGB8, 130, 4000, 64, 30, 0, 0, 64, 1},
    };
    for (const quor::Executor executor : {quor_test::kKernelExecutor, quor::Executor::Native}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(quor::formatTraceName(c.format)) + " " + std::to_string(c.srcW) + "x" +
                         std::to_string(c.srcH) + " on executor " + std::to_string(static_cast<int>(executor)));
            const double scaleX = double(c.wholeW) / c.srcW, scaleY = double(c.wholeH) / c.srcH;
            const double factor = std::max({1.0, 1.0 / scaleX, 1.0 / scaleY});
            GpuResize resize(executor, c.format, c.srcW, c.srcH, c.wholeW, c.wholeH, factor);
            resize.allocate(factor);
            const PlaneImage src = testImage(c.format, c.srcW, c.srcH, 31);
            const PlaneImage wholeShape = blankImage(c.format, c.wholeW, c.wholeH);
            const PlaneImage windowShape = blankImage(c.format, c.width, c.height);
            DeviceSurface source(src), whole(wholeShape), window(windowShape);
            resize.run(source.descriptor, whole.descriptor, scaleX, scaleY);
            resize.run(source.descriptor, window.descriptor, scaleX, scaleY, c.offsetX, c.offsetY);
            const PlaneImage all = whole.download(wholeShape), part = window.download(windowShape);
            int mismatches = 0;
            for (size_t p = 0; p < part.planes.size(); ++p)
                for (uint32_t y = 0; y < c.height; ++y)
                    for (uint32_t x = 0; x < c.width; ++x)
                        for (uint32_t ch = 0; ch < part.channels(); ++ch)
                            if (part.get(p, y, x, ch) != all.get(p, y + c.offsetY, x + c.offsetX, ch) &&
                                ++mismatches <= 3) {
                                ADD_FAILURE() << "plane " << p << " (" << y << ", " << x << ") channel " << ch;
                            }
            EXPECT_EQ(mismatches, 0);
        }
    }
}

TEST(GpuResizeWindow, AWindowBeyondTheScaledImageIsRefused)
{
    GpuResize resize(quor::chosenExecutor(), QUOR_I8, 100, 100, 50, 50, 2.0);
    resize.allocate(2.0);
    const PlaneImage src = testImage(QUOR_I8, 100, 100, 3);
    const std::vector<uint8_t> marker(size_t(quor::pitch(QUOR_I8, 10)) * 10, 0xA5);
    DeviceSurface source(src);
    DeviceBuffer destination(marker);
    const SurfaceDescriptor d{QUOR_I8, destination.get(), nullptr, nullptr, quor::pitch(QUOR_I8, 10), 10, 10};
    expectStatus(QUOR_INVALID_SIZE, [&] { resize.run(source.descriptor, d, 0.5, 0.5, 50, 0); });
    expectStatus(QUOR_INVALID_SIZE, [&] { resize.run(source.descriptor, d, 0.5, 0.5, 0, 77); });
    EXPECT_EQ(destination.download(), marker) << "work was queued";
}

// ------------------------------------------------------------------ limits

TEST(GpuResizeLimits, SizesAndScalesOutsideTheLimitsFailBeforeAnyWork)
{
    GpuResize resize(quor::chosenExecutor(), QUOR_I8, 101, 101, 40, 30, 4.0);
    resize.allocate(4.0);
    const PlaneImage src = testImage(QUOR_I8, 101, 101, 9);
    DeviceSurface source(src);
    const double minScale = resize.minScale();

    struct Refused {
        const char* what;
        uint32_t srcW, srcH, dstW, dstH;
        double scaleX, scaleY;
        quorStatus_t status;
    };
    const Refused cases[] = {
        {"destination wider than the maximum", 101, 101, 41, 30, 0.5, 0.5, QUOR_INVALID_SIZE},
        {"destination higher than the maximum", 101, 101, 40, 31, 0.5, 0.5, QUOR_INVALID_SIZE},
        {"source wider than the maximum", 102, 100, 40, 30, 0.5, 0.5, QUOR_INVALID_SIZE},
        {"source higher than the maximum", 100, 102, 40, 30, 0.5, 0.5, QUOR_INVALID_SIZE},
        {"horizontal scale below the minimum", 101, 101, 25, 25, std::nextafter(minScale, 0.0), 0.5, QUOR_INVALID_SIZE},
        {"vertical scale below the minimum", 101, 101, 25, 25, 0.5, std::nextafter(minScale, 0.0), QUOR_INVALID_SIZE},
    };
    for (const Refused& r : cases) {
        SCOPED_TRACE(r.what);
        const std::vector<uint8_t> marker(size_t(quor::pitch(QUOR_I8, r.dstW)) * r.dstH, 0xA5);
        DeviceBuffer destination(marker);
        SurfaceDescriptor s = source.descriptor;
        s.width = r.srcW;
        s.height = r.srcH;
        const SurfaceDescriptor d{QUOR_I8, destination.get(), nullptr, nullptr, quor::pitch(QUOR_I8, r.dstW), r.dstW,
                                  r.dstH};
        expectStatus(r.status, [&] { resize.run(s, d, r.scaleX, r.scaleY); });
        EXPECT_EQ(destination.download(), marker) << "work was queued";
    }

    // 101 -> 25 is exactly the smallest scale the pipeline accepts.
    const PlaneImage out = runPipeline(resize, src, 25, 25, minScale, minScale);
    expectNear(out, referenceResize(src, 25, 25));
}

TEST(GpuResizeLimits, FormatsWithoutKernelsAndMismatchesAreInternalErrors)
{
    // Interleaved 16-bit colour has no filter kernels (the import splits it
    // into planes), nor have the import's other host layouts.
    for (const auto format : {QUOR_RGB16, QUOR_RGB12, QUOR_BGR8, QUOR_BGRX8}) {
        SCOPED_TRACE(quor::formatTraceName(format));
        GpuResize resize(quor::chosenExecutor(), format, 40, 40, 40, 40, 1.0);
        resize.allocate(1.0);
        const uint32_t pitch = quor::pitch(format, 40);
        const std::vector<uint8_t> marker(size_t{pitch} * 40, 0xA5);
        DeviceBuffer source(marker), destination(marker);
        const SurfaceDescriptor s{format, source.get(), nullptr, nullptr, pitch, 40, 40};
        const SurfaceDescriptor d{format, destination.get(), nullptr, nullptr, pitch, 40, 40};
        expectStatus(QUOR_INTERNAL_ERROR, [&] { resize.run(s, d, 1.0, 1.0); });
        EXPECT_EQ(destination.download(), marker) << "work was queued";
    }
    {
        GpuResize resize(quor::chosenExecutor(), QUOR_I8, 40, 40, 40, 40, 1.0);
        const PlaneImage src = blankImage(QUOR_I8, 40, 40);
        DeviceSurface source(src), destination(src);
        expectStatus(QUOR_INTERNAL_ERROR, [&] { resize.run(source.descriptor, destination.descriptor, 1.0, 1.0); })
            ;  // not allocated
        resize.allocate(1.0);
        source.descriptor.format = QUOR_RGB8;
        expectStatus(QUOR_INTERNAL_ERROR, [&] { resize.run(source.descriptor, destination.descriptor, 1.0, 1.0); });
    }
}

}  // namespace
