// JPEG reading against libjpeg-turbo's djpeg and Pillow, writing read back by
// Pillow, and the Exif orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "imageio/JpegFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

LoadedImage load(const std::string& path) { return quor_test::loadWith(quor_io::loadJpeg, path); }

// djpeg's decoding, the reference of libjpeg-turbo itself.
quor_test::PnmSamples decodeWithDjpeg(const std::string& path)
{
    const quor_test::ProgramResult result = quor_test::runProgram("/usr/bin/djpeg", {"-pnm", path});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return quor_test::parseBinaryPnm(result.out);
}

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
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        // Odd sizes leave partial blocks and chroma pairs at the edges.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.jpg"), c.mode, 75, 43, c.options));
        const LoadedImage image = load(dir.file("p.jpg"));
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
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        // The upright image is 48 x 32; the stored one is turned so that the orientation turns it back.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("o.jpg"), "RGB", 48, 32,
                                               "{'quality': 95, 'orientation': " + std::to_string(orientation) + "}"));
        const LoadedImage image = load(dir.file("o.jpg"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, 48u);
        EXPECT_EQ(image.height, 32u);
        EXPECT_EQ(image.pitch, 144u);
        // Pillow turns the decoded image by the same tag: the pixels agree exactly.
        const quor_test::PillowImage pillow = quor_test::readWithPillow(dir.file("o.jpg"), true);
        EXPECT_EQ(pillow.width, 48u);
        EXPECT_EQ(quor_test::loadedSamples(image), pillow.samples);
    }
}

TEST(JpegLoad, RefusalsWithTheirMessages)
{
    TempDir dir;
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
    const size_t frame = huge.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    huge.replace(frame + 5, 4, "\xEA\x60\xEA\x60");
    quor_test::writeFile(dir.file("huge.jpg"), huge);
    testing::internal::CaptureStderr();
    const LoadedImage tooLarge = load(dir.file("huge.jpg"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "JPEG image of 60000 x 60000 pixels is too large\n");
    EXPECT_EQ(tooLarge.status, QUOR_UNSUPPORTED_FORMAT);
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("progressive.jpg"), "RGB", 64, 64, "{'progressive': True}"));
    const std::string good = quor_test::readFile(dir.file("good.jpg"));
    const std::string progressive = quor_test::readFile(dir.file("progressive.jpg"));
    std::string garbled = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 40; ++i) garbled[i] = '\xFF';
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
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("JPEG file is damaged or truncated: ", 0), 0u);
        EXPECT_EQ(image.status, QUOR_INVALID_FORMAT);
        EXPECT_EQ(image.buffer, nullptr);
    }
    EXPECT_EQ(load(dir.file("missing.jpg")).status, QUOR_IO_ERROR);
}

// A smooth ramp, different in every channel.
int ramp(uint32_t x, uint32_t y, uint32_t c) { return static_cast<int>(2 * x + y + 30 * c); }

// Writes the ramp at the quality; the file's size.
size_t saveAt(const TempDir& dir, const std::string& name, uint32_t channels, int quality)
{
    const uint32_t width = 64, height = 48, pitch = width * channels;
    std::vector<uint8_t> data;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) data.push_back(static_cast<uint8_t>(ramp(x, y, c)));
    quor_io::PixelsToSave image = quor_test::pixelsOf(data.data(), width, height, pitch, channels);
    image.quality = quality;
    EXPECT_EQ(quor_io::saveJpeg(dir.file(name), image), QUOR_OK);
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
            EXPECT_GT(size, previous) << "quality " << quality;
            previous = size;
        }
    }
}

TEST(JpegSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    EXPECT_EQ(quor_io::saveJpeg(dir.file("x.jpg"), quor_test::pixelsOf(data, 1, 1, 4, 1, 16)), QUOR_UNSUPPORTED_FORMAT);
    quor_io::PixelsToSave zeroQuality = quor_test::pixelsOf(data, 1, 1, 4, 3);
    zeroQuality.quality = 0;
    EXPECT_EQ(quor_io::saveJpeg(dir.file("x.jpg"), zeroQuality), QUOR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(quor_io::saveJpeg(dir.file("no/dir/x.jpg"), quor_test::pixelsOf(data, 1, 1, 4, 1)), QUOR_IO_ERROR);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
