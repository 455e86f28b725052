// WebP reading and writing against libwebp's own tools (cwebp, dwebp,
// webpmux) and Pillow, which write and read the files on the other side.
#include <gtest/gtest.h>

#include <sstream>

#include "imageio/FileMessages.h"
#include "imageio/MetadataFixtures.h"
#include "imageio/PngFile.h"
#include "imageio/TestFiles.h"
#include "imageio/WebpFile.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

// Holds what dwebp decodes: samples are the PAM payload after its header, rows packed with no
// padding, so it compares byte for byte with what asRgba builds.
struct Rgba {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> samples;  // four a pixel
};

// The file as dwebp decodes it (RGBA, opaque where the file has no alpha).
Rgba decodeWithDwebp(const std::string& path)
{
    // With -pam and "-o -", dwebp writes a PAM image to standard output; a non-zero exit is
    // recorded as a failure, but parsing goes on with whatever output there is.
    const quor_test::ProgramResult result = quor_test::runProgram("/usr/bin/dwebp", {"-quiet", "-pam", path, "-o", "-"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::istringstream in(result.out);
    Rgba image;
    std::string word;
    // The PAM header is whitespace-separated words: the numbers after WIDTH and HEIGHT are kept,
    // every other word (DEPTH, MAXVAL, TUPLTYPE) is passed over, and reading stops at ENDHDR.
    while (in >> word && word != "ENDHDR") {
        if (word == "WIDTH") in >> image.width;
        if (word == "HEIGHT") in >> image.height;
    }
    // tellg stands just after ENDHDR, and the one added skips the newline that ends the header;
    // the min below keeps a header with nothing after it from reaching past the end, giving empty
    // samples.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    image.samples.assign(result.out.begin() + static_cast<std::ptrdiff_t>(std::min(start, result.out.size())),
                         result.out.end());
    return image;
}

// The loaded pixels as RGBA, alpha 255 where the image has none.
std::vector<uint8_t> asRgba(const LoadedImage& image)
{
    // Pixels go out in row-major order, four bytes each; only the first width x channels bytes of
    // each row are read, so any padding up to pitch is skipped.
    std::vector<uint8_t> samples;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x) {
            const uint8_t* pixel = image.buffer.get() + uint64_t{y} * image.pitch + uint64_t{x} * image.channels;
            // Gray images (one or two channels) repeat their first sample as red, green and blue,
            // and alpha is the last channel when there is one: a gray and alpha pixel {80, 200}
            // becomes {80, 80, 80, 200}.
            const uint8_t gray = pixel[0];
            const bool colour = image.channels >= 3;
            samples.insert(samples.end(), {gray, colour ? pixel[1] : gray, colour ? pixel[2] : gray});
            samples.push_back(image.alpha ? pixel[image.channels - 1] : uint8_t{255});
        }
    return samples;
}

quor_test::ProgramResult cwebp(const std::vector<std::string>& arguments)
{
    // Every cwebp run gets -quiet ahead of the caller's arguments.
    std::vector<std::string> all = {"-quiet"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return quor_test::runProgram("/usr/bin/cwebp", all);
}

// Each case is written to the same c.webp, either by cwebp from one of the two 37 x 11 PNG sources
// or by Pillow directly, then loaded and compared with dwebp's decoding of that same file.
TEST(WebpLoad, FilesOfTheReferenceEncodersAreReadAsDwebpDecodesThem)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("rgb.png"), "RGB", 37, 11));
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("rgba.png"), "RGBA", 37, 11));
    struct Case {
        const char* name;
        std::vector<std::string> cwebpArguments;  // empty: written by Pillow (the mode and options below)
        const char* mode;
        const char* options;
        uint32_t channels;
    };
    const Case cases[] = {
        {"lossy", {"-q", "80", "rgb.png"}, "", "", 3},
        {"lossless", {"-lossless", "rgb.png"}, "", "", 3},
        {"lossy with alpha", {"-q", "60", "rgba.png"}, "", "", 4},
        {"lossless with alpha", {"-lossless", "rgba.png"}, "", "", 4},
        {"Pillow lossy", {}, "RGB", "{'quality': 70}", 3},
        {"Pillow lossless with alpha", {}, "RGBA", "{'lossless': True}", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("c.webp");
        if (c.cwebpArguments.empty()) {
            ASSERT_TRUE(quor_test::writeWithPillow(path, c.mode, 37, 11, c.options));
        } else {
            std::vector<std::string> arguments = c.cwebpArguments;
            // The last cwebp argument is the bare source name from the table; it becomes its path
            // inside the temporary directory.
            arguments.back() = dir.file(arguments.back());
            arguments.insert(arguments.end(), {"-o", path});
            ASSERT_EQ(cwebp(arguments).exitCode, 0);
        }
        const LoadedImage image = quor_test::loadWith(quor_io::loadWebp, path);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, 37u);
        EXPECT_EQ(image.height, 11u);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.alpha, c.channels == 4);
        EXPECT_EQ(image.bits, 8u);
        // Lossy cases are compared exactly too, so the loader must decode to the very samples
        // libwebp's own decoder gives.
        EXPECT_EQ(asRgba(image), decodeWithDwebp(path).samples);
        // Bytes past the 37 x channels samples of each row, up to the pitch, must all be zero.
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t i = 37 * c.channels; i < image.pitch; ++i) ASSERT_EQ(image.buffer[y * image.pitch + i], 0);
    }
}

