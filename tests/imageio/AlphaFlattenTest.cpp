// Images with alpha: flattened onto a background for file types without
// alpha, and read without alpha when it hides nothing.
#include <gtest/gtest.h>

#include <array>

#include "imageio/AlphaFlatten.h"
#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::TempDir;

// Samples of 1 or 2 little-endian bytes, one row.
std::vector<uint8_t> row(const std::vector<int>& samples, uint32_t bytes)
{
    std::vector<uint8_t> data;
    for (int value : samples) {
        data.push_back(static_cast<uint8_t>(value));
        if (bytes == 2) data.push_back(static_cast<uint8_t>(value >> 8));
    }
    return data;
}

// Each case is one row of pixels, flattened on its own with the background given and compared byte
// for byte with the expected flattened row.
TEST(FlattenAlpha, BlendsEachColourWithTheBackgroundByAlpha)
{
    // `pixels` and `flattened` hold samples in row order; `background` gives one value per colour
    // channel, and the IA cases use only its first value.
    struct Case {
        const char* name;
        uint32_t channels, bits;
        std::vector<int> pixels;
        std::array<uint16_t, 3> background;
        std::vector<int> flattened;
    };
    // Half-transparent, fully transparent and opaque pixels; the values are
    // colour * alpha + background * (1 - alpha), rounded.
    const Case cases[] = {
        {"RGBA8 onto white", 4, 8, {200, 100, 0, 128, 9, 9, 9, 0, 1, 2, 3, 255}, {255, 255, 255},
         {227, 177, 127, 255, 255, 255, 1, 2, 3}},
        {"RGBA8 onto black", 4, 8, {200, 100, 0, 128, 9, 9, 9, 0, 1, 2, 3, 255}, {0, 0, 0}, {100, 50, 0, 0, 0, 0, 1, 2, 3}},
        {"RGBA16 onto white", 4, 16, {65535, 0, 30000, 32768, 5, 5, 5, 0}, {65535, 65535, 65535},
         {65535, 32767, 47767, 65535, 65535, 65535}},
        {"RGBA16 onto black", 4, 16, {65535, 0, 30000, 32768, 5, 5, 5, 0}, {0, 0, 0}, {32768, 0, 15000, 0, 0, 0}},
        {"IA8 onto white", 2, 8, {100, 51, 3, 0}, {255, 255, 255}, {224, 255}},
        {"IA8 onto the first background value", 2, 8, {100, 51, 3, 0}, {40, 200, 200}, {52, 40}},
        {"IA16 onto white and black", 2, 16, {1000, 1, 7, 65535}, {65535, 0, 0}, {65534, 7}},
    };
    // Worked numbers: RGBA8 red 200 at alpha 128 onto white is 200 * 128 / 255 + 255 * 127 / 255 =
    // 100.4 + 127 = 227.4, so 227; onto black only 100.4 is left, so 100. IA8 100 at alpha 51 onto
    // 40 is 20 + 32 = 52.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bytes = c.bits / 8;
        // Pixel count of the single row, for example 12 RGBA values / 4 channels = 3 pixels.
        const auto width = static_cast<uint32_t>(c.pixels.size() / c.channels);
        std::vector<uint8_t> data = row(c.pixels, bytes);
        // The 0xEE bytes after the samples sit in the pitch but outside the row, and they must not
        // reach the flattened output.
        data.resize(data.size() + 5, 0xEE);  // the pitch is wider than the row
        const quor_io::FlattenedImage flat = quor_io::flattenAlpha(
            quor_test::pixelsOf(data.data(), width, 1, static_cast<uint32_t>(data.size()), c.channels, c.bits),
            c.background);
        // Flattening removes the alpha channel, so RGBA becomes three channels and IA becomes one.
        EXPECT_EQ(flat.channels, c.channels - 1);
        // The flattened rows use a pitch that is a multiple of 4 bytes, whatever the source pitch
        // was.
        EXPECT_EQ(flat.pitch % 4, 0u);
        std::vector<uint8_t> expected = row(c.flattened, bytes);
        // The expected row is padded with zeros up to that pitch, so this test also requires the
        // padding bytes of the output to be zero.
        expected.resize(flat.pitch, 0);
        EXPECT_EQ(flat.rows, expected);
    }
}

