// The resize component and its API: limits, size rules, the pass-through of
// a kept size, the centred mode and the trace of every call.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "core/ExecutorRuntime.h"
#include "core/quorDeviceSurfaceBuffer.h"
#include "quorsdk.h"
#include "resizer/Resize.h"
#include "support/LanczosReference.h"
#include "tests/dataTransfer/TransferTestSupport.h"

using namespace quor_test;

namespace {

// A source surface filled through the import component.
struct Source {
    // Tests the resize component through its C API and through quor::Resize directly: the argument
    // checks of create and transform, derived heights, the pass-through of an unchanged size,
    // centred padding, the trace of each call, and the refusal of stale, destroyed or made-up
    // handles. Source and ResizeHandle destroy their handles on scope exit. GrayChain creates an
    // import, a resize and an export, each on the previous one's buffer. Destroying an earlier
    // link makes the later calls return QUOR_INVALID_HANDLE.
    Source(quorSurfaceFormat_t format, uint32_t maxWidth, uint32_t maxHeight)
    {
        EXPECT_EQ(quorImportFromHostCreate(&import, format, maxWidth, maxHeight, &buffer), QUOR_OK);
    }
    // The buffer dies with the import, and any resize created on it then refuses its transforms.
    ~Source() { quorImportFromHostDestroy(import); }
    void fill(const std::vector<uint8_t>& pixels, uint32_t width, uint32_t height, uint32_t pitch)
    {
        // ASSERT inside a void member returns only from fill, not from the calling test.
        ASSERT_EQ(quorImportFromHostCopy(import, pixels.data(), width, pitch, height), QUOR_OK);
    }
    quorImportFromHostHandle_t import = nullptr;
    quorDeviceSurfaceBufferHandle_t buffer = nullptr;
};

// A test that destroys the handle itself must set it to null, or this destructor destroys it
// again.
struct ResizeHandle {
    ~ResizeHandle()
    {
        if (handle != nullptr) quorResizeDestroy(handle);
    }
    quorResizeHandle_t handle = nullptr;
    // This is set by create and is never freed here.
    quorDeviceSurfaceBufferHandle_t destination = nullptr;
};

quorStatus_t create(ResizeHandle& resize, quorDeviceSurfaceBufferHandle_t source, uint32_t maxSrcWidth,
                    uint32_t maxSrcHeight, uint32_t maxDstWidth, uint32_t maxDstHeight, double maxScaleFactor)
{
    // Both shifts are always zero through this helper.
    return quorResizeCreate(&resize.handle, maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight, maxScaleFactor,
                            0.0f, 0.0f, source, &resize.destination);
}

// The gray rows of a device surface (width bytes of each row).
std::vector<uint8_t> grayRows(const quor::SurfaceDescriptor& surface)
{
    // The whole pitched surface is copied, pitch × height bytes, and pixelBytes then keeps width
    // bytes of each row.
    std::vector<uint8_t> all(size_t{surface.pitch} * surface.height);
    const quor::Executor executor = quor::chosenExecutor();
    // The wait lets pending device work on the surface finish before the copy reads it.
    EXPECT_EQ(quor::waitForDevice(executor), cudaSuccess);
    EXPECT_EQ(quor::copyNow(executor, all.data(), surface.plane0, all.size(), cudaMemcpyDeviceToHost), cudaSuccess);
    return pixelBytes(all, surface.pitch, surface.width, surface.height);
}

// Smooth detail that stays clear of 0 and 255, so that no filter overshoot is clamped.
std::vector<uint8_t> grayPattern(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> pixels(size_t{width} * height);
    // Values span 128 − 110 = 18 to 128 + 110 = 238, which leaves room for overshoot.
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[size_t{y} * width + x] = static_cast<uint8_t>(128 + 60 * std::sin(x * 0.21) + 50 * std::cos(y * 0.17));
    return pixels;
}

}  // namespace