TEST(WebpLoad, LosslessFilesGiveTheSourceSamplesExactly)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("rgba.png"), "RGBA", 29, 13));
    // -exact makes cwebp keep the colour under fully transparent pixels, which lossless encoding
    // may otherwise change, so the WebP loads byte for byte as the PNG does.
    ASSERT_EQ(cwebp({"-lossless", "-exact", dir.file("rgba.png"), "-o", dir.file("a.webp")}).exitCode, 0);
    const LoadedImage webp = quor_test::loadWith(quor_io::loadWebp, dir.file("a.webp"));
    const LoadedImage png = quor_test::loadWith(quor_io::loadPng, dir.file("rgba.png"));
    ASSERT_EQ(webp.status, QUOR_OK);
    EXPECT_EQ(webp.bytes(), png.bytes());
}

TEST(WebpLoad, AnimationGivesItsFirstFramePlacedOnATransparentCanvasWithANotice)
{
    TempDir dir;
    // A red 20 x 10 frame at (10, 20), then a green 40 x 40 one over the whole canvas (webpmux makes it 40 x 40).
    const quor_test::ProgramResult pillow = quor_test::runProgram(
        "/usr/bin/python3", {"-c",
                             "import sys\n"
                             "from PIL import Image\n"
                             "Image.new('RGB', (20, 10), (200, 30, 40)).save(sys.argv[1], lossless=True)\n"
                             "Image.new('RGB', (40, 40), (10, 220, 90)).save(sys.argv[2], lossless=True)\n",
                             dir.file("red.webp"), dir.file("green.webp")});
    ASSERT_EQ(pillow.exitCode, 0) << pillow.err;
    const quor_test::ProgramResult mux = quor_test::runProgram(
        "/usr/bin/webpmux", {"-frame", dir.file("red.webp"), "+50+10+20", "-frame", dir.file("green.webp"), "+50",
                             "-loop", "0", "-o", dir.file("anim.webp")});
    ASSERT_EQ(mux.exitCode, 0) << mux.err;
    std::string messages;
    LoadedImage image;
    {
        const quor_io::MessageCapture capture(messages);
        image = quor_test::loadWith(quor_io::loadWebp, dir.file("anim.webp"));
    }
    ASSERT_EQ(image.status, QUOR_OK);
    // The notice reports the frame count and the load still succeeds.
    EXPECT_EQ(messages, "WebP file is an animation of 2 frames: its first frame is read\n");
    ASSERT_EQ(image.width, 40u);
    ASSERT_EQ(image.height, 40u);
    ASSERT_TRUE(image.alpha);
    std::vector<uint8_t> expected;
    for (uint32_t y = 0; y < 40; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            // Only the first frame is drawn: its 20 x 10 red block covers x 10 to 29 and y 20 to
            // 29, and every other pixel is transparent black (0, 0, 0, 0), with the green frame
            // ignored.
            const bool red = x >= 10 && x < 30 && y >= 20 && y < 30;
            expected.insert(expected.end(), {uint8_t(red ? 200 : 0), uint8_t(red ? 30 : 0), uint8_t(red ? 40 : 0),
                                             uint8_t(red ? 255 : 0)});
        }
    EXPECT_EQ(asRgba(image), expected);
}

