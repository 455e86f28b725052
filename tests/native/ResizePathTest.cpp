// The whole resize path on both executors of the host build: the native
// pipeline, chain and layouts (cover and pad) give the engine's bytes for
// every format, size and scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/FormatTraits.h"
#include "core/SurfaceFormat.h"
#include "support/ImageBytes.h"
#include "tests/native/BothExecutors.h"
#include "tests/native/EachTarget.h"
#include "tests/resizer/PipelineCases.h"
#include "tests/resizer/ResizeChain.h"

namespace {

using namespace quor_test;
using quor::Executor;

// ------------------------------------------------------------- pipeline

// The image with `extra` bytes more per row.
PlaneImage widened(const PlaneImage& image, uint32_t extra)
{
    PlaneImage wide = image;
    wide.pitch += extra;
    for (size_t p = 0; p < image.planes.size(); ++p) {
        wide.planes[p].assign(size_t(wide.pitch) * image.height, 0x5A);
        for (uint32_t y = 0; y < image.height; ++y) {
            std::copy_n(image.planes[p].begin() + y * image.pitch, image.pitch, wide.planes[p].begin() + y * wide.pitch);
        }
    }
    return wide;
}

// Every sample of every plane; the bytes after a row's last sample are undefined.
void expectSamePixels(const PlaneImage& actual, const PlaneImage& expected)
{
    int mismatches = 0;
    for (size_t p = 0; p < expected.planes.size(); ++p)
        for (uint32_t y = 0; y < expected.height; ++y)
            for (uint32_t x = 0; x < expected.width; ++x)
                for (uint32_t c = 0; c < expected.channels(); ++c)
                    if (actual.get(p, y, x, c) != expected.get(p, y, x, c) && ++mismatches <= 5) {
                        ADD_FAILURE() << "plane " << p << " (" << y << ", " << x << ") channel " << c << ": "
                                      << actual.get(p, y, x, c) << " instead of " << expected.get(p, y, x, c);
                    }
    EXPECT_EQ(mismatches, 0);
}

struct PathCase {
    PipelineCase sizes;
    uint32_t extraSrcPitch;
};

std::string pathCaseName(const testing::TestParamInfo<PathCase>& info)
{
    return pipelineCaseName({info.param.sizes, info.index}) + (info.param.extraSrcPitch != 0 ? "_widePitch" : "");
}

std::vector<PathCase> pathCases()
{
    std::vector<PathCase> cases;
    for (const PipelineCase& c : kPipelineCases) cases.push_back({c, 0});
    // Windows of 12, 13, 20, 21 and 60 taps in either direction (shrinking by
    // 2, 2.2, 3.4, 3.5 and 10), stretched, wide source rows, a kept height,
    // widths that are not a multiple of any vector, one output row.
    // Beyond a factor of 40 the box stage runs first: in both directions, in
    // one of them (the other kept or enlarged), down to one pixel, with
    // partial last boxes, for every format.
    const PathCase more[] = {
        {{QUOR_I8, 200, 150, 100, 68}, 0},   {{QUOR_RGB8, 340, 63, 100, 18}, 8},  {{QUOR_I16, 63, 350, 18, 100}, 4},
        {{QUOR_I12, 600, 97, 60, 97}, 0},    {{QUOR_RGB8, 97, 600, 97, 60}, 0},   {{QUOR_RGB8, 1001, 7, 33, 70}, 12},
        {{QUOR_I8, 77, 600, 35, 1}, 4},      {{QUOR_RGB16_PLANAR, 130, 90, 37, 45}, 0},
        {{QUOR_RGB8, 1210, 905, 4, 3}, 4},   {{QUOR_I16, 2001, 37, 7, 37}, 0},    {{QUOR_I8, 33, 1703, 66, 5}, 0},
        {{QUOR_I12, 999, 1001, 1, 1}, 8},    {{QUOR_RGB12_PLANAR, 901, 700, 3, 2}, 0},
        {{QUOR_RGB8, 130, 4, 1, 2}, 0},      {{QUOR_I8, 4000, 2, 13, 1}, 0},
        // 8-bit icons, filtered in 16-bit samples: enlarged 64, 256 and 30
        // times, and shrunk.
        {{QUOR_I8, 16, 16, 1024, 1024}, 0},  {{QUOR_RGB8, 16, 16, 1024, 1024}, 4},
        {{QUOR_I8, 8, 8, 2048, 2048}, 0},    {{QUOR_RGB8, 8, 8, 2048, 2048}, 0},
        {{QUOR_I8, 3, 31, 40, 900}, 0},      {{QUOR_RGB8, 3, 31, 40, 900}, 8},
        {{QUOR_I8, 20, 20, 5, 5}, 0},        {{QUOR_RGB8, 20, 20, 5, 5}, 0},
        // Straight alpha, filtered premultiplied: enlarged, shrunk, through
        // the box stage, icons, every format.
        {{QUOR_RGBA8, 50, 40, 45, 100}, 0},  {{QUOR_RGBA8, 340, 63, 100, 18}, 8}, {{QUOR_RGBA8, 1210, 905, 4, 3}, 4},
        {{QUOR_RGBA8, 8, 8, 2048, 2048}, 0}, {{QUOR_RGBA16, 63, 350, 18, 100}, 4}, {{QUOR_RGBA16, 33, 21, 131, 17}, 0},
        {{QUOR_IA8, 77, 600, 35, 1}, 4},     {{QUOR_IA8, 3, 31, 40, 900}, 0},     {{QUOR_IA16, 2001, 37, 7, 37}, 0},
        {{QUOR_IA16, 16, 16, 1024, 1024}, 0},
    };
    cases.insert(cases.end(), std::begin(more), std::end(more));
    return cases;
}

class NativePipeline : public testing::TestWithParam<PathCase> {};

TEST_P(NativePipeline, EqualsTheEngine)
{
    const PipelineCase& c = GetParam().sizes;
    const double maxScaleFactor = std::max({1.0, double(c.srcW) / c.dstW, double(c.srcH) / c.dstH});
    const PlaneImage src = widened(testImage(c.format, c.srcW, c.srcH, 23), GetParam().extraSrcPitch);
    const double scaleX = double(c.dstW) / c.srcW, scaleY = double(c.dstH) / c.srcH;
    quor::GpuResize engine(Executor::Engine, c.format, c.srcW, c.srcH, c.dstW, c.dstH, maxScaleFactor);
    engine.allocate(maxScaleFactor);
    const PlaneImage expected = runPipeline(engine, src, c.dstW, c.dstH, scaleX, scaleY);
    quor::GpuResize native(Executor::Native, c.format, c.srcW, c.srcH, c.dstW, c.dstH, maxScaleFactor);
    native.allocate(maxScaleFactor);
    forEachTarget([&] { expectSamePixels(runPipeline(native, src, c.dstW, c.dstH, scaleX, scaleY), expected); });
}

INSTANTIATE_TEST_SUITE_P(Sizes, NativePipeline, testing::ValuesIn(pathCases()), pathCaseName);

// The native executor premultiplies 8-bit samples and makes them straight
// again in float arithmetic: every colour at every alpha gives the engine's
// integer bytes, shrunk and enlarged, where neighbouring alphas and colours
// mix in every output pixel.
TEST(NativePremultiplied, EveryColourAtEveryAlphaEqualsTheEngine)
{
    for (const quorSurfaceFormat_t format : {QUOR_RGBA8, QUOR_IA8}) {
        const PlaneImage src = everyColourAtEveryAlpha(format);
        for (const auto& [width, height] : {std::pair{171u, 97u}, std::pair{300u, 384u}}) {
            SCOPED_TRACE(std::string(quor::surfaceFormatName(format)) + " to " + std::to_string(width) + "x" +
                         std::to_string(height));
            const double maxScaleFactor = std::max({1.0, 256.0 / width, 256.0 / height});
            const auto resizer = [&](Executor executor) {
                auto resize = std::make_unique<quor::GpuResize>(executor, format, 256, 256, width, height, maxScaleFactor);
                resize->allocate(maxScaleFactor);
                return resize;
            };
            const auto run = [&](quor::GpuResize& resize) {
                return runPipeline(resize, src, width, height, width / 256.0, height / 256.0);
            };
            const PlaneImage expected = run(*resizer(Executor::Engine));
            const auto native = resizer(Executor::Native);
            forEachTarget([&] { expectSamePixels(run(*native), expected); });
        }
    }
}

// ---------------------------------------------------------------- chain

class NativeChain : public testing::TestWithParam<HostFormat> {};

// Shrink, enlarge, stretch and the kept size, through the SDK's API.
TEST_P(NativeChain, EqualsTheEngineForEveryHostFormat)
{
    const HostFormat& f = GetParam();
    constexpr uint32_t kWidth = 75, kHeight = 49;
    const std::vector<uint8_t> host = hostBytes(f, hostSamples(f, kWidth, kHeight));
    struct Size {
        uint32_t width, height;
    };
    for (const Size dst : {Size{40, 33}, Size{131, 64}, Size{150, 36}, Size{kWidth, kHeight}}) {
        SCOPED_TRACE(std::to_string(dst.width) + "x" + std::to_string(dst.height));
        const auto run = [&](Executor executor) {
            const ChosenExecutor chosen(executor);
            Chain chain(f, kWidth, kHeight, dst.width, dst.height);
            return chain.run(host, kWidth, kHeight, kWidth * f.channels * f.sampleBytes, dst.width, dst.height);
        };
        EXPECT_EQ(run(Executor::Native), run(Executor::Engine));
    }
}

// Rows lent to the import give the bytes of copied ones, on both executors:
// shrunk, enlarged and kept (the export then reads the lent rows), with rows
// of whole words (read in place, or converted from where they lie) and with
// an odd pitch, which is copied after all.
TEST_P(NativeChain, BorrowedRowsGiveTheBytesOfCopiedOnes)
{
    const HostFormat& f = GetParam();
    constexpr uint32_t kWidth = 75, kHeight = 49;
    const uint32_t rowBytes = kWidth * f.channels * f.sampleBytes;
    for (const uint32_t pitch : {(rowBytes + 3) / 4 * 4 + 4, rowBytes + 1}) {
        std::vector<uint8_t> host(size_t{pitch} * kHeight);
        const std::vector<uint8_t> pixels = hostBytes(f, hostSamples(f, kWidth, kHeight));
        for (uint32_t y = 0; y < kHeight; ++y)
            std::copy_n(pixels.begin() + std::ptrdiff_t{y} * rowBytes, rowBytes, host.begin() + std::ptrdiff_t{y} * pitch);
        for (const Executor executor : {Executor::Native, Executor::Engine}) {
            for (const auto& [width, height] : {std::pair{40u, 33u}, {131u, 64u}, {kWidth, kHeight}}) {
                SCOPED_TRACE("pitch " + std::to_string(pitch) + ", executor " +
                             std::to_string(static_cast<int>(executor)) + ", " + std::to_string(width) + "x" +
                             std::to_string(height));
                const ChosenExecutor chosen(executor);
                Chain chain(f, kWidth, kHeight, width, height);
                const std::vector<uint8_t> copied = chain.run(host, kWidth, kHeight, pitch, width, height);
                chain.borrowRows = true;
                EXPECT_EQ(chain.run(host, kWidth, kHeight, pitch, width, height), copied);
            }
        }
    }
}

// On a CPU executor, lent rows of a format without conversion are read in
// place: rows changed after the import reach the result, until the next Copy.
TEST(ImportBorrow, LentRowsAreReadInPlaceUntilTheNextCopy)
{
    constexpr uint32_t kWidth = 64, kHeight = 48;
    std::vector<uint8_t> rows(size_t{kWidth} * kHeight, 10);
    quorImportFromHostHandle_t import = nullptr;
    quorDeviceSurfaceBufferHandle_t source = nullptr, resized = nullptr;
    quorResizeHandle_t resize = nullptr;
    quorExportToHostHandle_t exporter = nullptr;
    quorSurfaceFormat_t hostFormat = QUOR_I8;
    ASSERT_EQ(quorImportFromHostCreate(&import, QUOR_I8, kWidth, kHeight, &source), QUOR_OK);
    ASSERT_EQ(quorResizeCreate(&resize, kWidth, kHeight, 32, 24, 2.0, 0, 0, source, &resized), QUOR_OK);
    ASSERT_EQ(quorExportToHostCreate(&exporter, &hostFormat, resized), QUOR_OK);
    const auto resizedSample = [&] {
        std::vector<uint8_t> result(32 * 24);
        EXPECT_EQ(quorResizeTransformStretch(resize, QUOR_LANCZOS, kWidth, kHeight, 32, 24), QUOR_OK);
        EXPECT_EQ(quorExportToHostCopy(exporter, result.data(), 32, 32, 24, nullptr), QUOR_OK);
        return result[0];
    };
    ASSERT_EQ(quorImportFromHostBorrow(import, rows.data(), kWidth, kWidth, kHeight), QUOR_OK);
    EXPECT_EQ(resizedSample(), 10);
    std::fill(rows.begin(), rows.end(), uint8_t{200});
    EXPECT_EQ(resizedSample(), 200);
    ASSERT_EQ(quorImportFromHostCopy(import, rows.data(), kWidth, kWidth, kHeight), QUOR_OK);
    std::fill(rows.begin(), rows.end(), uint8_t{30});
    EXPECT_EQ(resizedSample(), 200);
    EXPECT_EQ(quorImportFromHostBorrow(import, nullptr, kWidth, kWidth, kHeight), QUOR_EXECUTION_FAILURE);
    EXPECT_EQ(quorImportFromHostBorrow(import, rows.data(), kWidth + 1, kWidth + 4, kHeight), QUOR_INVALID_SIZE);
    quorResizeDestroy(resize);
    quorExportToHostDestroy(exporter);
    quorImportFromHostDestroy(import);
}

// Sources and results of one to four pixels a side (the import, export and
// rotation kernels on rows of 1 to 4 pixels), a pixel enlarged, an icon
// enlarged 256 times, and shrinks by hundreds through the box stage.
TEST_P(NativeChain, TinyAndExtremeSizesEqualTheEngine)
{
    const HostFormat& f = GetParam();
    struct Sizes {
        uint32_t srcW, srcH, dstW, dstH;
    };
    const Sizes cases[] = {{1, 1, 1, 1},   {1, 1, 64, 64},  {1, 5, 3, 2},    {5, 1, 1, 4},       {2, 3, 4, 1},
                           {2, 3, 1, 1},   {3, 2, 2, 3},    {4, 4, 2, 2},    {4, 3, 4, 3},       {300, 200, 1, 1},
                           {1, 300, 1, 2}, {700, 3, 2, 3},  {8, 8, 2048, 2048}};
    for (const Sizes& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcW) + "x" + std::to_string(c.srcH) + " to " + std::to_string(c.dstW) + "x" +
                     std::to_string(c.dstH));
        const std::vector<uint8_t> host = hostBytes(f, hostSamples(f, c.srcW, c.srcH));
        const double factor = std::max({1.0, double(c.srcW) / c.dstW, double(c.srcH) / c.dstH});
        const auto run = [&](Executor executor) {
            const ChosenExecutor chosen(executor);
            Chain chain(f, c.srcW, c.srcH, c.dstW, c.dstH, factor);
            return chain.run(host, c.srcW, c.srcH, c.srcW * f.channels * f.sampleBytes, c.dstW, c.dstH);
        };
        const std::vector<uint8_t> native = run(Executor::Native);
        ASSERT_FALSE(native.empty());
        EXPECT_EQ(native, run(Executor::Engine));
    }
}