TEST(ResizeApi, CreateChecksTheLimitsInOrder)
{
    quorDeviceSurfaceBuffer source;  // geometry only: every case here fails before memory is used
    // The buffer maxima are 65535 × 64, which the source maxima of every case match except the
    // last one.
    source.init(65535, 64, QUOR_I8);
    struct Case {
        const char* what;
        uint32_t maxSrcWidth, maxSrcHeight, maxDstWidth, maxDstHeight;
        double maxScaleFactor;
        quorStatus_t expected;
    };
    // Cases with two bad values show which check comes first. For "size before scale", width 65536
    // beats scale 0 as QUOR_INVALID_SIZE. A zero source width is QUOR_INVALID_VALUE, even though
    // it also differs from the buffer's maximum.
    const Case cases[] = {
        {"source width 65536", 65536, 64, 64, 64, 1, QUOR_INVALID_SIZE},
        {"destination height 65536", 65535, 64, 64, 65536, 1, QUOR_INVALID_SIZE},
        {"size before scale", 65536, 64, 64, 64, 0, QUOR_INVALID_SIZE},
        {"scale 0", 65535, 64, 64, 64, 0, QUOR_INVALID_VALUE},
        {"scale -1", 65535, 64, 64, 64, -1, QUOR_INVALID_VALUE},
        {"scale not a number", 65535, 64, 64, 64, std::nan(""), QUOR_INVALID_VALUE},
        {"source width 0", 0, 64, 64, 64, 1e6, QUOR_INVALID_VALUE},
        {"destination width 0", 65535, 64, 0, 64, 1, QUOR_INVALID_VALUE},
        {"destination height 0", 65535, 64, 64, 0, 1, QUOR_INVALID_VALUE},
        {"source maxima differ from the buffer", 65534, 64, 64, 64, 1, QUOR_INVALID_SIZE},
    };
    for (const Case& c : cases) {
        // This is a sentinel: each case must fail without writing the out handle.
        quorResizeHandle_t handle = reinterpret_cast<quorResizeHandle_t>(uintptr_t{0x1234});
        quorDeviceSurfaceBufferHandle_t destination = nullptr;
        EXPECT_EQ(quorResizeCreate(&handle, c.maxSrcWidth, c.maxSrcHeight, c.maxDstWidth, c.maxDstHeight,
                                   c.maxScaleFactor, 0, 0, &source, &destination),
                  c.expected)
            << c.what;
        EXPECT_EQ(handle, reinterpret_cast<quorResizeHandle_t>(uintptr_t{0x1234})) << c.what;
    }
}

TEST(ResizeApi, ScaleLimitsAndDerivedHeight)
{
    Source source(QUOR_I8, 1000, 750);
    source.fill(grayPattern(1000, 750), 1000, 750, 1000);
    ResizeHandle resize;
    // Maximum factor 4, with a destination maximum of 400 × 300.
    ASSERT_EQ(create(resize, source.buffer, 1000, 750, 400, 300, 4.0), QUOR_OK);
    uint64_t bytes = 0;
    ASSERT_EQ(quorResizeGetAllocatedGpuMemorySize(resize.handle, &bytes), QUOR_OK);
    // Two destination regions of 400 x 300 and the pipeline's scratch block.
    EXPECT_GT(bytes, 2u * 400 * 300);

    uint32_t height = 0;
    // The height follows the aspect ratio: 333 × 750 / 1000 = 249.75, which is reported as 250.
    // The destination buffer's current size follows as well.
    ASSERT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 1000, 750, 333, &height), QUOR_OK);
    EXPECT_EQ(height, 250u);
    EXPECT_EQ(resize.destination->width, 333u);
    EXPECT_EQ(resize.destination->height, 250u);
    // 1000 / 250 = 4 is exactly the factor limit and passes, while 1000 / 249 ≈ 4.02 exceeds it.
    EXPECT_EQ(quorResizeTransformStretch(resize.handle, QUOR_LANCZOS, 1000, 750, 250, 200), QUOR_OK);
    EXPECT_EQ(quorResizeTransformStretch(resize.handle, QUOR_LANCZOS, 1000, 750, 249, 200), QUOR_INVALID_SIZE);
    // Sizes must be the source's current size and within the destination maxima.
    EXPECT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 999, 750, 333, &height), QUOR_INVALID_SIZE);
    // 401 is above the destination maximum of 400.
    EXPECT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 1000, 750, 401, &height), QUOR_INVALID_SIZE);
    // A zero width is a value error, not a size error.
    EXPECT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 1000, 750, 0, &height), QUOR_INVALID_VALUE);
    // One pixel is a size like any other, but a shrink by 1000 is beyond this component's factor of 4.
    EXPECT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 1000, 750, 1, &height), QUOR_INVALID_SIZE);
    // A null pointer for the derived height is refused.
    EXPECT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 1000, 750, 333, nullptr), QUOR_INVALID_VALUE);
    // A failed transform leaves the handle usable.
    EXPECT_EQ(quorResizeTransformStretch(resize.handle, static_cast<quorResizeType_t>(0), 1000, 750, 400, 300), QUOR_OK);
}

