/*
 * Tests the three transfer kernels directly: replaceChannels, which exchanges red and blue of
 * 3-byte pixels; packBGRX, which packs 4-byte BGRX pixels into 3-byte RGB; and mergeChannels,
 * which interleaves three 16-bit planes into RGB16 rows. Each test uploads pattern bytes into
 * DeviceBuffers, runs the kernel on the chosen executor, downloads the result, and strips the row
 * padding with pixelBytes. It then compares the result with pixels rebuilt on the host. Some tests
 * also check that a refused or skipped call leaves the destination bytes as they were.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/SurfaceFormat.h"
#include "core/quorException.h"
#include "support/DeviceBuffer.h"
#include "support/ImageBytes.h"
#include "support/KernelCases.h"
#include "support/StatusOf.h"
#include "dataTransfer/BGRXPacker.h"
#include "dataTransfer/ColorChannelMerge.h"
#include "dataTransfer/ColorChannelReplace.h"

using quor_test::DeviceBuffer;
using quor_test::kTransferSizes;
using quor_test::patternBytes;
using quor_test::pixelBytes;
using quor_test::statusOf;

namespace {

// Labels each size of kTransferSizes in failure output.
std::string sizeName(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

// RGB8 rows with red and blue exchanged, written from the pixel layout.
std::vector<uint8_t> exchangedRedBlue(const std::vector<uint8_t>& image, uint32_t pitch, uint32_t width,
                                      uint32_t height)
{
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            // Pixel x of row y starts at y*pitch + 3x. The result omits the padding, matching what
            // pixelBytes returns.
            const size_t at = size_t{y} * pitch + 3 * x;
            pixels.insert(pixels.end(), {image[at + 2], image[at + 1], image[at]});
        }
    }
    return pixels;
}

}  // namespace

TEST(ColorChannelReplace, ExchangesRedAndBlueInPlace)
{
    uint32_t seed = 0;
    for (const auto& [width, height] : kTransferSizes) {
        SCOPED_TRACE(sizeName(width, height));
        const uint32_t pitch = quor::pitch(QUOR_RGB8, width);
        const std::vector<uint8_t> before = patternBytes(size_t{pitch} * height, ++seed);
        DeviceBuffer image(before);
        // Source and destination are the same buffer with the same pitch, so the exchange happens
        // in place.
        quor::replaceChannels(quor::chosenExecutor(), QUOR_RGB8, image.get(), pitch, image.get(), pitch, width, height);
        EXPECT_EQ(pixelBytes(image.download(), pitch, size_t{3} * width, height),
                  exchangedRedBlue(before, pitch, width, height));
    }
}

TEST(ColorChannelReplace, ConvertsBetweenSurfacesOfDifferentPitches)
{
    const uint32_t width = 133;
    const uint32_t height = 35;
    // The two pitches differ, so each row starts at a different offset in the source and the
    // destination. The kernel must therefore address rows by their own pitch.
    const uint32_t sourcePitch = quor::pitch(QUOR_RGB8, width) + 8;
    const uint32_t destinationPitch = quor::pitch(QUOR_RGB8, width) + 4;
    const std::vector<uint8_t> sourceBytes = patternBytes(size_t{sourcePitch} * height, 7);
    DeviceBuffer source(sourceBytes);
    DeviceBuffer destination(size_t{destinationPitch} * height);
    quor::replaceChannels(quor::chosenExecutor(), QUOR_BGR8, source.get(), sourcePitch, destination.get(),
                          destinationPitch, width, height);
    EXPECT_EQ(pixelBytes(destination.download(), destinationPitch, size_t{3} * width, height),
              exchangedRedBlue(sourceBytes, sourcePitch, width, height));
    // Converting into a separate buffer leaves the source unchanged.
    EXPECT_EQ(source.download(), sourceBytes);
}

TEST(ColorChannelReplace, TwoPixelsExchangedTwiceComeBack)
{
    // Two RGB pixels followed by 2 bytes of padding fill a row of pitch 8.
    DeviceBuffer image(std::vector<uint8_t>{10, 20, 30, 40, 50, 60, 0, 0});
    quor::replaceChannels(quor::chosenExecutor(), QUOR_RGB8, image.get(), 8, image.get(), 8, 2, 1);
    EXPECT_EQ(pixelBytes(image.download(), 8, 6, 1), (std::vector<uint8_t>{30, 20, 10, 60, 50, 40}));
    // The exchange is its own inverse, so a second call restores the first bytes.
    quor::replaceChannels(quor::chosenExecutor(), QUOR_RGB8, image.get(), 8, image.get(), 8, 2, 1);
    EXPECT_EQ(pixelBytes(image.download(), 8, 6, 1), (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST(BGRXPacker, PacksEveryPixelAsRedGreenBlue)
{
    uint32_t seed = 0;
    for (const auto& [width, height] : kTransferSizes) {
        SCOPED_TRACE(sizeName(width, height));
        const uint32_t sourcePitch = quor::pitch(QUOR_BGRX8, width);
        const uint32_t destinationPitch = quor::pitch(QUOR_RGB8, width);
        const std::vector<uint8_t> sourceBytes = patternBytes(size_t{sourcePitch} * height, ++seed);
        DeviceBuffer source(sourceBytes);
        DeviceBuffer destination(size_t{destinationPitch} * height);
        quor::packBGRX(quor::chosenExecutor(), QUOR_BGRX8, source.get(), sourcePitch, destination.get(),
                       destinationPitch, width, height);
        std::vector<uint8_t> expected;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                // Reads source pixels at 4-byte steps but writes expected pixels at 3-byte steps.
                const size_t at = size_t{y} * sourcePitch + 4 * x;  // blue, green, red, X
                expected.insert(expected.end(), {sourceBytes[at + 2], sourceBytes[at + 1], sourceBytes[at]});
            }
        }
        EXPECT_EQ(pixelBytes(destination.download(), destinationPitch, size_t{3} * width, height), expected);
    }
}

TEST(BGRXPacker, DropsTheFourthByte)
{
    DeviceBuffer source(std::vector<uint8_t>{1, 2, 3, 0xFF, 4, 5, 6, 0xFF});
    DeviceBuffer destination(8);
    quor::packBGRX(quor::chosenExecutor(), QUOR_BGRX8, source.get(), 8, destination.get(), 8, 2, 1);
    // {1, 2, 3, 0xFF} becomes {3, 2, 1}; the 0xFF bytes never appear.
    EXPECT_EQ(pixelBytes(destination.download(), 8, 6, 1), (std::vector<uint8_t>{3, 2, 1, 6, 5, 4}));
}

TEST(BGRXPacker, RefusesOtherFormatsBeforeLaunching)
{
    DeviceBuffer source(patternBytes(16, 1));
    const std::vector<uint8_t> before = patternBytes(12, 2);
    DeviceBuffer destination(before);
    // Passing RGB8 makes packBGRX fail with QUOR_INTERNAL_ERROR, and the unchanged destination
    // shows that nothing was written.
    EXPECT_EQ(statusOf([&] {
                  quor::packBGRX(quor::chosenExecutor(), QUOR_RGB8, source.get(), 16, destination.get(), 12, 4, 1);
              }),
              QUOR_INTERNAL_ERROR);
    EXPECT_EQ(destination.download(), before);
}

namespace {

// Planes of pitch(planar, width) one after the other, merged into rows of
// pitch(RGB16, width), as the export lays them out.
struct MergeBuffers {
    // The members are initialized in declaration order. planeBytes takes the moved planes before
    // source uploads them, and destinationPitch is set before destination is sized, so reordering
    // the fields would break this.
    MergeBuffers(uint32_t w, uint32_t h, std::vector<uint8_t> planes)
        : width(w), height(h), planePitch(quor::pitch(QUOR_RGB16_PLANAR, w)),
          destinationPitch(quor::pitch(QUOR_RGB16, w)), planeBytes(std::move(planes)), source(planeBytes),
          destination(size_t{destinationPitch} * h)
    {
    }
    void merge(quorSurfaceFormat_t format)
    {
        const size_t plane = size_t{planePitch} * height;
        // The second and third planes start one and two whole planes, pitch times height, into the
        // source.
        quor::mergeChannels(quor::chosenExecutor(), format, destination.get(), destinationPitch, source.bytes(),
                            source.bytes(plane), source.bytes(2 * plane), planePitch, width, height);
    }
    std::vector<uint8_t> mergedPixels() const
    {
        // Each merged pixel is 6 bytes: three 2-byte samples.
        return pixelBytes(destination.download(), destinationPitch, size_t{6} * width, height);
    }
    uint32_t width, height, planePitch, destinationPitch;
    std::vector<uint8_t> planeBytes;
    DeviceBuffer source;
    DeviceBuffer destination;
};

}  // namespace

TEST(ColorChannelMerge, InterleavesThePlanesOfEveryPixel)
{
    uint32_t seed = 0;
    for (const auto& [width, height] : kTransferSizes) {
        // Both planar formats must interleave the same bytes unchanged, without any scaling by bit
        // depth.
        for (const quorSurfaceFormat_t format : {QUOR_RGB12_PLANAR, QUOR_RGB16_PLANAR}) {
            SCOPED_TRACE(sizeName(width, height));
            MergeBuffers b(width, height,
                           patternBytes(size_t{3} * quor::pitch(QUOR_RGB16_PLANAR, width) * height, ++seed));
            b.merge(format);
            std::vector<uint8_t> expected;
            for (uint32_t y = 0; y < height; ++y) {
                for (uint32_t x = 0; x < width; ++x) {
                    for (uint32_t plane = 0; plane < 3; ++plane) {
                        // Plane k starts at row k*height, so the sample of pixel x in row y of
                        // plane k is at (k*height + y)*planePitch + 2x.
                        const size_t at = (size_t{plane} * height + y) * b.planePitch + 2 * x;
                        expected.insert(expected.end(), {b.planeBytes[at], b.planeBytes[at + 1]});
                    }
                }
            }
            EXPECT_EQ(b.mergedPixels(), expected);
        }
    }
}

TEST(ColorChannelMerge, TwoPixelsFromOneWordPerPlane)
{
    // Each plane holds one 2-byte sample for each of the two pixels. The merge takes pixel 0's
    // samples 1, 2, 3 and then pixel 1's samples 4, 5, 6.
    MergeBuffers b(2, 1, {1, 0, 4, 0, 2, 0, 5, 0, 3, 0, 6, 0});
    b.merge(QUOR_RGB16_PLANAR);
    EXPECT_EQ(b.mergedPixels(), (std::vector<uint8_t>{1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
}

TEST(ColorChannelMerge, LaunchesNothingForInterleavedFormats)
{
    MergeBuffers b(4, 2, patternBytes(size_t{3} * 8 * 2, 1));
    const std::vector<uint8_t> before = patternBytes(b.destination.size(), 2);
    b.destination.upload(before);
    // An interleaved format reports success but leaves the destination's pattern untouched.
    EXPECT_EQ(statusOf([&] { b.merge(QUOR_RGB16); }), QUOR_OK);
    EXPECT_EQ(b.destination.download(), before);
}