INSTANTIATE_TEST_SUITE_P(HostFormats, NativeChain, testing::ValuesIn(kFormats), formatName);
INSTANTIATE_TEST_SUITE_P(AlphaFormats, NativeChain, testing::ValuesIn(kAlphaFormats), formatName);

// ------------------------------------------------------------- layouts

struct LayoutCase {
    quorFit_t fit;
    uint32_t width, height;
};

// The layouts of a 75 x 49 source: pads with bands above and below, beside,
// enlarged, and one column or row short of the box (the image at 0,0 and the
// last column or row background); covers cropping columns or rows, also
// enlarged; and 1-pixel results and images.
const LayoutCase kLayoutCases[] = {
    {QUOR_FIT_PAD, 64, 64},    {QUOR_FIT_PAD, 101, 37},  {QUOR_FIT_PAD, 200, 100}, {QUOR_FIT_PAD, 62, 40},
    {QUOR_FIT_PAD, 64, 43},    {QUOR_FIT_COVER, 40, 40}, {QUOR_FIT_COVER, 64, 33}, {QUOR_FIT_COVER, 150, 150},
    {QUOR_FIT_INSIDE, 50, 60}, {QUOR_FIT_PAD, 33, 1},    {QUOR_FIT_COVER, 1, 1},   {QUOR_FIT_PAD, 1, 75},
};