TEST(ResizeApi, KeptSizeHandsTheSourceThrough)
{
    Source source(QUOR_I8, 64, 48);
    const std::vector<uint8_t> pixels = grayPattern(64, 48);
    source.fill(pixels, 64, 48, 64);
    ResizeHandle resize;
    ASSERT_EQ(create(resize, source.buffer, 64, 48, 64, 48, 2.0), QUOR_OK);
    uint32_t height = 0;
    ASSERT_EQ(quorResizeTransform(resize.handle, QUOR_LANCZOS, 64, 48, 64, &height), QUOR_OK);
    EXPECT_EQ(height, 48u);
    // With the size kept, the destination hands out the source's own data address, so its rows
    // equal the imported pixels.
    EXPECT_EQ(resize.destination->dataAddress(), source.buffer->dataAddress());
    EXPECT_EQ(grayRows(resize.destination->descriptor()), pixels);

    // A resizing transform brings the component's own storage back.
    ASSERT_EQ(quorResizeTransformStretch(resize.handle, QUOR_LANCZOS, 64, 48, 40, 32), QUOR_OK);
    // After a real resize, the address differs from the source again.
    EXPECT_NE(resize.destination->dataAddress(), source.buffer->dataAddress());
    ReferenceImage reference{64, 48, 1, {pixels.begin(), pixels.end()}};
    const ReferenceImage expected = lanczosResize(reference, 40, 32);
    const std::vector<uint8_t> result = grayRows(resize.destination->descriptor());
    // Each sample must be within one level of the reference after toLevel.
    for (size_t i = 0; i < result.size(); ++i) ASSERT_NEAR(result[i], toLevel(expected.samples[i], 255), 1) << i;
}

TEST(ResizeApi, StaleHandlesAreRefused)
{
    // A zeroed, aligned block stands in for a handle that is not live, and every call must refuse
    // it.
    alignas(16) unsigned char cleared[64] = {};
    auto* stale = reinterpret_cast<quorResizeHandle_t>(cleared);
    uint32_t height = 0;
    uint64_t bytes = 0;
    // The four calls below must leave three trace blocks, with Transform first and Destroy third.
    TraceCapture trace;
    EXPECT_EQ(quorResizeTransform(stale, QUOR_LANCZOS, 64, 48, 32, &height), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorResizeTransformStretch(stale, QUOR_LANCZOS, 64, 48, 32, 32), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorResizeDestroy(stale), QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorResizeGetAllocatedGpuMemorySize(stale, &bytes), QUOR_INVALID_HANDLE);
    // The stale address appears in the trace as hexPointer formats it.
    const std::string handleLine = "\thandle: " + hexPointer(stale);
    const auto blocks = traceBlocks(trace);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"Resize. Transform", handleLine, "\tresize type: lanczos",
                                                   "\twidth: 64", "\theight: 48", "\tresized width: 32",
                                                   "\tStatus: QUOR_INVALID_HANDLE"}));
    EXPECT_EQ(blocks[2], (std::vector<std::string>{"Resize. Destroy", handleLine, "\tStatus: QUOR_INVALID_HANDLE"}));
}

