// JPEG shrink-on-load: the choice of the decode scale, and the built program's
// thumbnails of large photos against a double-precision Lanczos reference of
// the whole decoded image.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/DecodeShrink.h"
#include "imageio/JpegFile.h"
#include "imageio/ShrinkOnLoad.h"
#include "support/LanczosReference.h"
#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::FileImage;
using ShrinkOnLoad = quor_test::ProgramFolder;

// A deterministic photo: smooth gradients, a disc and a bar with hard edges,
// and a fine texture, different in every channel.
FileImage photo(uint32_t width, uint32_t height)
{
    FileImage image{width, height, 3, {}};
    image.samples.reserve(size_t{width} * height * 3);
    for (uint32_t y = 0; y < height; ++y) {
        const double v = static_cast<double>(y) / height;
        for (uint32_t x = 0; x < width; ++x) {
            const double u = static_cast<double>(x) / width;
            const bool disc = (u - 0.6) * (u - 0.6) + (v - 0.4) * (v - 0.4) < 0.04;
            const bool bar = u > 0.15 && u < 0.22;
            // Texture: a cheap integer hash of the position, about +-6 levels.
            const uint32_t hash = (x * 2654435761u) ^ (y * 2246822519u);
            const double grain = static_cast<double>((hash >> 13) % 13) - 6.0;
            for (uint32_t c = 0; c < 3; ++c) {
                double value = 60 + 90 * v + 40 * std::sin(6.0 * u + 2.0 * c) * std::cos(4.0 * v - c) + grain;
                if (disc) value += 50 - 20.0 * c;
                if (bar) value = 30 + 15.0 * c;
                image.samples.push_back(static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)));
            }
        }
    }
    return image;
}

// Writes the image as a JPEG with our own writer.
void writeJpeg(const std::string& path, const FileImage& image, int quality = 92)
{
    quor_io::PixelsToSave pixels;
    pixels.data = image.samples.data();
    pixels.width = image.width;
    pixels.height = image.height;
    pixels.pitch = image.width * 3;
    pixels.channels = 3;
    pixels.quality = quality;
    ASSERT_EQ(quor_io::saveJpeg(path, pixels), QUOR_OK);
}

// Inserts an Exif block recording the orientation right after the start-of-image marker.
void addOrientation(const std::string& path, uint16_t orientation)
{
    const std::string jpeg = quor_test::readFile(path);
    const std::string tiff = std::string("II*\0\x08\0\0\0", 8) + std::string("\x01\0", 2) +  // one entry
                             std::string("\x12\x01\x03\0\x01\0\0\0", 8) +                     // orientation, 1 short
                             std::string(1, static_cast<char>(orientation)) + std::string(3, '\0') +
                             std::string(4, '\0');  // no next directory
    const std::string body = std::string("Exif\0\0", 6) + tiff;
    const size_t length = body.size() + 2;
    const std::string segment = std::string("\xFF\xE1", 2) + static_cast<char>(length >> 8) +
                                static_cast<char>(length & 0xFF) + body;
    const std::string marked = jpeg.substr(0, 2) + segment + jpeg.substr(2);
    quor_test::writeBytes(path, "", std::vector<uint8_t>(marked.begin(), marked.end()));
}

// The whole upright decode of the file: the source the result stands for.
FileImage decodeWhole(const std::string& path)
{
    quor_io::LoadedPixels pixels;
    EXPECT_EQ(quor_io::loadJpeg(path, pixels), QUOR_OK);
    FileImage image{pixels.width, pixels.height, pixels.channels, {}};
    for (uint32_t y = 0; y < pixels.height; ++y) {
        const uint8_t* row = pixels.data.get() + size_t{y} * pixels.pitch;
        image.samples.insert(image.samples.end(), row, row + size_t{pixels.width} * pixels.channels);
    }
    return image;
}

// Where a result lies in the source resized: the scaled size (0: the
// result's) and the result's first column and row in it.
struct Window {
    uint32_t scaledWidth = 0, scaledHeight = 0, x = 0, y = 0;
};