TEST(SaveImage, TypesWithoutAlphaGetTheImageFlattenedOthersKeepIt)
{
    // 2 x 1 RGBA8 and IA16 in rows of 32 bytes.
    std::vector<uint8_t> rgba = row({200, 100, 0, 128, 9, 9, 9, 0}, 1);
    // Two IA16 pixels, stored as four 16-bit samples of two bytes each.
    std::vector<uint8_t> grayAlpha = row({1000, 1, 7, 65535}, 2);
    // Both buffers are padded to the 32-byte pitch passed to saveImage below.
    rgba.resize(32, 0);
    grayAlpha.resize(32, 0);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& data;
        quorSurfaceFormat_t format;
        std::optional<std::array<uint16_t, 3>> background;
        // The expected contents must match the written file exactly, header included.
        std::string file;  // the file written, whole
    };
    const std::array<uint16_t, 3> black{0, 0, 0};
    // Strings that hold a \x00 byte are built with an explicit length of 17 bytes, because
    // building them from the literal alone would stop at the first zero byte.
    const Case cases[] = {
        {"c.ppm", rgba, QUOR_RGBA8, std::nullopt, "P6\n2\n1\n255\n\xe3\xb1\x7f\xff\xff\xff"},
        {"c.ppm", rgba, QUOR_RGBA8, black, std::string("P6\n2\n1\n255\n\x64\x32\x00\x00\x00\x00", 17)},
        {"g.pgm", grayAlpha, QUOR_IA16, std::nullopt, std::string("P5\n2\n1\n65535\n\xff\xfe\x00\x07", 17)},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir.file(c.name);
        quor_io::SaveSettings settings;
        // nullopt leaves the background at the saver's default; the second case sets it to black.
        settings.flattenBackground = c.background;
        ASSERT_EQ(quor_io::saveImage(path, c.data.data(), c.format, 1, 2, 32, settings), QUOR_OK);
        EXPECT_EQ(quor_test::readFile(path), c.file);
        // PPM and PGM cannot hold alpha, so flattensAlpha is true for alpha formats written to
        // them.
        EXPECT_TRUE(quor_io::flattensAlpha(path, c.format));
    }
    // BMP and JPEG hold no alpha either; PNG and TIFF keep it.
    for (const char* name : {"c.bmp", "c.jpg"}) EXPECT_TRUE(quor_io::flattensAlpha(name, QUOR_RGBA8)) << name;
    for (const char* name : {"c.png", "c.tif"}) EXPECT_FALSE(quor_io::flattensAlpha(name, QUOR_RGBA8)) << name;
    // Formats without alpha never need flattening; the X byte of BGRX8 is not treated as alpha.
    EXPECT_FALSE(quor_io::flattensAlpha("c.jpg", QUOR_RGB8));
    EXPECT_FALSE(quor_io::flattensAlpha("c.jpg", QUOR_BGRX8));
    std::string png = dir.file("c.png");
    ASSERT_EQ(quor_io::saveImage(png, rgba.data(), QUOR_RGBA8, 1, 2, 32), QUOR_OK);
    // Pillow reads the PNG back and must find the four RGBA samples of each pixel unchanged.
    const quor_test::PillowImage kept = quor_test::readWithPillow(png);
    EXPECT_EQ(kept.mode, "RGBA");
    EXPECT_EQ(kept.samples, (std::vector<int>{200, 100, 0, 128, 9, 9, 9, 0}));
    std::string bmp = dir.file("c.bmp");
    ASSERT_EQ(quor_io::saveImage(bmp, rgba.data(), QUOR_RGBA8, 1, 2, 32), QUOR_OK);
    // With no background set, BMP gets the same values as flattening onto white in the first test.
    EXPECT_EQ(quor_test::readWithPillow(bmp).samples, (std::vector<int>{227, 177, 127, 255, 255, 255}));
}

// Each case writes a 7 x 3 pattern image with Pillow, loads it, and checks the surface format
// picked and the pixel bytes.
TEST(LoadImage, AlphaDecidesTheFormatAndOpaqueAlphaIsDropped)
{
    struct Case {
        const char* mode;
        std::string options;
        quorSurfaceFormat_t format;
    };
    // Pillow writes alpha 200 for LA and RGBA; a tRNS key no pixel has leaves every pixel opaque.
    const Case cases[] = {
        {"RGBA", "{}", QUOR_RGBA8},
        {"LA", "{}", QUOR_IA8},
        {"RGB", "{'transparency': (1, 2, 3)}", QUOR_RGB8},
        {"L", "{'transparency': 254}", QUOR_I8},
        {"P", "{'transparency': 20}", QUOR_RGB8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("a.png"), c.mode, 7, 3, c.options));
        quor_io::HostImage image;
        ASSERT_EQ(quor_io::loadImage(dir.file("a.png"), "out.png", image, 0, 0, 0, {}, {}, false), QUOR_OK);
        EXPECT_EQ(image.surfaceFmt, c.format);
        EXPECT_EQ(image.bitsPerChannel, 8u);
        // Opaque pixels keep their colours, the freed bytes of a row are zero.
        const uint32_t channels = quor_io::formatTraits(c.format).channels;
        // Formats with an even channel count (IA8, RGBA8) end in an alpha channel, so only the
        // channels before it are compared.
        const uint32_t colours = channels % 2 == 0 ? channels - 1 : channels;
        for (uint32_t y = 0; y < 3; ++y) {
            // size_t{y} makes y * pitch use size_t arithmetic rather than 32-bit arithmetic.
            const uint8_t* line = image.data.get() + size_t{y} * image.pitch;
            // Palette images are not compared sample by sample; their check covers only the format
            // and the row padding.
            for (uint32_t x = 0; x < 7 && c.mode != std::string("P"); ++x) {
                for (uint32_t k = 0; k < colours; ++k)
                    ASSERT_EQ(line[x * channels + k], quor_test::patternSample(x, y, k, 255));
            }
            // Bytes from the end of the 7 pixels up to the pitch must be zero.
            for (uint32_t i = 7 * channels; i < image.pitch; ++i) ASSERT_EQ(line[i], 0);
        }
    }
}

}  // namespace