TEST(ResizeApi, TraceOfCreateTransformAndDestroy)
{
    selectDevice();
    Source source(QUOR_I8, 64, 48);
    source.fill(grayPattern(64, 48), 64, 48, 64);
    // Capture starts after the fill, so the import's trace is not counted.
    TraceCapture trace;
    ResizeHandle resize;
    // The non-zero shifts 0.5 and 1.5 must show up in the Create block.
    ASSERT_EQ(quorResizeCreate(&resize.handle, 64, 48, 32, 32, 2.5, 0.5f, 1.5f, source.buffer, &resize.destination),
              QUOR_OK);
    uint32_t height = 0;
    // Type 2 is traced as lanczos below. Width 40 fails against the destination maximum of 32.
    ASSERT_EQ(quorResizeTransform(resize.handle, static_cast<quorResizeType_t>(2), 64, 48, 40, &height),
              QUOR_INVALID_SIZE);  // 40 is above the maximal destination width
    ASSERT_EQ(quorResizeDestroy(resize.handle), QUOR_OK);
    // The address is kept for matching the trace, and the handle is nulled so ResizeHandle does
    // not destroy it a second time.
    const std::string handle = hexPointer(resize.handle);
    resize.handle = nullptr;

    const std::string sourceBlock = "\t\tpointer: " + hexPointer(source.buffer);
    const std::string destinationBlock = "\t\tpointer: " + hexPointer(resize.destination);
    const auto blocks = traceBlocks(trace);
    // Create spans the first five blocks, which the two cudaMalloc results split apart; then come
    // Transform and Destroy.
    ASSERT_EQ(blocks.size(), 7u);
    // Create: parameters, then the pipeline's and the component's allocations.
    expectLines(blocks[0], {"Resize. Create", "\tmax source width: 64", "\tmax source height: 48",
                            "\tmax destination width: 32", "\tmax destination height: 32", "\tmax scale factor: 2.5",
                            "\tshift X: 0.5", "\tshift Y: 1.5", "\tsource buffer:", sourceBlock,
                            "\t\tsurface format: 0", "\t\tpitch alignment: 4",
                            "\t\tmax size: width = 64, height = 48, pitch = 64",
                            "\t\tcurrent size: width = 64, height = 48, pitch = 64", kAvailableLine,
                            "\tcudaMalloc. Requested size, KB: [0-9.e+]+"});
    expectLines(blocks[1], {"\tcudaMalloc: SUCCESS"});
    expectLines(blocks[2], {"\tcudaMalloc. Requested size, KB: 2"});  // two regions of 32 x 32
    expectLines(blocks[3], {"\tcudaMalloc: SUCCESS"});
    // The last Create block shows the handle, the 32 × 32 destination buffer, the component's
    // memory and the status.
    expectLines(blocks[4], {"\thandle: " + handle, "\tdestination buffer:", destinationBlock,
                            "\t\tsurface format: 0", "\t\tpitch alignment: 4",
                            "\t\tmax size: width = 32, height = 32, pitch = 32",
                            "\t\tcurrent size: width = 32, height = 32, pitch = 32",
                            "\tallocated component memory, KB: [0-9]+", kAvailableLine, "\tStatus: QUOR_OK"});
    // The failed transform traces the source buffer and the error text before its status.
    expectLines(blocks[5], {"Resize. Transform", "\thandle: " + handle, "\tresize type: lanczos", "\twidth: 64",
                            "\theight: 48", "\tresized width: 40", "\tsource buffer:", sourceBlock,
                            "\t\tsurface format: 0", "\t\tpitch alignment: 4",
                            "\t\tmax size: width = 64, height = 48, pitch = 64",
                            "\t\tcurrent size: width = 64, height = 48, pitch = 64",
                            "Surface width greater than MaxWidth", "\tStatus: QUOR_INVALID_SIZE"});
    // Destroy reports the component's memory before and the available memory after it is
    // destroyed.
    expectLines(blocks[6], {"Resize. Destroy", "\thandle: " + handle, "\tallocated component memory, KB: [0-9]+",
                            kAvailableLine, "Resize. Destroyed.", kAvailableLine, "\tStatus: QUOR_OK"});
}

