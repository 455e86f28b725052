// The one-call resize and the output size: the chain's bytes, the refusals
// and their reasons, and many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <stdexcept>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gpuruntime/gpu_runtime.h"
#include "quorsdk.h"
#include "support/KernelDevice.h"
#include "tests/resizer/ResizeChain.h"

using namespace quor_test;

namespace {

// Looks a format up in kFormats by a linear scan. An unlisted format throws std::invalid_argument,
// and googletest reports that as a failure of the test that asked for it.
const HostFormat& hostFormat(quorSurfaceFormat_t format)
{
    for (const HostFormat& f : kFormats)
        if (f.format == format) return f;
    throw std::invalid_argument("no such host format");
}

// Bytes of one pixel. For RGB8 this is 3, which gives the 225-byte rows of a 75-pixel image used
// further down.
uint32_t pixelBytes(const HostFormat& f) { return f.channels * f.sampleBytes; }

// Source rows with `padding` junk bytes after each row.
std::vector<uint8_t> paddedSource(const HostFormat& f, uint32_t width, uint32_t height, uint32_t padding)
{
    // The samples come back as tightly packed rows, width * pixelBytes bytes each, which is how
    // the copy below indexes them.
    const std::vector<uint8_t> rows = hostBytes(f, hostSamples(f, width, height));
    const uint32_t rowBytes = width * pixelBytes(f);
    // Every byte starts as 0xA5, and only the first rowBytes of each pitch are overwritten. The
    // bytes after each row therefore keep that value, so a resize that read past a row would see
    // it.
    std::vector<uint8_t> padded(size_t{rowBytes + padding} * height, 0xA5);
    // Row y moves from offset y*rowBytes to y*(rowBytes+padding). For example, RGB8 at width 75
    // with padding 8 puts row 2 at 466 instead of 450.
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(&padded[size_t{y} * (rowBytes + padding)], &rows[size_t{y} * rowBytes], rowBytes);
    return padded;
}

// One call into a padded destination; its rows, the padding checked untouched.
std::vector<uint8_t> resizeHostImage(const HostFormat& f, std::vector<uint8_t>& source, uint32_t width,
                                     uint32_t height, uint32_t sourcePitch, uint32_t dstWidth, uint32_t dstHeight)
{
    // The destination pitch is 4 bytes wider than a row. Those 4 bytes are prefilled with 0x5A so
    // the loop below can tell whether the call wrote past the row width.
    const uint32_t rowBytes = dstWidth * pixelBytes(f);
    const uint32_t pitch = rowBytes + 4;
    std::vector<uint8_t> padded(size_t{pitch} * dstHeight, 0x5A);
    const quorHostImage_t src{f.format, width, height, sourcePitch, source.data()};
    quorHostImage_t dst{f.format, dstWidth, dstHeight, pitch, padded.data()};
    // EXPECT rather than ASSERT, so the rows are still gathered and returned when the call fails.
    // The library's reason is printed with the failure.
    EXPECT_EQ(quorResizeHostImage(&src, &dst), QUOR_OK) << quorGetLastError();
    std::vector<uint8_t> rows;
    // Copies out only the first rowBytes of each pitch, so the result is packed and can be
    // compared byte for byte with a Chain's output. Each row's 4 trailing bytes must still be
    // 0x5A.
    for (uint32_t y = 0; y < dstHeight; ++y) {
        const uint8_t* row = &padded[size_t{y} * pitch];
        rows.insert(rows.end(), row, row + rowBytes);
        for (uint32_t i = rowBytes; i < pitch; ++i) EXPECT_EQ(row[i], 0x5A) << "padding of row " << y;
    }
    return rows;
}

// Export parameters asking for BGR conversion. They are handed to the Chain only when the format
// is BGR8.
const quorExportParameters_t kToBgr{QUOR_CONVERT_BGR};

}  // namespace

