// JPEG reading against libjpeg-turbo's djpeg and Pillow, writing read back by
// Pillow, and the Exif orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "imageio/JpegFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

// Runs quor_io::loadJpeg through the shared test loader, so each test gets a LoadedImage with
// status, size, pitch, bits, channels and buffer.
LoadedImage load(const std::string& path) { return quor_test::loadWith(quor_io::loadJpeg, path); }

// djpeg's decoding, the reference of libjpeg-turbo itself.
quor_test::PnmSamples decodeWithDjpeg(const std::string& path)
{
    // djpeg -pnm writes the decoded image as binary PNM on standard output, which parseBinaryPnm
    // turns into samples; a nonzero exit fails the test and shows djpeg's error text.
    const quor_test::ProgramResult result = quor_test::runProgram("/usr/bin/djpeg", {"-pnm", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return quor_test::parseBinaryPnm(result.out);
}

// Each case is written by Pillow with its own quality, chroma subsampling or progressive option,
// then read both by loadJpeg and by djpeg; the samples must be identical, not merely close, so any
// difference in upsampling or inverse DCT shows.
TEST(JpegLoad, DecodesExactlyAsDjpeg)
{
    TempDir dir;
    struct Case {
        const char* mode;
        std::string options;
        uint32_t channels;
    };
    const Case cases[] = {
        {"RGB", "{'quality': 85}", 3},                        // 4:2:0
        {"RGB", "{'quality': 95, 'subsampling': 0}", 3},      // 4:4:4
        {"RGB", "{'quality': 75, 'subsampling': 1}", 3},      // 4:2:2
        {"RGB", "{'quality': 80, 'progressive': True}", 3},   // progressive
        {"L", "{'quality': 90}", 1},
        {"L", "{'quality': 60, 'progressive': True}", 1},
    };
    for (const Case& c : cases) {
        // Labels any failure with the mode and Pillow options of the case being run.
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        // Odd sizes leave partial blocks and chroma pairs at the edges.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.jpg"), c.mode, 75, 43, c.options));
        const LoadedImage image = load(dir.file("p.jpg"));
        // ASSERT ends this case on a failed load, since the checks below read the buffer.
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits, 8u);
        EXPECT_EQ(image.width, 75u);
        EXPECT_EQ(image.height, 43u);
        const quor_test::PnmSamples djpeg = decodeWithDjpeg(dir.file("p.jpg"));
        EXPECT_EQ(djpeg.channels, c.channels);
        EXPECT_EQ(quor_test::loadedSamples(image), djpeg.values);
    }
}

TEST(JpegLoad, ExifOrientationTurnsTheImageUpright)
{
    TempDir dir;
    // All eight Exif orientation values are covered, including 1, which asks for no turn.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // The upright image is 48 x 32; the stored one is turned so that the orientation turns it back.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("o.jpg"), "RGB", 48, 32,
                                               "{'quality': 95, 'orientation': " + std::to_string(orientation) + "}"));
        const LoadedImage image = load(dir.file("o.jpg"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, 48u);
        EXPECT_EQ(image.height, 32u);
        // 48 pixels of 3 bytes each give 144, so the turned rows carry no padding.
        EXPECT_EQ(image.pitch, 144u);
        // Pillow turns the decoded image by the same tag: the pixels agree exactly.
        const quor_test::PillowImage pillow = quor_test::readWithPillow(dir.file("o.jpg"), true);
        EXPECT_EQ(pillow.width, 48u);
        EXPECT_EQ(quor_test::loadedSamples(image), pillow.samples);
    }
}

// A load that asks for a decode at 1/denominator, recording the size it was asked at.
struct ScaledLoad {
    // image receives the moved result, pixels keeps the LoadedPixels with its scale and full size,
    // and askedWidth and askedHeight are filled in by the callback.
    LoadedImage image;
    quor_io::LoadedPixels pixels;
    uint32_t askedWidth = 0, askedHeight = 0;
};

