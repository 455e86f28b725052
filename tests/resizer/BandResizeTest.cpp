// A resize cut into bands of result rows, each from only the source rows
// quorResizeGetBandSource names, gives the bytes of the whole transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "native/BothExecutors.h"
#include "quorsdk.h"
#include "tests/dataTransfer/TransferTestSupport.h"
#include "tests/resizer/ResizeChain.h"

using namespace quor_test;

namespace {

const HostFormat& hostFormat(quorSurfaceFormat_t format)
{
    for (const HostFormat& f : kFormats)
        if (f.format == format) return f;
    for (const HostFormat& f : kAlphaFormats)
        if (f.format == format) return f;
    ADD_FAILURE() << "no host format " << format;
    return kFormats[0];
}

// Pseudo-random samples: hard edges everywhere, so that overshoot and its
// clamping (and 16-bit intermediates) show in the bytes.
std::vector<uint8_t> noiseImage(const HostFormat& f, uint32_t width, uint32_t height)
{
    std::vector<uint8_t> bytes(size_t{width} * height * f.channels * f.sampleBytes);
    uint32_t state = 12345u + width * 31u + height;
    for (uint8_t& b : bytes) {
        state = state * 1664525u + 1013904223u;
        b = static_cast<uint8_t>(state >> 24);
    }
    // Samples above the format's maximum (12-bit) are cleared to its range.
    if (f.sampleBytes == 2 && f.maxValue < 65535) {
        for (size_t i = 1; i < bytes.size(); i += 2) bytes[i] &= static_cast<uint8_t>(f.maxValue >> 8);
    }
    return bytes;
}

struct Geometry {
    const char* name;
    uint32_t width, height;
    quorResizeLayout_t layout;
    double maxScaleFactor;
};

quorResizeLayout_t layoutOf(uint32_t width, uint32_t height, uint32_t boxWidth, uint32_t boxHeight, quorFit_t fit)
{
    quorResizeLayout_t layout{};
    EXPECT_EQ(quorResizeGetLayout(width, height, boxWidth, boxHeight, fit, 0, &layout), QUOR_OK);
    return layout;
}

const std::vector<Geometry>& geometries()
{
    static const std::vector<Geometry> cases = {
        {"shrink", 203, 311, layoutOf(203, 311, 71, 109, QUOR_FIT_STRETCH), 4.0},
        {"box stage", 90, 3100, layoutOf(90, 3100, 45, 75, QUOR_FIT_STRETCH), 50.0},
        {"box stage across", 3000, 100, layoutOf(3000, 100, 70, 80, QUOR_FIT_STRETCH), 50.0},
        {"enlargement", 45, 40, layoutOf(45, 40, 160, 142, QUOR_FIT_STRETCH), 1.0},
        {"cover crop", 180, 240, layoutOf(180, 240, 100, 100, QUOR_FIT_COVER), 2.0},
        {"small source", 20, 24, layoutOf(20, 24, 75, 90, QUOR_FIT_STRETCH), 1.0},
        {"kept size", 50, 90, layoutOf(50, 90, 50, 90, QUOR_FIT_STRETCH), 1.0},
    };
    return cases;
}

// Bands of 1, 7 and 64 result rows in turn, the last one what is left.
std::vector<uint32_t> bandHeights(uint32_t rows)
{
    std::vector<uint32_t> bands;
    const uint32_t cycle[] = {1, 7, 64};
    for (uint32_t done = 0, i = 0; done < rows; ++i) {
        bands.push_back(std::min(cycle[i % 3], rows - done));
        done += bands.back();
    }
    return bands;
}

uint32_t pitchOf(const HostFormat& f, uint32_t width) { return width * f.channels * f.sampleBytes; }

std::vector<uint8_t> wholeResult(const HostFormat& f, const Geometry& g, const std::vector<uint8_t>& host)
{
    Chain chain(f, g.width, g.height, g.layout.width, g.layout.height, g.maxScaleFactor);
    return chain.runLayout(host, g.width, g.height, pitchOf(f, g.width), g.layout);
}

// The result stitched from bands. Each band's source rows are imported
// widened by `margin` rows on both sides (within the image) whose samples are
// garbage: the band must not read them.
std::vector<uint8_t> bandedResult(const HostFormat& f, const Geometry& g, const std::vector<uint8_t>& host,
                                  uint32_t margin)
{
    struct Band {
        uint32_t first, rows, srcFirst, srcRows;
    };
    std::vector<Band> bands;
    uint32_t firstRow = 0, maxSrcRows = 0, maxRows = 0;
    for (const uint32_t rows : bandHeights(g.layout.height)) {
        uint32_t srcFirst = 0, srcRows = 0;
        EXPECT_EQ(quorResizeGetBandSource(g.width, g.height, &g.layout, firstRow, rows, &srcFirst, &srcRows), QUOR_OK);
        const uint32_t low = srcFirst - std::min(srcFirst, margin);
        const uint32_t high = std::min(g.height, srcFirst + srcRows + margin);
        bands.push_back({firstRow, rows, low, high - low});
        maxSrcRows = std::max(maxSrcRows, high - low);
        maxRows = std::max(maxRows, rows);
        firstRow += rows;
    }

    const uint32_t pitch = pitchOf(f, g.width);
    Chain chain(f, g.width, maxSrcRows, g.layout.width, maxRows, g.maxScaleFactor);
    std::vector<uint8_t> result;
    for (const Band& band : bands) {
        std::vector<uint8_t> rows(host.begin() + std::ptrdiff_t{band.srcFirst} * pitch,
                                  host.begin() + std::ptrdiff_t{band.srcFirst + band.srcRows} * pitch);
        if (margin != 0) {
            uint32_t srcFirst = 0, srcRows = 0;
            EXPECT_EQ(quorResizeGetBandSource(g.width, g.height, &g.layout, band.first, band.rows, &srcFirst, &srcRows),
                      QUOR_OK);
            for (uint32_t y = band.srcFirst; y < band.srcFirst + band.srcRows; ++y)
                if (y < srcFirst || y >= srcFirst + srcRows)
                    std::fill_n(rows.begin() + std::ptrdiff_t{y - band.srcFirst} * pitch, pitch, uint8_t{0xFF});
        }
        const std::vector<uint8_t> part = chain.runBand(rows.data(), g.width, g.height, pitch, band.srcRows,
                                                        g.layout, band.srcFirst, band.first, band.rows);
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// Where two results first differ, as "row r" of a result of `rowBytes` bytes a row.
std::string firstDifferentRow(const std::vector<uint8_t>& whole, const std::vector<uint8_t>& banded, size_t rowBytes)
{
    if (whole.size() != banded.size())
        return "sizes " + std::to_string(whole.size()) + " and " + std::to_string(banded.size());
    const auto at = std::mismatch(whole.begin(), whole.end(), banded.begin());
    if (at.first == whole.end()) return "";
    return "row " + std::to_string(size_t(at.first - whole.begin()) / rowBytes);
}

size_t resultRowBytes(const HostFormat& f, const Geometry& g)
{
    return size_t{g.layout.width} * f.order.size() * f.sampleBytes;
}

std::string formatNameOf(const testing::TestParamInfo<quorSurfaceFormat_t>& format)
{
    return nameOf(hostFormat(format.param));
}

class BandResize : public testing::TestWithParam<quorSurfaceFormat_t> {};

}  // namespace

// Every road through the pipeline, banded unevenly, on both executors: the
// stitched bands are the whole transform's bytes.
TEST_P(BandResize, StitchedBandsAreTheWholeTransform)
{
    const HostFormat& f = hostFormat(GetParam());
    for (const quor::Executor executor : {quor::Executor::Engine, quor::Executor::Native}) {
        const ChosenExecutor chosen(executor);
        for (const Geometry& g : geometries()) {
            SCOPED_TRACE(std::string(g.name) + (executor == quor::Executor::Engine ? " on the engine" : " native"));
            const std::vector<uint8_t> host = noiseImage(f, g.width, g.height);
            const std::vector<uint8_t> whole = wholeResult(f, g, host);
            ASSERT_FALSE(whole.empty());
            EXPECT_EQ(firstDifferentRow(whole, bandedResult(f, g, host, 0), resultRowBytes(f, g)), "");
        }
    }
}

// Rows outside quorResizeGetBandSource's range do not reach the band: garbage
// there leaves the bytes as they are.
TEST_P(BandResize, RowsOutsideTheBandSourceAreNotRead)
{
    const HostFormat& f = hostFormat(GetParam());
    const ChosenExecutor chosen(quor::Executor::Native);
    for (const Geometry& g : geometries()) {
        SCOPED_TRACE(g.name);
        const std::vector<uint8_t> host = noiseImage(f, g.width, g.height);
        EXPECT_EQ(firstDifferentRow(wholeResult(f, g, host), bandedResult(f, g, host, 3), resultRowBytes(f, g)), "");
    }
}

INSTANTIATE_TEST_SUITE_P(HostFormats, BandResize,
                         testing::Values(QUOR_I8, QUOR_I16, QUOR_RGB8, QUOR_RGB16, QUOR_RGB12, QUOR_RGBA8,
                                         QUOR_RGBA16, QUOR_IA8),
                         formatNameOf);

TEST(BandSource, Refusals)
{
    const quorResizeLayout_t stretch = layoutOf(200, 300, 100, 150, QUOR_FIT_STRETCH);
    const quorResizeLayout_t pad = layoutOf(200, 300, 150, 150, QUOR_FIT_PAD);
    uint32_t first = 0, count = 0;
    struct Case {
        const quorResizeLayout_t* layout;
        uint32_t firstRow, rowCount;
        uint32_t *srcFirst, *srcCount;
        quorStatus_t status;
    };
    const Case cases[] = {
        {&stretch, 0, 150, &first, &count, QUOR_OK},          {nullptr, 0, 1, &first, &count, QUOR_INVALID_VALUE},
        {&stretch, 0, 1, nullptr, &count, QUOR_INVALID_VALUE}, {&stretch, 0, 1, &first, nullptr, QUOR_INVALID_VALUE},
        {&stretch, 3, 0, &first, &count, QUOR_INVALID_VALUE},  {&stretch, 149, 2, &first, &count, QUOR_INVALID_VALUE},
        {&pad, 0, 10, &first, &count, QUOR_INVALID_VALUE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firstRow) + " + " + std::to_string(c.rowCount));
        EXPECT_EQ(quorResizeGetBandSource(200, 300, c.layout, c.firstRow, c.rowCount, c.srcFirst, c.srcCount),
                  c.status);
    }
    // The whole result needs the whole source.
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(count, 300u);
}

// The rows a band needs follow the filter: a shrink by 2 reaches 6 source
// rows around each result row's centre, an enlargement 3, a box stage whole
// boxes; consecutive bands move on.
TEST(BandSource, RowsFollowTheWindows)
{
    struct Case {
        uint32_t height, scaledHeight, firstRow, rowCount;
        uint32_t srcFirst, srcCount;
    };
    const Case cases[] = {
        {300, 150, 0, 1, 0, 7},      // centre 1: rows 0 ... 6, cut at the top
        {300, 150, 50, 10, 95, 30},  // centres 101 ... 119, 6 rows either side
        {300, 150, 149, 1, 293, 7},  // cut at the bottom
        {40, 160, 80, 4, 17, 7},     // enlarged: centres 20.125 ... 20.875
        {3100, 75, 10, 5, 310, 414}, // box rows 155 ... 361 of 2 rows (a shrink by 41.3)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " -> " + std::to_string(c.scaledHeight) + " rows " +
                     std::to_string(c.firstRow));
        const quorResizeLayout_t layout{64, c.scaledHeight, 64, c.scaledHeight, 0, 0, 0, 0};
        uint32_t first = 0, count = 0;
        ASSERT_EQ(quorResizeGetBandSource(64, c.height, &layout, c.firstRow, c.rowCount, &first, &count), QUOR_OK);
        EXPECT_EQ(first, c.srcFirst);
        EXPECT_EQ(count, c.srcCount);
    }
}