// When the requested height is 0, the height is derived as trunc(srcHeight * width / srcWidth +
// 0.5), with at least 1 row. Examples: 750*333/1000 = 249.75 gives 250; 75*64/113 = 42.48 gives
// 42; 83*64/131 = 40.55 gives 41. A derived height can itself break the limit: 65535*64/32 =
// 131070.
TEST(ResizeOutputSize, DerivedHeightsAndLimitsWithReasons)
{
    struct Case {
        uint32_t srcWidth, srcHeight, width, height;
        quorStatus_t status;
        uint32_t outWidth, outHeight;
        const char* reason;
    };
    // A case's reason is the exact text quorGetLastError must give after the call, and an empty
    // reason goes with QUOR_OK. Where input and output are both out of range, as in the 70000-wide
    // input, the table fixes which limit is reported.
    const Case cases[] = {
        {1000, 750, 333, 0, QUOR_OK, 333, 250, ""},  // trunc(249.75 + 0.5)
        {113, 75, 64, 0, QUOR_OK, 64, 42, ""},       // 42.48 rounds down
        {131, 83, 64, 0, QUOR_OK, 64, 41, ""},
        {640, 480, 200, 100, QUOR_OK, 200, 100, ""},
        {640, 480, 640, 0, QUOR_OK, 640, 480, ""},  // kept
        {640, 480, 640, 480, QUOR_OK, 640, 480, ""},
        {1600, 40, 40, 32, QUOR_OK, 40, 32, ""},
        {4000, 3000, 100, 0, QUOR_OK, 100, 75, ""},
        // Any factor, down to one pixel and up from one.
        {1800, 40, 40, 32, QUOR_OK, 40, 32, ""},
        {40, 1640, 32, 40, QUOR_OK, 32, 40, ""},
        {65535, 65535, 1, 0, QUOR_OK, 1, 1, ""},
        {6000, 4000, 128, 0, QUOR_OK, 128, 85, ""},
        {16, 16, 24, 0, QUOR_OK, 24, 24, ""},
        {1, 1, 1, 0, QUOR_OK, 1, 1, ""},
        {8, 8, 2048, 0, QUOR_OK, 2048, 2048, ""},
        {1, 65535, 1, 0, QUOR_OK, 1, 65535, ""},
        {64, 64, 0, 0, QUOR_INVALID_VALUE, 0, 0, "output width 0 is below the minimum of 1"},
        // A derived height that rounds to 0 keeps a row.
        {200, 64, 1, 0, QUOR_OK, 1, 1, ""},     // 0.32
        {200, 1, 99, 0, QUOR_OK, 99, 1, ""},    // 0.495
        {1, 300, 0, 0, QUOR_INVALID_VALUE, 0, 0, "output width 0 is below the minimum of 1"},
        {64, 64, 70000, 0, QUOR_INVALID_SIZE, 0, 0, "output width 70000 is above the maximum of 65535"},
        {32, 65535, 64, 0, QUOR_INVALID_SIZE, 0, 0, "output height 131070 is above the maximum of 65535"},
        {70000, 64, 64, 0, QUOR_INVALID_SIZE, 0, 0, "input width 70000 is above the maximum of 65535"},
        {64, 0, 64, 0, QUOR_INVALID_VALUE, 0, 0, "input height 0 is below the minimum of 1"},
        {0, 64, 64, 0, QUOR_INVALID_VALUE, 0, 0, "input width 0 is below the minimum of 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.srcWidth) + "x" + std::to_string(c.srcHeight) + " to " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        // The outputs start at 0. Refused cases expect them still 0.
        uint32_t width = 0, height = 0;
        EXPECT_EQ(quorResizeGetOutputSize(c.srcWidth, c.srcHeight, c.width, c.height, &width, &height), c.status);
        // Successes follow refusals in the table, for example the 1-pixel case after the 0-width
        // one. So this also checks that a successful call leaves an empty reason.
        EXPECT_STREQ(quorGetLastError(), c.reason);
        EXPECT_EQ(width, c.outWidth);
        EXPECT_EQ(height, c.outHeight);
    }
}

// The height quorResizeGetOutputSize derives must equal the one quorResizeTransform reports for
// the same sizes, both when shrinking and when enlarging. For example, 75x49 enlarged to width 131
// gives 49*131/75 = 85.58, so 86.
TEST(ResizeOutputSize, IsTheHeightTheTransformDerives)
{
    struct Size {
        uint32_t width, height, resizedWidth;
    };
    for (const Size s : {Size{1000, 750, 333}, Size{113, 75, 64}, Size{131, 83, 64}, Size{75, 49, 131}}) {
        SCOPED_TRACE(std::to_string(s.width) + "x" + std::to_string(s.height) + " to " +
                     std::to_string(s.resizedWidth));
        quorImportFromHostHandle_t importer = nullptr;
        quorResizeHandle_t resizer = nullptr;
        quorDeviceSurfaceBufferHandle_t imported = nullptr, resized = nullptr;
        ASSERT_EQ(quorImportFromHostCreate(&importer, QUOR_I8, s.width, s.height, &imported), QUOR_OK);
        ASSERT_EQ(quorResizeCreate(&resizer, s.width, s.height, s.resizedWidth, 1000, 4.0, 0, 0, imported, &resized),
                  QUOR_OK);
        // A uniform one-byte-per-pixel image: only the reported height is compared here, not the
        // pixels.
        const std::vector<uint8_t> host(size_t{s.width} * s.height, 100);
        ASSERT_EQ(quorImportFromHostCopy(importer, host.data(), s.width, s.width, s.height), QUOR_OK);
        uint32_t transformed = 0, width = 0, height = 0;
        ASSERT_EQ(quorResizeTransform(resizer, QUOR_LANCZOS, s.width, s.height, s.resizedWidth, &transformed), QUOR_OK);
        ASSERT_EQ(quorResizeGetOutputSize(s.width, s.height, s.resizedWidth, 0, &width, &height), QUOR_OK);
        EXPECT_EQ(height, transformed);
        // The resizer, built on the importer's surface, is destroyed before the importer.
        EXPECT_EQ(quorResizeDestroy(resizer), QUOR_OK);
        EXPECT_EQ(quorImportFromHostDestroy(importer), QUOR_OK);
    }
}

// An empty fixture. It exists only to carry the surface format parameter into TEST_P.
class HostImageResize : public testing::TestWithParam<quorSurfaceFormat_t> {};

// The chain as the program builds it (maxima above the image, the run's scale
// factor with its 1 % margin, a taller result buffer), and one for far larger
// factors (with a box image): the one call gives their bytes, whatever factor
// sized the tables. Shrinking by 75 takes the box stage in all three.
TEST_P(HostImageResize, GivesTheChainsBytes)
{
    const HostFormat& f = hostFormat(GetParam());
    constexpr uint32_t kWidth = 75, kHeight = 49, kPadding = 8;
    struct Size {
        uint32_t width, height;
    };
    // The sizes are a shrink, an enlargement, the same size, a stretch of the height only, a
    // shrink in width with an enlargement in height, and two tiny results. For 1x1 the factor is
    // 75.
    for (const Size dst : {Size{40, 33}, Size{131, 64}, Size{kWidth, kHeight}, Size{kWidth, 60}, Size{32, 40},
                           Size{3, 2}, Size{1, 1}}) {
        SCOPED_TRACE(std::to_string(dst.width) + "x" + std::to_string(dst.height));
        std::vector<uint8_t> source = paddedSource(f, kWidth, kHeight, kPadding);
        // The source pitch is a row plus 8 bytes. For RGB8 that is 225 + 8 = 233.
        const uint32_t sourcePitch = kWidth * pixelBytes(f) + kPadding;
        const std::vector<uint8_t> oneCall =
            resizeHostImage(f, source, kWidth, kHeight, sourcePitch, dst.width, dst.height);

        // The larger of the two shrink factors. It is 1.875 for 40x33, 75 for 1x1, and below 1
        // (0.77) for the 131x64 enlargement.
        const double ratio = std::max(static_cast<double>(kWidth) / dst.width, static_cast<double>(kHeight) / dst.height);
        const quorExportParameters_t* parameters = f.format == QUOR_BGR8 ? &kToBgr : nullptr;
        // Maxima of 80x52 sit above the 75x49 image. The result buffer's height is
        // dst.height*1.0201 + 1, for example 33 gives trunc(33.66) + 1 = 34, and the factor gets
        // the 1 % margin.
        Chain program(f, kWidth + 5, kHeight + 3, dst.width, static_cast<uint32_t>(dst.height * 1.0201) + 1,
                      ratio * 1.01);
        // Both chains are run at the real sizes, so their larger maxima and factors must not
        // change any byte.
        EXPECT_EQ(oneCall, program.run(source, kWidth, kHeight, sourcePitch, dst.width, dst.height, parameters));
        Chain largeFactors(f, kWidth, kHeight, dst.width, dst.height, 400.0);
        EXPECT_EQ(oneCall, largeFactors.run(source, kWidth, kHeight, sourcePitch, dst.width, dst.height, parameters));
        // After a successful call and both chain runs, no reason is left behind.
        EXPECT_STREQ(quorGetLastError(), "");
    }
}

// Seven host formats. Each instance is named after its format so a failure shows which one it was.
INSTANTIATE_TEST_SUITE_P(HostFormats, HostImageResize,
                         testing::Values(QUOR_I8, QUOR_I12, QUOR_I16, QUOR_RGB8, QUOR_BGR8, QUOR_RGB12, QUOR_RGB16),
                         [](const testing::TestParamInfo<quorSurfaceFormat_t>& param) {
                             return nameOf(hostFormat(param.param));
                         });

// Rows on 4-byte boundaries are read in place, others copied: calls of one
// chain that alternate the two, on changing rows, each give the bytes of the
// rows of their own call.
TEST(HostImageRows, ReadInPlaceOrCopiedCallAfterCall)
{
    const HostFormat& f = hostFormat(QUOR_RGB8);
    constexpr uint32_t kWidth = 75, kHeight = 49, kDstWidth = 40, kDstHeight = 26;
    // 75 * 3 = 225 bytes per RGB8 row. Of the pitches visited, 228 and 232 are multiples of 4 and
    // 225 is not.
    const uint32_t rowBytes = kWidth * pixelBytes(f);
    // One reference chain is built once and reused for all five calls, so calls alternate between
    // pitch kinds on the same chain.
    Chain reference(f, kWidth, kHeight, kDstWidth, kDstHeight, 2.0);
    for (const uint32_t padding : {3u, 0u, 3u, 7u, 3u}) {  // pitches 228 (in place), 225, 228, 232, 228
        SCOPED_TRACE(padding);
        std::vector<uint8_t> source = paddedSource(f, kWidth, kHeight, padding);
        // Every 7th byte is shifted by padding*40, wrapping in 8 bits. Padding 7 adds 280 - 256 =
        // 24 and padding 0 adds nothing, so neighbouring calls see different rows.
        for (size_t i = 0; i < source.size(); i += 7) source[i] = static_cast<uint8_t>(source[i] + padding * 40);
        const uint32_t pitch = rowBytes + padding;
        const std::vector<uint8_t> oneCall = resizeHostImage(f, source, kWidth, kHeight, pitch, kDstWidth, kDstHeight);
        EXPECT_EQ(oneCall, reference.run(source, kWidth, kHeight, pitch, kDstWidth, kDstHeight, nullptr));
        // The source is overwritten only after both comparisons. Each iteration then builds a
        // fresh source, so every call must have read its rows while it ran.
        std::fill(source.begin(), source.end(), 0xEE);  // the rows are the caller's again
    }
}

TEST(HostImageResizeRefusals, StatusAndReason)
{
    // The buffer is large enough for every image in the table, whatever field a case changes.
    std::vector<uint8_t> pixels(size_t{256} * 256 * 8);
    // A valid 64x64 RGB8 image with a packed pitch of 192. Each case differs from it in one field
    // of src or dst.
    const quorHostImage_t rgb{QUOR_RGB8, 64, 64, 64 * 3, pixels.data()};
    struct Case {
        const char* what;
        quorHostImage_t src, dst;
        quorStatus_t status;
        const char* reason;
    };
    // Returns a changed copy, leaving rgb itself untouched for the next case.
    const auto with = [](quorHostImage_t image, auto change) {
        change(image);
        return image;
    };
    // A dst height of 0 is refused outright, with a pointer to quorResizeGetOutputSize, rather
    // than derived. A 0 width gives the same reason text quorResizeGetOutputSize gives. The pitch
    // field holds 2^32, but a pitch must fit 32 bits.
    const Case cases[] = {
        {"src pixels", with(rgb, [](auto& i) { i.pixels = nullptr; }), rgb, QUOR_INVALID_VALUE, "src->pixels is null"},
        {"dst pixels", rgb, with(rgb, [](auto& i) { i.pixels = nullptr; }), QUOR_INVALID_VALUE, "dst->pixels is null"},
        {"formats", rgb, with(rgb, [](auto& i) { i.format = QUOR_BGR8; }), QUOR_INVALID_VALUE,
         "dst->format BGR8 differs from src->format RGB8"},
        {"BGRX8", with(rgb, [](auto& i) { i.format = QUOR_BGRX8; }), with(rgb, [](auto& i) { i.format = QUOR_BGRX8; }),
         QUOR_UNSUPPORTED_SURFACE, "format BGRX8 is not given back by the export component, which writes RGB8"},
        {"planar", with(rgb, [](auto& i) { i.format = QUOR_RGB16_PLANAR; }),
         with(rgb, [](auto& i) { i.format = QUOR_RGB16_PLANAR; }), QUOR_UNSUPPORTED_SURFACE,
         "format RGB16_PLANAR is not taken by the import component"},
        {"no format", with(rgb, [](auto& i) { i.format = static_cast<quorSurfaceFormat_t>(99); }),
         with(rgb, [](auto& i) { i.format = static_cast<quorSurfaceFormat_t>(99); }), QUOR_UNSUPPORTED_SURFACE,
         "format unknown is not taken by the import component"},
        {"height 0", rgb, with(rgb, [](auto& i) { i.height = 0; }), QUOR_INVALID_VALUE,
         "dst->height 0 is not allowed: quorResizeGetOutputSize gives the derived height"},
        {"empty output", rgb, with(rgb, [](auto& i) { i.width = 0; }), QUOR_INVALID_VALUE,
         "output width 0 is below the minimum of 1"},
        {"large output", rgb, with(rgb, [](auto& i) { i.height = 70000; }), QUOR_INVALID_SIZE,
         "output height 70000 is above the maximum of 65535"},
        {"empty source", with(rgb, [](auto& i) { i.height = 0; }), rgb, QUOR_INVALID_VALUE,
         "input height 0 is below the minimum of 1"},
        {"src pitch", with(rgb, [](auto& i) { i.pitch = 191; }), rgb, QUOR_INVALID_VALUE,
         "src->pitch 191 is below a row of 192 bytes"},
        {"dst pitch", rgb, with(rgb, [](auto& i) { i.pitch = size_t{1} << 32; }), QUOR_INVALID_VALUE,
         "dst->pitch 4294967296 is above the maximum of 4294967295"},
    };
    for (const Case& c : cases) {
        // A mutable copy, since dst is passed through a non-const pointer.
        quorHostImage_t dst = c.dst;
        EXPECT_EQ(quorResizeHostImage(&c.src, &dst), c.status) << c.what;
        EXPECT_STREQ(quorGetLastError(), c.reason) << c.what;
    }
    quorHostImage_t dst = rgb;
    // A null dst and a null src are each refused with their own reason.
    EXPECT_EQ(quorResizeHostImage(&rgb, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "dst is null");
    EXPECT_EQ(quorResizeHostImage(nullptr, &dst), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "src is null");
}

// Eight threads at once, each cycling through more formats and sizes than it
// keeps chains for: every result is the single-threaded one, each thread's
// refusals stay its own, and the chains go when the threads end.
TEST(HostImageResizeThreads, EightAtOnceGiveTheSameBytes)
{
    struct Job {
        quorSurfaceFormat_t format;
        uint32_t width, height, dstWidth, dstHeight;
    };
    // Five jobs mixing shrinks with one enlargement, the I16 64x96 to 100x150. Index 3, the I8
    // 120x50 image, is reused below as the source of the refusal.
    const Job jobs[] = {{QUOR_RGB8, 90, 70, 45, 35},   {QUOR_I16, 64, 96, 100, 150}, {QUOR_BGR8, 77, 41, 40, 33},
                        {QUOR_I8, 120, 50, 61, 44},    {QUOR_RGB16, 50, 50, 33, 47}};
    std::vector<std::vector<uint8_t>> sources, expected;
    for (const Job& j : jobs) {
        const HostFormat& f = hostFormat(j.format);
        sources.push_back(paddedSource(f, j.width, j.height, 0));
        // Expected bytes come from single-threaded calls made before any thread starts. They use
        // packed sources (padding 0) and padded destinations.
        expected.push_back(
            resizeHostImage(f, sources.back(), j.width, j.height, j.width * pixelBytes(f), j.dstWidth, j.dstHeight));
    }
    // The runtime's device memory figures (the CUDA build on the CPU has no runtime device to ask).
    const bool deviceFigures = quor_test::kernelDeviceMissing().empty();
    // Free device memory before any thread runs. The end of the test compares against it.
    size_t freeBefore = 0, total = 0;
    if (deviceFigures) {
        ASSERT_EQ(cudaMemGetInfo(&freeBefore, &total), cudaSuccess);
    }

    // 8 threads x 3 rounds x 5 jobs gives 120 resizes and 24 refusals.
    constexpr int kThreads = 8, kRounds = 3;
    // Each thread writes only its own slot t, so these need no locking and are read after the
    // joins.
    std::vector<int> mismatches(kThreads, 0);
    std::vector<std::string> ownReasons(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // Everything is captured by reference except t, which each thread needs by value.
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                for (size_t k = 0; k < std::size(jobs); ++k) {
                    // Thread t starts at job t % 5, so threads are at different jobs at once. For
                    // example, t = 6 and k = 2 select job 8 % 5 = 3.
                    const Job& j = jobs[(k + static_cast<size_t>(t)) % std::size(jobs)];
                    const size_t index = (k + static_cast<size_t>(t)) % std::size(jobs);
                    const HostFormat& f = hostFormat(j.format);
                    // Each call gets its own copy of the shared source, so the threads only ever
                    // read the shared vectors.
                    std::vector<uint8_t> source = sources[index];
                    // The destination is packed (pitch = dstWidth*pixelBytes), matching the packed
                    // rows resizeHostImage returned.
                    std::vector<uint8_t> result(size_t{j.dstWidth} * j.dstHeight * pixelBytes(f));
                    const quorHostImage_t src{j.format, j.width, j.height, j.width * pixelBytes(f), source.data()};
                    quorHostImage_t dst{j.format, j.dstWidth, j.dstHeight, j.dstWidth * pixelBytes(f), result.data()};
                    // A failed status and differing bytes both count as a mismatch.
                    if (quorResizeHostImage(&src, &dst) != QUOR_OK || result != expected[index]) ++mismatches[t];
                }
                // A refusal of this thread's own, between the others' successes.
                quorHostImage_t large{QUOR_I8, 70000 + static_cast<uint32_t>(t), 64, 64, sources[3].data()};
                const quorHostImage_t src{QUOR_I8, 120, 50, 120, sources[3].data()};
                quorResizeHostImage(&src, &large);
                // The reason is copied straight after this thread's own refusal. The other
                // threads' calls are running at the same time.
                ownReasons[t] = quorGetLastError();
            }
        });
    }
    // Every thread is joined before its slots are read.
    for (std::thread& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(mismatches[t], 0) << "thread " << t;
        EXPECT_EQ(ownReasons[t], "output width " + std::to_string(70000 + t) + " is above the maximum of 65535");
    }
    // Ended threads keep no device memory.
    if (!deviceFigures) return;
    size_t freeAfter = 0;
    ASSERT_EQ(cudaMemGetInfo(&freeAfter, &total), cudaSuccess);
    // Free memory must equal the figure taken before the threads started, exactly.
    EXPECT_EQ(freeAfter, freeBefore);
}

