#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ColorChannelsSplit.h"
#include "core/SurfaceFormat.h"
#include "core/quorException.h"
#include "support/DeviceBuffer.h"
#include "support/ImageBytes.h"
#include "support/KernelCases.h"
#include "support/ReadFile.h"

using quor_test::DeviceBuffer;
using quor_test::patternBytes;
using quor_test::pixelBytes;

namespace {

// Planes as the import lays them out: three planes of pitch(planar, width),
// one after the other, split from rows of pitch(RGB16, width).
struct SplitBuffers {
    SplitBuffers(uint32_t w, uint32_t h, std::vector<uint8_t> rows)
        : width(w), height(h), sourcePitch(quor::pitch(QUOR_RGB16, w)), planePitch(quor::pitch(QUOR_RGB16_PLANAR, w)),
          sourceBytes(std::move(rows)), source(sourceBytes), planes(size_t{3} * planePitch * h)
    {
    }
    void split(quorSurfaceFormat_t format)
    {
        const size_t planeBytes = size_t{planePitch} * height;
        quor::splitChannels(quor::chosenExecutor(), format, planes.bytes(), planes.bytes(planeBytes),
                            planes.bytes(2 * planeBytes), planePitch, source.get(), sourcePitch, width, height);
    }
    // Pixel bytes of plane p, row by row.
    std::vector<uint8_t> plane(const std::vector<uint8_t>& all, uint32_t p) const
    {
        const std::vector<uint8_t> one(all.begin() + size_t{p} * planePitch * height,
                                       all.begin() + size_t{p + 1} * planePitch * height);
        return pixelBytes(one, planePitch, size_t{2} * width, height);
    }
    uint32_t width, height, sourcePitch, planePitch;
    std::vector<uint8_t> sourceBytes;
    DeviceBuffer source;
    DeviceBuffer planes;
};

}  // namespace

TEST(ColorChannelSplit, SplitsEveryPixelIntoItsPlanes)
{
    uint32_t seed = 0;
    for (const auto& [width, height] : quor_test::kSplitSizes) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        SplitBuffers b(width, height, patternBytes(size_t{quor::pitch(QUOR_RGB16, width)} * height, ++seed));
        b.split(QUOR_RGB16);
        const std::vector<uint8_t> planes = b.planes.download();
        for (uint32_t channel = 0; channel < 3; ++channel) {
            SCOPED_TRACE(channel);
            // Sample `channel` of pixel x is the 16-bit word at byte 6x + 2 x channel of its row.
            std::vector<uint8_t> expected;
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    const size_t at = size_t{y} * b.sourcePitch + 6 * x + 2 * channel;
                    expected.push_back(b.sourceBytes[at]);
                    expected.push_back(b.sourceBytes[at + 1]);
                }
            }
            EXPECT_EQ(b.plane(planes, channel), expected);
        }
    }
}

TEST(ColorChannelSplit, TwoPixelsGiveOneWordPerPlane)
{
    // Red, green, blue of two pixels: (1, 2, 3) and (4, 5, 6).
    SplitBuffers b(2, 1, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0});
    b.split(QUOR_RGB12);
    EXPECT_EQ(b.planes.download(), (std::vector<uint8_t>{1, 0, 4, 0, 2, 0, 5, 0, 3, 0, 6, 0}));
}

TEST(ColorChannelSplit, RefusesOtherFormatsBeforeLaunching)
{
    SplitBuffers b(4, 2, patternBytes(size_t{quor::pitch(QUOR_RGB16, 4)} * 2, 3));
    const std::vector<uint8_t> before = patternBytes(b.planes.size(), 4);
    b.planes.upload(before);
    quorStatus_t status = QUOR_OK;
    try {
        b.split(QUOR_RGB8);
    } catch (const quorException& e) {
        status = e.status();
    }
    EXPECT_EQ(status, QUOR_INTERNAL_ERROR);
    EXPECT_EQ(b.planes.download(), before);
}

// An empty image makes a launch that CUDA refuses. On every executor the
// launch check traces the runtime's reason and fails; the refusal is read
// once, so that the next split succeeds.
TEST(ColorChannelSplit, AnEmptyImageIsARefusedLaunch)
{
    const std::string path = testing::TempDir() + "trace_empty_split.txt";
    ASSERT_EQ(quorTraceOpen(path.c_str()), QUOR_OK);
    SplitBuffers b(2, 1, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0});
    const std::vector<uint8_t> before = b.planes.download();
    quorStatus_t status = QUOR_OK;
    try {
        quor::splitChannels(quor::chosenExecutor(), QUOR_RGB16, b.planes.bytes(), b.planes.bytes(4),
                            b.planes.bytes(8), b.planePitch, b.source.get(), b.sourcePitch, 0, 1);
    } catch (const quorException& e) {
        status = e.status();
    }
    ASSERT_EQ(quorTraceClose(), QUOR_OK);
    EXPECT_EQ(status, QUOR_INTERNAL_ERROR);
    EXPECT_EQ(b.planes.download(), before);
    EXPECT_NE(quor_test::readFile(path).find("Color channel Splitter failure: invalid configuration argument\n"),
              std::string::npos);

    b.split(QUOR_RGB16);
    EXPECT_EQ(b.planes.download(), (std::vector<uint8_t>{1, 0, 4, 0, 2, 0, 5, 0, 3, 0, 6, 0}));
}