// A RIFF header and an extended-format chunk claiming a canvas of width x
// height, with nothing after it: 30 bytes.
std::string extendedHeader(uint32_t width, uint32_t height)
{
    std::string file = "RIFF";
    // The RIFF size is the 30 bytes less the 8 of "RIFF" and the size itself (22), and the VP8X
    // chunk size is 10: 4 bytes of flags and reserved space, then 3 bytes for each side.
    file += std::string("\x16\0\0\0", 4) + "WEBPVP8X" + std::string("\x0a\0\0\0", 4) + std::string(4, '\0');
    // Each canvas side is stored minus one as 24 bits, low byte first; 60000 is written as 59999.
    for (uint32_t side : {width - 1, height - 1})
        for (int i = 0; i < 3; ++i) file += static_cast<char>(side >> (8 * i));
    return file;
}

TEST(WebpLoad, DamagedTruncatedAndHugeFilesAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("rgb.png"), "RGB", 64, 48));
    ASSERT_EQ(cwebp({"-q", "80", dir.file("rgb.png"), "-o", dir.file("lossy.webp")}).exitCode, 0);
    ASSERT_EQ(cwebp({"-lossless", dir.file("rgb.png"), "-o", dir.file("lossless.webp")}).exitCode, 0);
    const std::string lossy = quor_test::readFile(dir.file("lossy.webp"));
    const std::string lossless = quor_test::readFile(dir.file("lossless.webp"));
    std::string scrambled = lossless;
    // The first 30 bytes are left as they are and every byte after them is flipped with 0x5a, so
    // the file still looks like WebP but its image data fails to decode.
    for (size_t i = 30; i < scrambled.size(); ++i) scrambled[i] = static_cast<char>(scrambled[i] ^ 0x5a);
    const std::string damaged = "WebP file is damaged or truncated: ";
    quor_test::expectRefusals(quor_io::loadWebp, dir.file("c.webp"), {
        {"lossy cut in half", lossy.substr(0, lossy.size() / 2), QUOR_INVALID_FORMAT, damaged},
        {"lossless cut in half", lossless.substr(0, lossless.size() / 2), QUOR_INVALID_FORMAT, damaged},
        {"lossless scrambled", scrambled, QUOR_INVALID_FORMAT, damaged},
        {"header alone", "RIFF\x10\0\0\0WEBP", QUOR_INVALID_FORMAT, damaged},
        {"30 bytes claiming 60000 x 60000", extendedHeader(60000, 60000), QUOR_INVALID_SIZE, "", 3600000000u},
    });
}

TEST(WebpSave, LosslessFilesDecodeToTheSamplesGivenAndLossyOnesFollowTheQuality)
{
    TempDir dir;
    for (uint32_t channels : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE(channels);
        // Each row carries 5 bytes of 0xEE padding past its samples, so the writer must step by
        // the pitch and read only width x channels bytes a row.
        const uint32_t pitch = 31 * channels + 5;
        std::vector<uint8_t> rows(size_t{pitch} * 9, 0xEE);  // padding that must not be read
        for (uint32_t y = 0; y < 9; ++y)
            for (uint32_t i = 0; i < 31 * channels; ++i) rows[y * pitch + i] = static_cast<uint8_t>(i * 7 + y * 29);
        quor_io::PixelsToSave image = quor_test::pixelsOf(rows.data(), 31, 9, pitch, channels);
        image.lossless = true;
        ASSERT_EQ(quor_io::saveWebp(dir.file("l.webp"), image), QUOR_OK);
        LoadedImage given;
        given.buffer = quor_io::allocateImage(pitch, 9);
        std::copy(rows.begin(), rows.end(), given.buffer.get());
        given.width = 31, given.height = 9, given.pitch = pitch, given.channels = channels;
        // Two and four channels carry alpha, so asRgba expands the given rows to the RGBA that
        // dwebp should give back exactly.
        given.alpha = channels % 2 == 0;
        EXPECT_EQ(decodeWithDwebp(dir.file("l.webp")).samples, asRgba(given));
    }
    // A smooth image: a lower quality makes a smaller file that still decodes close to it.
    std::vector<uint8_t> smooth;
    for (uint32_t y = 0; y < 64; ++y)
        for (uint32_t x = 0; x < 64; ++x) smooth.insert(smooth.end(), {uint8_t(x * 4), uint8_t(y * 4), uint8_t(128)});
    // A 64 x 64 gradient of red across and green down, pitch 192 = 64 x 3, with no padding.
    quor_io::PixelsToSave image = quor_test::pixelsOf(smooth.data(), 64, 64, 192, 3);
    size_t sizes[2] = {};
    for (int i : {0, 1}) {
        // Quality 20 may differ from the source by up to 40 per sample and quality 95 by up to 12,
        // and the quality 20 file must be the smaller.
        image.quality = i == 0 ? 20 : 95;
        ASSERT_EQ(quor_io::saveWebp(dir.file("q.webp"), image), QUOR_OK);
        sizes[i] = quor_test::readFile(dir.file("q.webp")).size();
        const Rgba decoded = decodeWithDwebp(dir.file("q.webp"));
        ASSERT_EQ(decoded.samples.size(), 64u * 64 * 4);
        int worst = 0;
        for (size_t p = 0; p < 64 * 64; ++p)
            for (size_t c = 0; c < 3; ++c) worst = std::max(worst, std::abs(decoded.samples[p * 4 + c] - smooth[p * 3 + c]));
        EXPECT_LE(worst, i == 0 ? 40 : 12);
    }
    EXPECT_LT(sizes[0], sizes[1]);
}