ScaledLoad loadScaled(const std::string& path, uint32_t denominator, const quor_io::ImageLimits& limits = {})
{
    ScaledLoad load;
    load.pixels.limits = limits;
    // The loader hands this callback the image size before decoding and decodes at the denominator
    // it returns; the callback records the size so tests can check which size the loader asks at.
    load.pixels.decodeScale = [&load, denominator](uint32_t width, uint32_t height) {
        load.askedWidth = width;
        load.askedHeight = height;
        return denominator;
    };
    load.image.status = quor_io::loadJpeg(path, load.pixels);
    // The pixel data is moved out, so only image owns the buffer; the remaining fields are plain
    // copies.
    load.image.buffer = std::move(load.pixels.data);
    load.image.width = load.pixels.width;
    load.image.height = load.pixels.height;
    load.image.pitch = load.pixels.pitch;
    load.image.bits = load.pixels.bits;
    load.image.channels = load.pixels.channels;
    return load;
}

// A decode at 1/2, 1/4 or 1/8 is libjpeg-turbo's own, byte for byte as djpeg
// -scale gives it, with the sides rounded up; the record keeps the full size.
TEST(JpegLoad, ScaledDecodesExactlyAsDjpeg)
{
    TempDir dir;
    struct Case {
        const char* mode;
        std::string options;
    };
    const Case files[] = {
        {"RGB", "{'quality': 85}"},
        {"RGB", "{'quality': 95, 'subsampling': 0}"},
        {"RGB", "{'quality': 80, 'progressive': True}"},
        {"L", "{'quality': 90}"},
    };
    for (const Case& c : files) {
        // 75 x 43 leaves partial blocks at every scale.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("s.jpg"), c.mode, 75, 43, c.options));
        // Denominator 1 is included as the unscaled baseline, compared with djpeg -scale 1/1.
        for (uint32_t denominator : {1u, 2u, 4u, 8u}) {
            SCOPED_TRACE(std::string(c.mode) + " " + c.options + " at 1/" + std::to_string(denominator));
            const ScaledLoad load = loadScaled(dir.file("s.jpg"), denominator);
            ASSERT_EQ(load.image.status, QUOR_OK);
            // The callback always sees the full 75 x 43, whatever denominator it returns.
            EXPECT_EQ(load.askedWidth, 75u);
            EXPECT_EQ(load.askedHeight, 43u);
            // Sides are rounded up: at 1/2 the width is (75 + 1) / 2 = 38, and at 1/8 the height
            // is (43 + 7) / 8 = 6.
            EXPECT_EQ(load.image.width, (75 + denominator - 1) / denominator);
            EXPECT_EQ(load.image.height, (43 + denominator - 1) / denominator);
            // The full size and the denominator actually used are reported alongside the scaled
            // pixels.
            EXPECT_EQ(load.pixels.fullWidth, 75u);
            EXPECT_EQ(load.pixels.fullHeight, 43u);
            EXPECT_EQ(load.pixels.scaleDenominator, denominator);
            const quor_test::ProgramResult djpeg = quor_test::runProgram(
                "/usr/bin/djpeg", {"-pnm", "-scale", "1/" + std::to_string(denominator), dir.file("s.jpg")});
            ASSERT_EQ(djpeg.exitCode, 0) << djpeg.err;
            EXPECT_EQ(quor_test::loadedSamples(load.image), quor_test::parseBinaryPnm(djpeg.out).values);
        }
    }
    // Anything but 2, 4 or 8 decodes the whole image.
    for (uint32_t denominator : {0u, 3u, 16u}) {
        // Each of 0, 3 and 16 falls back to a full-size decode reporting denominator 1; s.jpg here
        // is the last file written above, the grayscale one.
        const ScaledLoad load = loadScaled(dir.file("s.jpg"), denominator);
        EXPECT_EQ(load.image.width, 75u);
        EXPECT_EQ(load.pixels.scaleDenominator, 1u);
    }
}