// Peak signal-to-noise ratio of the result against the reference of the source resized as `window` says.
double psnrAgainstReference(const FileImage& source, const FileImage& result, Window window = {})
{
    quor_test::ReferenceImage reference{source.width, source.height, source.channels, {}};
    reference.samples.assign(source.samples.begin(), source.samples.end());
    const quor_test::ReferenceImage expected =
        quor_test::lanczosResize(reference, window.scaledWidth != 0 ? window.scaledWidth : result.width,
                                 window.scaledHeight != 0 ? window.scaledHeight : result.height);
    EXPECT_LE(window.x + result.width, expected.width);
    EXPECT_LE(window.y + result.height, expected.height);
    EXPECT_EQ(result.channels, expected.channels);
    double squares = 0.0;
    size_t i = 0;
    for (uint32_t y = 0; y < result.height && window.y + y < expected.height; ++y)
        for (uint32_t x = 0; x < result.width && window.x + x < expected.width; ++x)
            for (uint32_t c = 0; c < result.channels; ++c, ++i) {
                const double wanted = std::clamp(expected.at(window.x + x, window.y + y, c), 0.0, 255.0);
                const double difference = result.samples[i] - wanted;
                squares += difference * difference;
            }
    const double mean = squares / static_cast<double>(result.samples.size());
    return 10.0 * std::log10(255.0 * 255.0 / std::max(mean, 1e-12));
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(DecodeShrink, LargestScaleThatLeavesTwiceTheResult)
{
    struct Case {
        uint32_t fullWidth, fullHeight, resultWidth, resultHeight, denominator;
    };
    const Case cases[] = {
        {6000, 4000, 256, 171, 8},   // 750 x 500
        {6000, 4000, 1024, 683, 2},  // 3000 x 2000; 1/4 leaves 1500 < 2048
        {4096, 2732, 256, 171, 8},   // exactly twice: 512 x 342
        {6001, 4001, 375, 250, 8},   // sides rounded up: 751 x 501
        {5991, 4000, 375, 250, 4},   // 749 at 1/8 is short of 750
        {6000, 4000, 256, 1000, 2},  // a stretch: the height decides
        {4000, 3000, 1000, 750, 2},  // a factor of 4: 1/2 leaves exactly twice
        {1000, 750, 251, 188, 1},    // under 4: nothing leaves twice
        {640, 480, 320, 240, 1},     // a half
        {64, 64, 1024, 1024, 1},     // an enlargement
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quor_io::shrinkDenominator(c.fullWidth, c.fullHeight, c.resultWidth, c.resultHeight), c.denominator)
            << c.fullWidth << "x" << c.fullHeight << " to " << c.resultWidth << "x" << c.resultHeight;
    }
}

// The plan's hook: the result from the SDK's size for the whole image; none with -exactDecode.
TEST(DecodeShrink, PlanAsksForTheScaleOfItsResult)
{
    quor_app::RunPlan plan;
    plan.outputWidth = 256;
    const quor_io::DecodeScale scale = quor_app::decodeScaleFor(plan);
    ASSERT_TRUE(scale);
    EXPECT_EQ(scale(6000, 4000), 8u);
    EXPECT_EQ(scale(1200, 800), 2u);
    EXPECT_EQ(scale(1000, 800), 1u);
    plan.outputHeight = 1000;  // both given: stretched
    EXPECT_EQ(quor_app::decodeScaleFor(plan)(6000, 4000), 2u);
    // A cover counts its whole scaled image (384 x 256), not the box it keeps.
    plan.outputHeight = 256;
    plan.fit = QUOR_FIT_COVER;
    EXPECT_EQ(quor_app::decodeScaleFor(plan)(6000, 4000), 4u);
    plan.exactDecode = true;
    EXPECT_FALSE(quor_app::decodeScaleFor(plan));
}