// The layout transform's trace, and refusals that leave the handle usable.
TEST(ResizeApi, LayoutTransformTraceAndRefusals)
{
    selectDevice();
    Source source(QUOR_I8, 64, 48);
    source.fill(grayPattern(64, 48), 64, 48, 64);
    ResizeHandle resize;
    ASSERT_EQ(create(resize, source.buffer, 64, 48, 32, 32, 2.0), QUOR_OK);
    quorResizeLayout_t pad{};
    // Fitting 64 × 48 into 32 × 32 scales by 0.5 to 32 × 24, centred with (32 − 24) / 2 = 4 rows
    // above, as the trace shows below.
    ASSERT_EQ(quorResizeGetLayout(64, 48, 32, 32, QUOR_FIT_PAD, 0, &pad), QUOR_OK);
    quorResizeLayout_t large{};
    // The resulting layout width of 40 exceeds the handle's maximum of 32.
    ASSERT_EQ(quorResizeGetLayout(64, 48, 40, 0, QUOR_FIT_STRETCH, 0, &large), QUOR_OK);
    // All three values are traced, even though the surface is gray.
    const uint16_t background[3] = {7, 8, 9};

    TraceCapture trace;
    // Each refusal sets quorGetLastError's message, and the handle stays usable for the next call.
    EXPECT_EQ(quorResizeTransformLayout(resize.handle, QUOR_LANCZOS, 64, 48, nullptr, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "layout is null");
    EXPECT_EQ(quorResizeTransformLayout(resize.handle, QUOR_LANCZOS, 64, 48, &large, nullptr), QUOR_INVALID_SIZE);
    EXPECT_STREQ(quorGetLastError(), "output width 40 is above the maximum of 32");
    EXPECT_EQ(quorResizeTransformLayout(resize.handle, QUOR_LANCZOS, 64, 48, &pad, background), QUOR_OK);
    EXPECT_EQ(resize.destination->width, 32u);
    EXPECT_EQ(resize.destination->height, 32u);

    const auto blocks = traceBlocks(trace);
    // One block per call; the middle refusal's block is not inspected.
    ASSERT_EQ(blocks.size(), 3u);
    const std::string handle = "\thandle: " + hexPointer(resize.handle);
    EXPECT_EQ(blocks[0], (std::vector<std::string>{"Resize. Transform Layout", handle, "\tresize type: lanczos",
                                                   "\twidth: 64", "\theight: 48", "\tStatus: QUOR_INVALID_VALUE"}));
    const std::vector<std::string> start{"Resize. Transform Layout", handle, "\tresize type: lanczos", "\twidth: 64",
                                         "\theight: 48", "\tlayout: 32x32, scaled 32x24, crop 0,0, pad 0,4",
                                         "\tbackground: 7,8,9", "\tsource buffer:"};
    ASSERT_GT(blocks[2].size(), start.size());
    // Only the fixed start of the successful block is compared, because the source buffer's
    // details follow.
    EXPECT_EQ(std::vector<std::string>(blocks[2].begin(), blocks[2].begin() + long(start.size())), start);
    EXPECT_EQ(blocks[2].back(), "\tStatus: QUOR_OK");
}

TEST(ResizeComponent, CentredOnABackground)
{
    // Scale 0.5 both times: a landscape image gets bands above and below, a
    // portrait one is scaled aside and copied between bands left and right.
    struct Case {
        uint32_t width, height, offsetX, offsetY;
    };
    // 400 × 300 at scale 0.5 is 200 × 150, giving (200 − 150) / 2 = 25 rows above. 300 × 400 gives
    // 150 × 200 and 25 columns on the left.
    for (const Case& c : {Case{400, 300, 0, 25}, Case{300, 400, 25, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        Source source(QUOR_I8, c.width, c.height);
        const std::vector<uint8_t> pixels = grayPattern(c.width, c.height);
        source.fill(pixels, c.width, c.height, c.width);
        // This calls quor::Resize directly rather than through a C API handle.
        quor::Resize resize;
        quorDeviceSurfaceBufferHandle_t destination = nullptr;
        // A maximum factor of 2 allows the 0.5 scale in both directions.
        resize.initialize(QUOR_I8, c.width, c.height, 200, 200, 2.0, 0, 0, source.buffer, &destination);
        const uint16_t background[3] = {7, 0, 0};
        quorResizeLayout_t layout{};
        ASSERT_EQ(quorResizeGetLayout(c.width, c.height, 200, 200, QUOR_FIT_PAD, 0, &layout), QUOR_OK);
        EXPECT_EQ(layout.padX, c.offsetX);
        EXPECT_EQ(layout.padY, c.offsetY);
        resize.transformLayout(1, c.width, c.height, layout, background);
        const std::vector<uint8_t> centred = grayRows(destination->descriptor());
        ASSERT_EQ(centred.size(), 200u * 200u);

        // The fitted size halves both sides, matching the layout's scale.
        const uint32_t fittedWidth = c.width / 2;
        const uint32_t fittedHeight = c.height / 2;
        ReferenceImage reference{c.width, c.height, 1, {pixels.begin(), pixels.end()}};
        const ReferenceImage expected = lanczosResize(reference, fittedWidth, fittedHeight);
        for (uint32_t y = 0; y < 200; ++y) {
            for (uint32_t x = 0; x < 200; ++x) {
                const uint8_t value = centred[size_t{y} * 200 + x];
                const bool inside = x >= c.offsetX && x < c.offsetX + fittedWidth && y >= c.offsetY &&
                                    y < c.offsetY + fittedHeight;
                // Outside the fitted rectangle, every pixel must equal the background's first
                // value exactly.
                if (!inside) {
                    ASSERT_EQ(value, 7) << x << "," << y;
                } else {
                    // Inside, each pixel is compared with the reference at its position relative
                    // to the pad offset.
                    const double sample = expected.samples[size_t{y - c.offsetY} * fittedWidth + (x - c.offsetX)];
                    ASSERT_NEAR(value, toLevel(sample, 255), 1) << x << "," << y;
                }
            }
        }
    }
}

TEST(ResizeApi, RefusedFreeIsReportedByDestroy)
{
    Source source(QUOR_I8, 64, 48);
    ResizeHandle resize;
    ASSERT_EQ(create(resize, source.buffer, 64, 48, 32, 32, 2.0), QUOR_OK);
    // Free the component's block behind its back: its own free is then refused.
    ASSERT_EQ(quor::deviceFree(quor::chosenExecutor(), resize.destination->holder->base()), cudaSuccess);
    // Destroy reports the refused free as an internal error.
    EXPECT_EQ(quorResizeDestroy(resize.handle), QUOR_INTERNAL_ERROR);
    resize.handle = nullptr;  // the record is gone all the same
}

namespace {

// Import, resize and export created on one another, as the program chains
// them; any of the three may be destroyed early by the test.
struct GrayChain {
    // These serve as the import's maxima and as both the resize's source and destination maxima,
    // so transform(64, 48) keeps the size.
    static constexpr uint32_t kWidth = 64, kHeight = 48;

    // The order matters: the resize takes the import's buffer, and the export takes the resize's.
    GrayChain()
    {
        EXPECT_EQ(quorImportFromHostCreate(&import, QUOR_I8, kWidth, kHeight, &imported), QUOR_OK);
        EXPECT_EQ(quorResizeCreate(&resize, kWidth, kHeight, kWidth, kHeight, 2.0, 0, 0, imported, &resized), QUOR_OK);
        quorSurfaceFormat_t format = QUOR_I8;
        EXPECT_EQ(quorExportToHostCreate(&exporter, &format, resized), QUOR_OK);
    }
    // Members a test has nulled are skipped. Destruction order is resize, import, export.
    ~GrayChain()
    {
        if (resize != nullptr) quorResizeDestroy(resize);
        if (import != nullptr) quorImportFromHostDestroy(import);
        if (exporter != nullptr) quorExportToHostDestroy(exporter);
    }
    quorStatus_t transform(uint32_t width, uint32_t height)
    {
        return quorResizeTransformStretch(resize, QUOR_LANCZOS, kWidth, kHeight, width, height);
    }
    quorStatus_t exportTo(std::vector<uint8_t>& rows, uint32_t width, uint32_t height)
    {
        // The 0xEE fill makes rows that a refused export never wrote easy to detect.
        rows.assign(size_t{width} * height, 0xEE);
        // The pitch equals the width, one byte per gray pixel.
        return quorExportToHostCopy(exporter, rows.data(), width, width, height, nullptr);
    }

    quorImportFromHostHandle_t import = nullptr;
    quorResizeHandle_t resize = nullptr;
    quorExportToHostHandle_t exporter = nullptr;
    quorDeviceSurfaceBufferHandle_t imported = nullptr;
    quorDeviceSurfaceBufferHandle_t resized = nullptr;
};

}  // namespace

TEST(ChainMisuse, ImportDestroyedBeforeTheComponentsThatReadItsBuffer)
{
    const std::vector<uint8_t> pixels = grayPattern(GrayChain::kWidth, GrayChain::kHeight);
    struct Case {
        const char* what;
        uint32_t width, height;
        quorStatus_t exportAfter;  // the resize's own storage still holds its last result
    };
    // A kept size hands the import's buffer through, so the export dies with the import. A real
    // resize has its own storage, so the export still succeeds and repeats the first rows.
    for (const Case& c : {Case{"kept size", 64, 48, QUOR_INVALID_HANDLE}, Case{"resized", 40, 32, QUOR_OK}}) {
        SCOPED_TRACE(c.what);
        GrayChain chain;
        ASSERT_EQ(quorImportFromHostCopy(chain.import, pixels.data(), 64, 64, 48), QUOR_OK);
        ASSERT_EQ(chain.transform(c.width, c.height), QUOR_OK);
        std::vector<uint8_t> first;
        ASSERT_EQ(chain.exportTo(first, c.width, c.height), QUOR_OK);

        ASSERT_EQ(quorImportFromHostDestroy(chain.import), QUOR_OK);
        // Nulled so that GrayChain's destructor skips it.
        chain.import = nullptr;
        TraceCapture trace;
        // The resize's source buffer is dead, so its transform is refused.
        EXPECT_EQ(chain.transform(c.width, c.height), QUOR_INVALID_HANDLE);
        std::vector<uint8_t> rows;
        EXPECT_EQ(chain.exportTo(rows, c.width, c.height), c.exportAfter);
        if (c.exportAfter == QUOR_OK) {
            EXPECT_EQ(rows, first);
        }
        // The dead source is traced by its address alone.
        const std::vector<std::string> lines = trace.lines();
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\tsource buffer: " + hexPointer(chain.imported) +
                                                            " (invalid handle)"),
                  lines.end());

        // Nor does a component take the dead buffer as its source.
        quorResizeHandle_t resize = nullptr;
        quorDeviceSurfaceBufferHandle_t resized = nullptr;
        // Neither component can be created on the dead buffer, and both out handles stay null.
        EXPECT_EQ(quorResizeCreate(&resize, 64, 48, 64, 48, 2.0, 0, 0, chain.imported, &resized),
                  QUOR_INVALID_HANDLE);
        quorExportToHostHandle_t exporter = nullptr;
        quorSurfaceFormat_t format = QUOR_I8;
        EXPECT_EQ(quorExportToHostCreate(&exporter, &format, chain.imported), QUOR_INVALID_HANDLE);
        EXPECT_EQ(resize, nullptr);
        EXPECT_EQ(exporter, nullptr);

        // A new import of the same geometry, perhaps at the old one's address,
        // is not taken for the buffer the resize was created on.
        Source replacement(QUOR_I8, 64, 48);
        replacement.fill(pixels, 64, 48, 64);
        // Even with a live import of equal geometry present, the resize still refuses.
        EXPECT_EQ(chain.transform(c.width, c.height), QUOR_INVALID_HANDLE);
    }
}

TEST(ChainMisuse, ResizeDestroyedBeforeTheExportThatReadsItsBuffer)
{
    GrayChain chain;
    const std::vector<uint8_t> pixels = grayPattern(GrayChain::kWidth, GrayChain::kHeight);
    ASSERT_EQ(quorImportFromHostCopy(chain.import, pixels.data(), 64, 64, 48), QUOR_OK);
    ASSERT_EQ(chain.transform(40, 32), QUOR_OK);
    ASSERT_EQ(quorResizeDestroy(chain.resize), QUOR_OK);
    chain.resize = nullptr;
    std::vector<uint8_t> rows;
    // The export reads the destroyed resize's buffer, is refused, and leaves the 0xEE fill
    // untouched.
    EXPECT_EQ(chain.exportTo(rows, 40, 32), QUOR_INVALID_HANDLE);
    EXPECT_EQ(rows, std::vector<uint8_t>(rows.size(), 0xEE));
}

TEST(ChainMisuse, MadeUpHandlesAreNeverRead)
{
    // Unmapped on every Linux machine: reading through it would crash.
    constexpr uintptr_t kUnmapped = 0x1000;
    // The sizes asked for exceed these 64-byte arrays, so each call must refuse the handle before
    // touching them.
    const uint8_t pixels[64] = {};
    uint8_t rows[64] = {};
    EXPECT_EQ(quorImportFromHostCopy(reinterpret_cast<quorImportFromHostHandle_t>(kUnmapped), pixels, 32, 32, 32),
              QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorExportToHostCopy(reinterpret_cast<quorExportToHostHandle_t>(kUnmapped), rows, 32, 32, 32, nullptr),
              QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorResizeTransformStretch(reinterpret_cast<quorResizeHandle_t>(kUnmapped), QUOR_LANCZOS, 64, 48, 32, 32),
              QUOR_INVALID_HANDLE);
    EXPECT_EQ(quorGpuTimerDestroy(reinterpret_cast<quorGpuTimerHandle_t>(kUnmapped)), QUOR_INVALID_HANDLE);
}

TEST(ChainMisuse, MadeUpBufferPointersAreNeverRead)
{
    auto* madeUp = reinterpret_cast<quorDeviceSurfaceBufferHandle_t>(uintptr_t{0x1000});
    TraceCapture trace;
    quorResizeHandle_t resize = nullptr;
    quorDeviceSurfaceBufferHandle_t resized = nullptr;
    EXPECT_EQ(quorResizeCreate(&resize, 64, 48, 64, 48, 2.0, 0, 0, madeUp, &resized), QUOR_INVALID_HANDLE);
    quorExportToHostHandle_t exporter = nullptr;
    quorSurfaceFormat_t format = QUOR_I8;
    EXPECT_EQ(quorExportToHostCreate(&exporter, &format, madeUp), QUOR_INVALID_HANDLE);
    const std::vector<std::string> lines = trace.lines();
    // Both creates trace the made-up pointer, formatted as 16 hex digits and marked invalid.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "\tsource buffer: 0x0000000000001000 (invalid handle)"), 2);
}

TEST(ChainMisuse, EveryHandleDestroyedTwiceIsRefused)
{
    quorGpuTimerHandle_t timer = nullptr;
    ASSERT_EQ(quorGpuTimerCreate(&timer), QUOR_OK);
    ASSERT_EQ(quorGpuTimerDestroy(timer), QUOR_OK);
    EXPECT_EQ(quorGpuTimerDestroy(timer), QUOR_INVALID_HANDLE);
    // Other calls on a destroyed timer are refused too, not only a second destroy.
    EXPECT_EQ(quorGpuTimerStart(timer), QUOR_INVALID_HANDLE);

    GrayChain chain;
    ASSERT_EQ(quorResizeDestroy(chain.resize), QUOR_OK);
    EXPECT_EQ(quorResizeDestroy(chain.resize), QUOR_INVALID_HANDLE);
    ASSERT_EQ(quorExportToHostDestroy(chain.exporter), QUOR_OK);
    EXPECT_EQ(quorExportToHostDestroy(chain.exporter), QUOR_INVALID_HANDLE);
    ASSERT_EQ(quorImportFromHostDestroy(chain.import), QUOR_OK);
    EXPECT_EQ(quorImportFromHostDestroy(chain.import), QUOR_INVALID_HANDLE);
    uint64_t bytes = 0;
    // Other calls on a destroyed import are refused as well.
    EXPECT_EQ(quorImportFromHostGetAllocatedGpuMemorySize(chain.import, &bytes), QUOR_INVALID_HANDLE);
    // These are nulled only now, so GrayChain's destructor does not destroy them a third time.
    chain.resize = nullptr;
    chain.exporter = nullptr;
    chain.import = nullptr;
}