// The scale is chosen, the limits are held and the orientation is applied at
// the upright size: a file stored 32 x 48 with orientation 6 stands 48 x 32.
TEST(JpegLoad, ScaledDecodeStandsUprightWithinTheLimits)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("o.jpg"), "RGB", 48, 32, "{'quality': 95, 'orientation': 6}"));
    const ScaledLoad half = loadScaled(dir.file("o.jpg"), 2);
    ASSERT_EQ(half.image.status, QUOR_OK);
    // The callback is asked at the upright 48 x 32 even though the file stores 32 x 48, and the
    // half decode comes out upright at 24 x 16.
    EXPECT_EQ(half.askedWidth, 48u);
    EXPECT_EQ(half.askedHeight, 32u);
    EXPECT_EQ(half.image.width, 24u);
    EXPECT_EQ(half.image.height, 16u);
    EXPECT_EQ(half.pixels.fullWidth, 48u);
    EXPECT_EQ(half.pixels.fullHeight, 32u);
    // The stored half-size decode, turned a quarter clockwise.
    const quor_test::ProgramResult djpeg =
        quor_test::runProgram("/usr/bin/djpeg", {"-pnm", "-scale", "1/2", dir.file("o.jpg")});
    const quor_test::PnmSamples stored = quor_test::parseBinaryPnm(djpeg.out);
    // djpeg ignores the orientation, so its half decode keeps the stored 16 x 24.
    ASSERT_EQ(stored.width, 16u);
    ASSERT_EQ(stored.height, 24u);
    // Output pixel (x, y) takes stored column y of row 23 - x: output (0, 0) is stored (0, 23),
    // the bottom-left corner, which makes a quarter turn clockwise.
    std::vector<int> turned;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 24; ++x)
            for (uint32_t c = 0; c < 3; ++c) turned.push_back(stored.values[((23 - x) * 16 + y) * 3 + c]);
    EXPECT_EQ(quor_test::loadedSamples(half.image), turned);

    // Limits of 30 x 20: the whole image is refused before it is decoded, the half one loads.
    const quor_io::ImageLimits limits{30, 20, 0};
    // The whole 48 x 32 exceeds 30 x 20, so the load fails with QUOR_INVALID_SIZE yet still
    // reports the size and leaves no buffer; at 1/2 the 24 x 16 image fits.
    const ScaledLoad whole = loadScaled(dir.file("o.jpg"), 1, limits);
    EXPECT_EQ(whole.image.status, QUOR_INVALID_SIZE);
    EXPECT_EQ(whole.image.width, 48u);
    EXPECT_EQ(whole.image.height, 32u);
    EXPECT_EQ(whole.image.buffer, nullptr);
    EXPECT_EQ(loadScaled(dir.file("o.jpg"), 2, limits).image.status, QUOR_OK);
}

TEST(JpegLoad, RefusalsWithTheirMessages)
{
    TempDir dir;
    // A CMYK JPEG is refused as unsupported, with the message on stderr and no buffer.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("cmyk.jpg"), "CMYK", 16, 16));
    testing::internal::CaptureStderr();
    const LoadedImage cmyk = load(dir.file("cmyk.jpg"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "JPEG image is in CMYK colours, which cannot be resized: convert it to RGB first\n");
    EXPECT_EQ(cmyk.status, QUOR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(cmyk.buffer, nullptr);

    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("good.jpg"), "RGB", 64, 64, "{'quality': 90}"));

    // A frame header claiming 60000 x 60000 colour pixels: beyond the 4 GiB of an image, refused before allocating.
    std::string huge = quor_test::readFile(dir.file("good.jpg"));
    // After the 0xFF 0xC0 marker of a baseline frame header come a 2-byte length and a 1-byte
    // precision, so the 4 bytes from frame + 5 are the big-endian height and width.
    const size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\xEA\x60\xEA\x60");
    quor_test::writeFile(dir.file("huge.jpg"), huge);
    testing::internal::CaptureStderr();
    const LoadedImage tooLarge = load(dir.file("huge.jpg"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JPEG image of 60000 x 60000 pixels is too large\n");
    // The oversized frame counts as unsupported, not as invalid like the damaged files below.
    EXPECT_EQ(tooLarge.status, QUOR_UNSUPPORTED_FORMAT);
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("progressive.jpg"), "RGB", 64, 64, "{'progressive': True}"));
    const std::string good = quor_test::readFile(dir.file("good.jpg"));
    const std::string progressive = quor_test::readFile(dir.file("progressive.jpg"));
    std::string garbled = good;
    // 40 bytes of 0xFF overwrite entropy-coded data from the middle of good.jpg.
    for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i) garbled[i] = '\xFF';
    // Cuts at the middle, before the last two bytes, two thirds into a progressive file and within
    // the first 100 bytes, plus garbled, non-JPEG and empty input, must all fail the same way.
    const std::pair<const char*, std::string> cases[] = {
        {"cut in the pixel data", good.substr(0, good.size() / 2)},
        {"cut before the end marker", good.substr(0, good.size() - 2)},
        {"progressive, cut", progressive.substr(0, progressive.size() * 2 / 3)},
        {"cut in the headers", good.substr(0, 100)},
        {"garbled pixel data", garbled},
        {"not a JPEG", "GIF89a and more bytes"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        quor_test::writeFile(dir.file("bad.jpg"), bytes);
        testing::internal::CaptureStderr();
        const LoadedImage image = load(dir.file("bad.jpg"));
        // rfind from position 0 checks only that stderr starts with this prefix, because the
        // detail after it differs from case to case.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("JPEG file is damaged or truncated: ", 0), 0u);
        EXPECT_EQ(image.status, QUOR_INVALID_FORMAT);
        EXPECT_EQ(image.buffer, nullptr);
    }
    // A file that does not exist gives QUOR_IO_ERROR, distinct from the format errors.
    EXPECT_EQ(load(dir.file("missing.jpg")).status, QUOR_IO_ERROR);
}