// A large photo to 256 wide: decoded at 1/8, yet as close to the reference of
// the whole image as a PSNR of 50 dB, at the size an exact decode gives; with
// -exactDecode the bytes of a resize of the whole decode.
TEST_F(ShrinkOnLoad, PhotoThumbnailIsCloseToTheWholeImage)
{
    writeJpeg(path("photo.jpg"), photo(4104, 2729));
    const FileImage whole = decodeWhole(path("photo.jpg"));
    quor_test::writePnm(path("whole.ppm"), whole);

    const auto shrunk = run({"-i", "photo.jpg", "-o", "shrunk.ppm", "-outputWidth", "256"});
    ASSERT_EQ(shrunk.exitCode, 0) << shrunk.err;
    EXPECT_TRUE(contains(shrunk.out, "Input image size: 4104x2729 pixels\nDecoded at 1/8: 513x342 pixels\n"))
        << shrunk.out;
    // 342 rows at 1/8 would give 171 rows at 256 wide; the whole image gives 170.
    const FileImage result = quor_test::readPnm(path("shrunk.ppm"));
    EXPECT_EQ(result.width, 256u);
    EXPECT_EQ(result.height, 170u);
    EXPECT_GE(psnrAgainstReference(whole, result), 50.0);

    const auto exact = run({"-i", "photo.jpg", "-o", "exact.ppm", "-outputWidth", "256", "-exactDecode"});
    ASSERT_EQ(exact.exitCode, 0) << exact.err;
    EXPECT_FALSE(contains(exact.out, "Decoded at"));
    const auto fromWhole = run({"-i", "whole.ppm", "-o", "fromWhole.ppm", "-outputWidth", "256"});
    ASSERT_EQ(fromWhole.exitCode, 0) << fromWhole.err;
    EXPECT_EQ(quor_test::readFile(path("exact.ppm")), quor_test::readFile(path("fromWhole.ppm")));
    EXPECT_NE(quor_test::readFile(path("exact.ppm")), quor_test::readFile(path("shrunk.ppm")));
}

// A cover of the photo: the layout made from the whole image's size, carried
// out on the decode at 1/4 (301 x 200 scaled, the centre 200 columns kept).
TEST_F(ShrinkOnLoad, CoverOfAReducedDecodeKeepsTheWholeImagesLayout)
{
    writeJpeg(path("photo.jpg"), photo(4104, 2729));
    const FileImage whole = decodeWhole(path("photo.jpg"));
    const auto result = run({"-i", "photo.jpg", "-o", "cover.ppm", "-outputWidth", "200", "-outputHeight", "200",
                             "-fit", "cover"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Decoded at 1/4: 1026x683 pixels\n")) << result.out;
    const FileImage cover = quor_test::readPnm(path("cover.ppm"));
    ASSERT_EQ(cover.width, 200u);
    ASSERT_EQ(cover.height, 200u);
    EXPECT_GE(psnrAgainstReference(whole, cover, {301, 200, 50, 0}), 50.0);
}

// Stored on its side with orientation 6: decoded at 1/4, turned upright, and
// sized from the upright image.
TEST_F(ShrinkOnLoad, ExifRotatedPhotoStandsUpright)
{
    writeJpeg(path("side.jpg"), photo(1366, 2048));
    addOrientation(path("side.jpg"), 6);
    const FileImage whole = decodeWhole(path("side.jpg"));
    ASSERT_EQ(whole.width, 2048u);

    const auto result = run({"-i", "side.jpg", "-o", "thumb.ppm", "-outputWidth", "256"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Input image size: 2048x1366 pixels\nDecoded at 1/4: 512x342 pixels\n"))
        << result.out;
    const FileImage thumb = quor_test::readPnm(path("thumb.ppm"));
    EXPECT_EQ(thumb.width, 256u);
    EXPECT_EQ(thumb.height, 171u);
    EXPECT_GE(psnrAgainstReference(whole, thumb), 50.0);
}

// Each image of a folder gets its own scale; the maxima hold the decoded
// sizes, which both fit where the whole images would not.
TEST_F(ShrinkOnLoad, FolderShrinksEachImage)
{
    writeJpeg(path("a.jpg"), photo(2048, 1366));
    writeJpeg(path("b.jpg"), photo(1024, 683));
    const auto result = run({"-if", "*.jpg", "-o", "out_*.ppm", "-maxWidth", "600", "-maxHeight", "400",
                             "-outputWidth", "256"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_TRUE(contains(result.out, "Input image size: 2048x1366 pixels\nDecoded at 1/4: 512x342 pixels\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "Input image size: 1024x683 pixels\nDecoded at 1/2: 512x342 pixels\n"))
        << result.out;
    EXPECT_TRUE(contains(result.out, "2 of 2 images resized, 0 skipped\n"));
    const char* const inputs[] = {"a.jpg", "b.jpg"};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(inputs[i]);
        const FileImage thumb = quor_test::readPnm(path("out_" + std::to_string(i) + ".ppm"));
        EXPECT_EQ(thumb.width, 256u);
        EXPECT_EQ(thumb.height, 171u);
        EXPECT_GE(psnrAgainstReference(decodeWhole(path(inputs[i])), thumb), 50.0);
    }
}