// A band whose held rows miss one the windows reach, a band above the
// component's maxima and a pad layout are refused; the trace names the band.
TEST(BandResizeApi, RefusalsAndTrace)
{
    selectDevice();
    const HostFormat& f = hostFormat(QUOR_I8);
    const Geometry g{"shrink", 100, 600, layoutOf(100, 600, 50, 60, QUOR_FIT_STRETCH), 10.0};
    const std::vector<uint8_t> host = noiseImage(f, g.width, g.height);
    uint32_t srcFirst = 0, srcRows = 0;
    ASSERT_EQ(quorResizeGetBandSource(g.width, g.height, &g.layout, 30, 8, &srcFirst, &srcRows), QUOR_OK);
    ASSERT_GT(srcFirst, 0u);
    ASSERT_LT(srcFirst + srcRows, g.height);
    const uint8_t* rows = host.data() + size_t{srcFirst} * g.width;
    Chain chain(f, g.width, srcRows + 1, 50, 8, g.maxScaleFactor);
    quorStatus_t status = QUOR_OK;

    // One row late, one row short.
    chain.runBand(rows + g.width, g.width, g.height, g.width, srcRows - 1, g.layout, srcFirst + 1, 30, 8, &status);
    EXPECT_EQ(status, QUOR_INVALID_SIZE);
    chain.runBand(rows, g.width, g.height, g.width, srcRows - 1, g.layout, srcFirst, 30, 8, &status);
    EXPECT_EQ(status, QUOR_INVALID_SIZE);
    // Held rows beyond the image.
    chain.runBand(rows, g.width, g.height, g.width, srcRows, g.layout, g.height - srcRows + 1, 30, 8, &status);
    EXPECT_EQ(status, QUOR_INVALID_SIZE);
    // More result rows than the component's maximum, a wider result.
    chain.runBand(rows, g.width, g.height, g.width, srcRows, g.layout, srcFirst, 30, 9, &status);
    EXPECT_EQ(status, QUOR_INVALID_SIZE);
    const quorResizeLayout_t wide = layoutOf(100, 600, 51, 60, QUOR_FIT_STRETCH);
    chain.runBand(rows, g.width, g.height, g.width, srcRows, wide, srcFirst, 30, 8, &status);
    EXPECT_EQ(status, QUOR_INVALID_SIZE);
    const quorResizeLayout_t pad = layoutOf(100, 600, 50, 50, QUOR_FIT_PAD);
    chain.runBand(rows, g.width, g.height, g.width, srcRows, pad, srcFirst, 30, 8, &status);
    EXPECT_EQ(status, QUOR_INVALID_VALUE);

    // The component is still usable, and traces the band.
    TraceCapture trace;
    const std::vector<uint8_t> band = chain.runBand(rows, g.width, g.height, g.width, srcRows, g.layout, srcFirst, 30, 8);
    const std::vector<uint8_t> whole = wholeResult(f, g, host);
    EXPECT_TRUE(std::equal(band.begin(), band.end(), whole.begin() + 30 * 50));
    const auto blocks = traceBlocks(trace);
    ASSERT_FALSE(blocks.empty());
    const std::vector<std::string> start{"Resize. Transform Band",
                                         "\thandle: " + hexPointer(chain.resize()),
                                         "\tresize type: lanczos",
                                         "\twidth: 100",
                                         "\theight: 600",
                                         "\tlayout: 50x60, scaled 50x60, crop 0,0, pad 0,0",
                                         "\tsource first row: " + std::to_string(srcFirst),
                                         "\tfirst row: 30",
                                         "\trow count: 8",
                                         "\tsource buffer:"};
    const auto transform = std::find_if(blocks.begin(), blocks.end(),
                                        [](const std::vector<std::string>& b) { return b[0] == "Resize. Transform Band"; });
    ASSERT_NE(transform, blocks.end());
    ASSERT_GT(transform->size(), start.size());
    EXPECT_EQ(std::vector<std::string>(transform->begin(), transform->begin() + long(start.size())), start);
    EXPECT_EQ(transform->back(), "\tStatus: QUOR_OK");

}