// A smooth ramp, different in every channel.
int ramp(uint32_t x, uint32_t y, uint32_t c) { return static_cast<int>(2 * x + y + 30 * c); }

// Writes the ramp at the quality; the file's size.
size_t saveAt(const TempDir& dir, const std::string& name, uint32_t channels, int quality)
{
    // For 64 x 48 pixels and up to 3 channels, the ramp peaks at 2 * 63 + 47 + 30 * 2 = 233, so
    // every value fits a byte; the pitch leaves the rows packed.
    const uint32_t width = 64, height = 48, pitch = width * channels;
    std::vector<uint8_t> data;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) data.push_back(static_cast<uint8_t>(ramp(x, y, c)));
    quor_io::PixelsToSave image = quor_test::pixelsOf(data.data(), width, height, pitch, channels);
    image.quality = quality;
    EXPECT_EQ(quor_io::saveJpeg(dir.file(name), image), QUOR_OK);
    // The size is read back from the file, so later tests can compare qualities.
    return quor_test::readFile(dir.file(name)).size();
}

TEST(JpegSave, PillowReadsWhatWeWrite)
{
    TempDir dir;
    for (uint32_t channels : {1u, 3u}) {
        SCOPED_TRACE(channels);
        saveAt(dir, "s.jpg", channels, 95);
        const quor_test::PillowImage pillow = quor_test::readWithPillow(dir.file("s.jpg"));
        EXPECT_EQ(pillow.mode, channels == 1 ? "L" : "RGB");
        EXPECT_EQ(pillow.width, 64u);
        EXPECT_EQ(pillow.height, 48u);
        ASSERT_EQ(pillow.samples.size(), size_t{64} * 48 * channels);
        // Lossy, but close to the ramp everywhere.
        int worst = 0;
        for (uint32_t i = 0; i < pillow.samples.size(); ++i)
            worst = std::max(worst, std::abs(pillow.samples[i] - ramp(i / channels % 64, i / channels / 64, i % channels)));
        // A bound of 4 levels allows for the lossy round trip at quality 95.
        EXPECT_LE(worst, 4);
    }
}

TEST(JpegSave, FileSizeGrowsWithQuality)
{
    TempDir dir;
    for (uint32_t channels : {1u, 3u}) {
        SCOPED_TRACE(channels);
        size_t previous = 0;
        for (int quality : {1, 25, 50, 75, 90, 100}) {
            const size_t size = saveAt(dir, "q.jpg", channels, quality);
            // Each step up in quality must strictly enlarge the file; q.jpg is overwritten each
            // time.
            EXPECT_GT(size, previous) << "quality " << quality;
            previous = size;
        }
    }
}

TEST(JpegSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    // The pixels described with 16 as pixelsOf's extra argument are refused as an unsupported
    // format, as is quality 0 below.
    EXPECT_EQ(quor_io::saveJpeg(dir.file("x.jpg"), quor_test::pixelsOf(data, 1, 1, 4, 1, 16)), QUOR_UNSUPPORTED_FORMAT);
    quor_io::PixelsToSave zeroQuality = quor_test::pixelsOf(data, 1, 1, 4, 3);
    zeroQuality.quality = 0;
    EXPECT_EQ(quor_io::saveJpeg(dir.file("x.jpg"), zeroQuality), QUOR_UNSUPPORTED_FORMAT);
    // A missing directory makes the save fail with QUOR_IO_ERROR.
    EXPECT_EQ(quor_io::saveJpeg(dir.file("no/dir/x.jpg"), quor_test::pixelsOf(data, 1, 1, 4, 1)), QUOR_IO_ERROR);
    // None of the three refused saves leaves any file, partial or not, in the temporary directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