// The one call for a layout gives the chain's bytes with the layout
// transform; the background is read for a pad only, null meaning 0s.
TEST(HostImageLayout, GivesTheChainsBytes)
{
    constexpr uint32_t kWidth = 75, kHeight = 49;
    struct Case {
        quorFit_t fit;
        uint32_t width, height, flags;
    };
    // One grey format, one 8-bit colour format and one 16-bit colour format.
    for (const quorSurfaceFormat_t format : {QUOR_I8, QUOR_RGB8, QUOR_RGB16}) {
        const HostFormat& f = hostFormat(format);
        std::vector<uint8_t> source = paddedSource(f, kWidth, kHeight, 0);
        const uint32_t pitch = kWidth * pixelBytes(f);
        // Padding into a square, padding into a wide result, fitting inside, and padding to
        // 100x100 with QUOR_FIT_ONLY_SHRINK, a target larger than the 75x49 source.
        for (const Case& c : {Case{QUOR_FIT_PAD, 64, 64, 0}, Case{QUOR_FIT_PAD, 101, 37, 0},
                              Case{QUOR_FIT_INSIDE, 64, 64, 0}, Case{QUOR_FIT_PAD, 100, 100, QUOR_FIT_ONLY_SHRINK}}) {
            SCOPED_TRACE(std::string(nameOf(f)) + " fit " + std::to_string(c.fit) + " " + std::to_string(c.width) +
                         "x" + std::to_string(c.height));
            quorResizeLayout_t layout{};
            ASSERT_EQ(quorResizeGetLayout(kWidth, kHeight, c.width, c.height, c.fit, c.flags, &layout), QUOR_OK);
            // Each layout is run with a background and with null. The null run is compared with
            // the chain given zeros.
            for (const bool withBackground : {true, false}) {
                const uint16_t background[3] = {9, 99, 199};
                const uint16_t zeros[3] = {0, 0, 0};
                // The destination takes its size from the layout's result. Its packed rows are
                // prefilled with 0x5A.
                std::vector<uint8_t> rows(size_t{layout.width} * layout.height * pixelBytes(f), 0x5A);
                const quorHostImage_t src{format, kWidth, kHeight, pitch, source.data()};
                quorHostImage_t dst{format, layout.width, layout.height, layout.width * pixelBytes(f), rows.data()};
                ASSERT_EQ(quorResizeHostImageLayout(&src, &dst, &layout, withBackground ? background : nullptr),
                          QUOR_OK)
                    << quorGetLastError();
                Chain chain(f, kWidth, kHeight, layout.width, layout.height);
                EXPECT_EQ(rows, chain.runLayout(source, kWidth, kHeight, pitch, layout,
                                                withBackground ? background : zeros));
            }
        }
    }
}