// A component made for bands of one row holds the whole windows of rows far
// from the top, shrunk or enlarged, though its maxima are far below the image's.
TEST(BandResizeApi, OneRowBandsAreTheWholeTransformsRows)
{
    selectDevice();
    const HostFormat& f = hostFormat(QUOR_I8);
    for (const Geometry& g : {Geometry{"shrink", 100, 600, layoutOf(100, 600, 50, 60, QUOR_FIT_STRETCH), 10.0},
                              Geometry{"enlargement", 100, 60, layoutOf(100, 60, 100, 450, QUOR_FIT_STRETCH), 1.0}}) {
        SCOPED_TRACE(g.name);
        const std::vector<uint8_t> host = noiseImage(f, g.width, g.height);
        const std::vector<uint8_t> whole = wholeResult(f, g, host);
        for (const uint32_t row : {0u, 30u, 59u}) {
            uint32_t srcFirst = 0, srcRows = 0;
            ASSERT_EQ(quorResizeGetBandSource(g.width, g.height, &g.layout, row, 1, &srcFirst, &srcRows), QUOR_OK);
            Chain chain(f, g.width, srcRows, g.layout.width, 1, g.maxScaleFactor);
            const std::vector<uint8_t> band = chain.runBand(host.data() + size_t{srcFirst} * g.width, g.width,
                                                            g.height, g.width, srcRows, g.layout, srcFirst, row, 1);
            ASSERT_EQ(band.size(), size_t{g.layout.width});
            EXPECT_TRUE(std::equal(band.begin(), band.end(), whole.begin() + std::ptrdiff_t{row} * g.layout.width))
                << "row " << row;
        }
    }
}