TEST(WebpSave, ProfileAndExifGoIntoTheContainerAndAreReadBack)
{
    TempDir dir;
    const std::vector<uint8_t> profile = quor_test::wideRgbProfile();
    const std::vector<uint8_t> exif = quor_test::exifBlock(true, 1);
    const std::vector<uint8_t> pixels(16 * 8 * 3, 90);
    quor_io::PixelsToSave image = quor_test::pixelsOf(pixels.data(), 16, 8, 48, 3);
    const quor_io::ImageMetadata metadata{profile, exif};
    image.metadata = &metadata;
    ASSERT_EQ(quor_io::saveWebp(dir.file("m.webp"), image), QUOR_OK);
    for (const auto& [what, expected] : {std::pair{"icc", profile}, std::pair{"exif", exif}}) {
        // webpmux -get pulls the named chunk out of the file, which must hold the very bytes that
        // were given.
        const quor_test::ProgramResult got =
            quor_test::runProgram("/usr/bin/webpmux", {"-get", what, dir.file("m.webp"), "-o", dir.file(what)});
        ASSERT_EQ(got.exitCode, 0) << got.err;
        EXPECT_EQ(quor_test::bytesOf(quor_test::readFile(dir.file(what))), expected) << what;
    }
    // Read back as any reader takes a block: made fit for a result (the thumbnail left out).
    quor_io::ImageMetadata fit;
    // takeExif on the same block gives the form a loader returns; it must differ from the written
    // block, and loadWebp's Exif must equal it rather than the raw bytes.
    quor_io::takeExif(fit, exif.data(), exif.size(), "WebP");
    ASSERT_NE(fit.exif, exif);
    quor_io::LoadedPixels loaded;
    ASSERT_EQ(quor_io::loadWebp(dir.file("m.webp"), loaded), QUOR_OK);
    EXPECT_EQ(loaded.metadata.iccProfile, profile);
    EXPECT_EQ(loaded.metadata.exif, fit.exif);

    // A gray image is written as RGB: its gray profile is left out, its Exif block kept.
    const quor_io::ImageMetadata grayMetadata{quor_test::grayProfile(), exif};
    // The same buffer read as one channel, 16 x 8 with pitch 48, gives a gray image.
    quor_io::PixelsToSave gray = quor_test::pixelsOf(pixels.data(), 16, 8, 48, 1);
    gray.metadata = &grayMetadata;
    ASSERT_EQ(quor_io::saveWebp(dir.file("g.webp"), gray), QUOR_OK);
    quor_io::LoadedPixels grayLoaded;
    ASSERT_EQ(quor_io::loadWebp(dir.file("g.webp"), grayLoaded), QUOR_OK);
    // A gray image goes out as RGB, so its gray profile is not written and none is read back,
    // while the Exif block still comes back in its fitted form.
    EXPECT_TRUE(grayLoaded.metadata.iccProfile.empty());
    EXPECT_EQ(grayLoaded.metadata.exif, fit.exif);
}

}  // namespace