class NativeLayouts : public testing::TestWithParam<HostFormat> {};

// On each executor: a cover is the centre window of the stretch to its scaled
// size, a pad that stretch placed on the background (each channel its own
// value, opaque for a format with alpha); and both executors give the same bytes.
TEST_P(NativeLayouts, PlaceTheStretchAndEqualTheEngine)
{
    const HostFormat& f = GetParam();
    constexpr uint32_t kWidth = 75, kHeight = 49;
    const std::vector<uint8_t> host = hostBytes(f, hostSamples(f, kWidth, kHeight));
    const uint32_t hostPitch = kWidth * f.channels * f.sampleBytes;
    const uint16_t background[3] = {static_cast<uint16_t>(f.maxValue), static_cast<uint16_t>(f.maxValue / 3),
                                    static_cast<uint16_t>(f.maxValue / 7)};
    for (const LayoutCase& c : kLayoutCases) {
        quorResizeLayout_t layout{};
        ASSERT_EQ(quorResizeGetLayout(kWidth, kHeight, c.width, c.height, c.fit, 0, &layout), QUOR_OK);
        SCOPED_TRACE("fit " + std::to_string(c.fit) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        const auto run = [&](Executor executor) {
            const ChosenExecutor chosen(executor);
            // The source/scaled ratio as the component computes it.
            const double factor = std::max({1.0, 1.0 / (double(layout.scaledWidth) / kWidth),
                                            1.0 / (double(layout.scaledHeight) / kHeight)});
            Chain fitted(f, kWidth, kHeight, layout.width, layout.height, factor);
            const std::vector<uint8_t> result = fitted.runLayout(host, kWidth, kHeight, hostPitch, layout, background);
            Chain stretched(f, kWidth, kHeight, layout.scaledWidth, layout.scaledHeight, factor);
            const std::vector<uint8_t> scaled =
                stretched.run(host, kWidth, kHeight, hostPitch, layout.scaledWidth, layout.scaledHeight);

            const uint32_t channels = quor::channelCount(fitted.hostFormat);
            const auto sampleBytes = static_cast<uint32_t>(quor::bytesPerChannel(fitted.hostFormat));
            EXPECT_EQ(result.size(), size_t{layout.width} * layout.height * channels * sampleBytes);
            for (uint32_t y = 0; y < layout.height && !result.empty(); ++y) {
                for (uint32_t x = 0; x < layout.width; ++x) {
                    // The scaled image's pixel shown here, if any.
                    const int64_t sx = int64_t{x} + layout.cropX - layout.padX;
                    const int64_t sy = int64_t{y} + layout.cropY - layout.padY;
                    const bool image = sx >= 0 && sy >= 0 && sx < layout.scaledWidth && sy < layout.scaledHeight;
                    for (uint32_t ch = 0; ch < channels; ++ch) {
                        const uint32_t value = sampleAt(result, (size_t{y} * layout.width + x) * channels + ch, sampleBytes);
                        const uint32_t expected =
                            image ? sampleAt(scaled, (size_t(sy) * layout.scaledWidth + size_t(sx)) * channels + ch,
                                             sampleBytes)
                                  : quor::hasAlpha(f.format) && ch + 1 == channels ? f.maxValue : background[ch];
                        if (value != expected) {
                            ADD_FAILURE() << "pixel " << x << "," << y << " channel " << ch << ": " << value
                                          << ", expected " << expected << (image ? " (image)" : " (background)");
                            return result;
                        }
                    }
                }
            }
            return result;
        };
        const std::vector<uint8_t> native = run(Executor::Native);
        EXPECT_EQ(native, run(Executor::Engine));
    }
}

INSTANTIATE_TEST_SUITE_P(HostFormats, NativeLayouts, testing::ValuesIn(kFormats), formatName);
INSTANTIATE_TEST_SUITE_P(AlphaFormats, NativeLayouts, testing::ValuesIn(kAlphaFormats), formatName);

// ------------------------------------------------------- device memory

// The GPU memory a resize component reports for the same sizes, created under `executor`.
uint64_t resizeComponentMemory(Executor executor, quorSurfaceFormat_t format)
{
    const ChosenExecutor chosen(executor);
    quorImportFromHostHandle_t import = nullptr;
    quorDeviceSurfaceBufferHandle_t source = nullptr;
    EXPECT_EQ(quorImportFromHostCreate(&import, format, 1200, 900, &source), QUOR_OK);
    quorResizeHandle_t resize = nullptr;
    quorDeviceSurfaceBufferHandle_t destination = nullptr;
    EXPECT_EQ(quorResizeCreate(&resize, 1200, 900, 400, 300, 4.0, 0, 0, source, &destination), QUOR_OK);
    uint64_t bytes = 0;
    EXPECT_EQ(quorResizeGetAllocatedGpuMemorySize(resize, &bytes), QUOR_OK);
    EXPECT_EQ(quorResizeDestroy(resize), QUOR_OK);
    EXPECT_EQ(quorImportFromHostDestroy(import), QUOR_OK);
    return bytes;
}

// The native executor filters in row bands: the component makes none of the
// engine's intermediate images (source width x destination height twice, and
// destination height x width, at the size of a plane's pixel).
TEST(NativeDeviceMemory, ResizeComponentReportsLessThanTheEngine)
{
    struct Case {
        quorSurfaceFormat_t format;
        uint32_t pixelBytes;
    };
    for (const Case c : {Case{QUOR_I8, 1}, Case{QUOR_RGB8, 3}, Case{QUOR_RGB16, 2}}) {
        SCOPED_TRACE(quor::formatTraceName(c.format));
        const uint64_t native = resizeComponentMemory(Executor::Native, c.format);
        const uint64_t engine = resizeComponentMemory(Executor::Engine, c.format);
        EXPECT_GT(native, 0u);
        ASSERT_LT(native, engine);
        EXPECT_GE(engine - native, (2u * 1200 * 300 + 300 * 400) * c.pixelBytes)
            << native << " bytes native, " << engine << " on the engine";
    }
}

}  // namespace