// Any source may be resized to any scaled size (a layout of a file's whole
// image serves its reduced decode, and a caller may choose the window or the
// place); what would put the image outside the result is refused.
TEST(HostImageLayout, RefusesLayoutsOutsideTheirResult)
{
    std::vector<uint8_t> pixels(size_t{200} * 200 * 3);
    const quorHostImage_t src{QUOR_RGB8, 75, 49, 75 * 3, pixels.data()};
    quorResizeLayout_t pad{};
    // Padding 75x49 into 64x64 scales to 64x42 (49*64/75 = 41.8) and places it at y = (64-42)/2 =
    // 11.
    ASSERT_EQ(quorResizeGetLayout(75, 49, 64, 64, QUOR_FIT_PAD, 0, &pad), QUOR_OK);
    quorResizeLayout_t cover{};
    // Covering scales to 98x64 (75*64/49 = 97.96) and takes a 64-wide window of it.
    ASSERT_EQ(quorResizeGetLayout(75, 49, 64, 64, QUOR_FIT_COVER, 0, &cover), QUOR_OK);
    const auto changed = [](quorResizeLayout_t layout, auto change) {
        change(layout);
        return layout;
    };
    quorResizeLayout_t other{};
    // A layout computed for a 49x75 source is still taken for the 75x49 one.
    ASSERT_EQ(quorResizeGetLayout(49, 75, 64, 64, QUOR_FIT_PAD, 0, &other), QUOR_OK);
    struct Case {
        const char* what;
        quorResizeLayout_t layout;
        const char* reason;  // empty: taken
    };
    // padY 22 puts rows 22..63 inside the result, while 23 would need row 64. The cropX of
    // 4294967280 plus a 64-wide window does not fit 32 bits, and it is refused.
    const Case cases[] = {
        {"placed lower", changed(pad, [](auto& l) { l.padY = 22; }), ""},
        {"another source's", other, ""},
        {"window at the left", changed(cover, [](auto& l) { l.cropX = 0; }), ""},
        {"placed below the result", changed(pad, [](auto& l) { l.padY = 23; }),
         "layout (result 64x64, scaled 64x42, crop 0,0, pad 0,23) is neither a window of the scaled image nor a "
         "place for it in the result"},
        {"wider than the result", changed(pad, [](auto& l) { l.scaledWidth += 1; }),
         "layout (result 64x64, scaled 65x42, crop 0,0, pad 0,11) is neither a window of the scaled image nor a "
         "place for it in the result"},
        {"cropped and padded", changed(pad, [](auto& l) { l.cropX = 3; }),
         "layout (result 64x64, scaled 64x42, crop 3,0, pad 0,11) is neither a window of the scaled image nor a "
         "place for it in the result"},
        {"window beyond the scaled image", changed(cover, [](auto& l) { l.cropX = 0xFFFFFFF0u; }),
         "layout (result 64x64, scaled 98x64, crop 4294967280,0, pad 0,0) is neither a window of the scaled image "
         "nor a place for it in the result"},
        {"no rows", changed(pad, [](auto& l) { l.scaledHeight = 0; }), "scaled height 0 is below the minimum of 1"},
    };
    for (const Case& c : cases) {
        // The destination is sized from each case's layout, so only the layout itself can be at
        // fault.
        quorHostImage_t dst{QUOR_RGB8, c.layout.width, c.layout.height, c.layout.width * 3, pixels.data()};
        // An empty reason means the layout is expected to be taken.
        const quorStatus_t expected = c.reason[0] == 0 ? QUOR_OK : QUOR_INVALID_VALUE;
        EXPECT_EQ(quorResizeHostImageLayout(&src, &dst, &c.layout, nullptr), expected) << c.what;
        EXPECT_STREQ(quorGetLastError(), c.reason) << c.what;
    }
    quorHostImage_t dst{QUOR_RGB8, 64, 63, 64 * 3, pixels.data()};
    // Even a valid layout is refused when dst's size is not its result size.
    EXPECT_EQ(quorResizeHostImageLayout(&src, &dst, &pad, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "dst size 64x63 differs from the layout's result 64x64");
    dst.height = 64;
    EXPECT_EQ(quorResizeHostImageLayout(&src, &dst, nullptr, nullptr), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "layout is null");
    // Each background value must fit the format's largest sample. 256 is one above RGB8's 255,
    // while 0 is allowed.
    const uint16_t bright[3] = {10, 256, 0};
    EXPECT_EQ(quorResizeHostImageLayout(&src, &dst, &pad, bright), QUOR_INVALID_VALUE);
    EXPECT_STREQ(quorGetLastError(), "background value 256 is above the largest sample 255 of RGB8");
    // After the refusals, a valid call succeeds. The reason is printed only if it does not.
    EXPECT_EQ(quorResizeHostImageLayout(&src, &dst, &pad, nullptr), QUOR_OK) << quorGetLastError();
}
