// The AVIF reader on files of avifenc and the writer seen through avifdec and
// Pillow: samples, deep samples in their own range, the container's rotation
// and mirroring, metadata, and refusals of damaged files.
#include <gtest/gtest.h>

#include <cstdlib>

#include "imageio/AvifFile.h"
#include "imageio/HeifFixtures.h"
#include "imageio/MetadataFixtures.h"

namespace {

using quor_test::TempDir;

// Packed 8-bit pixels.
struct Pixels {
    // Samples are packed with no row padding, so each row is exactly width * channels bytes.
    uint32_t width = 0, height = 0, channels = 0;
    std::vector<uint8_t> samples;
    // Samples are stored row by row in the order (y * width + x) * channels + c; the index is
    // computed in 64 bits.
    uint8_t at(uint32_t x, uint32_t y, uint32_t c) const { return samples[(uint64_t{y} * width + x) * channels + c]; }
};

// The pattern as writeWithPillow writes it ("RGB", or "RGBA" with alpha 200).
Pixels pattern(uint32_t width, uint32_t height, uint32_t channels)
{
    // Channel 3 is fixed at 200, the alpha that Pillow's RGBA pattern carries; every other channel
    // comes from patternSample.
    Pixels image{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c)
                image.samples.push_back(static_cast<uint8_t>(c == 3 ? 200 : quor_test::patternSample(x, y, c, 255)));
    return image;
}

// Builds a width x height image whose pixel (x, y) is source's pixel from(x, y).
template <typename From>
Pixels remapped(const Pixels& source, uint32_t width, uint32_t height, const From& from)
{
    // `from` maps each output coordinate to the source pixel it copies, and the output's width and
    // height can differ from the source's.
    Pixels image{width, height, source.channels, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const auto [sx, sy] = from(x, y);
            for (uint32_t c = 0; c < source.channels; ++c) image.samples.push_back(source.at(sx, sy, c));
        }
    return image;
}

Pixels turnedAnticlockwise(const Pixels& p)
{
    // The output is height x width. Output (0, 0) takes source (width - 1, 0), so for a 13 x 7
    // image the top-right corner becomes the top-left of a 7 x 13 result.
    return remapped(p, p.height, p.width, [&](uint32_t x, uint32_t y) { return std::pair{p.width - 1 - y, x}; });
}

Pixels topAndBottomExchanged(const Pixels& p)
{
    return remapped(p, p.width, p.height, [&](uint32_t x, uint32_t y) { return std::pair{x, p.height - 1 - y}; });
}

Pixels leftAndRightExchanged(const Pixels& p)
{
    return remapped(p, p.width, p.height, [&](uint32_t x, uint32_t y) { return std::pair{p.width - 1 - x, y}; });
}

// The rows of a loaded 8-bit image without their padding.
std::vector<uint8_t> packedRows(const quor_test::LoadedImage& image)
{
    // Only 8-bit images are handled here: each row keeps width * channels bytes and drops the
    // padding up to the pitch.
    std::vector<uint8_t> rows;
    const std::vector<uint8_t> bytes = image.bytes();
    for (uint32_t y = 0; y < image.height; ++y) {
        const auto row = bytes.begin() + static_cast<std::ptrdiff_t>(uint64_t{y} * image.pitch);
        rows.insert(rows.end(), row, row + static_cast<std::ptrdiff_t>(image.width * image.channels));
    }
    return rows;
}

class AvifFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test in this fixture needs avifenc, so the whole fixture is skipped when avifenc
        // is not installed.
        if (const std::string missing = quor_test::missingEncoder("avifenc"); !missing.empty()) GTEST_SKIP() << missing;
    }

    // The pattern in the Pillow mode given, encoded by avifenc with the options given.
    std::string encoded(const std::string& mode, uint32_t width, uint32_t height, std::vector<std::string> options)
    {
        const std::string png = dir_.file("pattern.png");
        const std::string avif = dir_.file("pattern.avif");
        EXPECT_TRUE(quor_test::writeWithPillow(png, mode, width, height));
        // The input PNG and the output AVIF follow the options as the last two arguments of
        // avifenc.
        options.insert(options.end(), {png, avif});
        EXPECT_TRUE(quor_test::encodeWith("avifenc", options));
        // The path is returned even if encoding failed; the EXPECT above has already recorded that
        // failure.
        return avif;
    }

    TempDir dir_;
};

}  // namespace

TEST_F(AvifFile, LosslessFilesAreReadExactlyWithTheirAlpha)
{
    for (const auto& [mode, channels] : {std::pair{"RGB", 3u}, std::pair{"RGBA", 4u}}) {
        SCOPED_TRACE(mode);
        const quor_test::LoadedImage image =
            quor_test::loadWith(quor_io::loadAvif, encoded(mode, 37, 21, {"--lossless"}));
        quor_test::expectLoaded(image, 37, 21, channels, 8);
        // Lossless encoding must give the pattern back exactly, including alpha 200 in the RGBA
        // case.
        EXPECT_EQ(packedRows(image), pattern(37, 21, channels).samples);
    }
}

TEST_F(AvifFile, DeepFilesKeepTheirOwnRange)
{
    for (const uint32_t depth : {10u, 12u}) {
        SCOPED_TRACE(depth);
        const quor_test::LoadedImage image = quor_test::loadWith(
            quor_io::loadAvif, encoded("RGB", 24, 16, {"--lossless", "--depth", std::to_string(depth)}));
        quor_test::expectLoaded(image, 24, 16, 3, depth);
        // The top sample value is 1023 for 10 bits and 4095 for 12 bits.
        const uint32_t maxValue = (1u << depth) - 1;
        // Each sample takes two bytes, so a row needs at least 24 * 3 * 2 = 144 bytes.
        ASSERT_GE(image.pitch, 24u * 3 * 2);
        const std::vector<uint8_t> bytes = image.bytes();
        const Pixels expected = pattern(24, 16, 3);
        int worst = 0;
        for (uint32_t y = 0; y < 16; ++y)
            for (uint32_t i = 0; i < 24 * 3; ++i) {
                const size_t at = uint64_t{y} * image.pitch + 2 * i;
                // Samples are read as little-endian 16-bit values.
                const int sample = bytes[at] | bytes[at + 1] << 8;
                ASSERT_LE(sample, static_cast<int>(maxValue));
                // The 8-bit pattern value is scaled to the depth with rounding; for example 128 at
                // 10 bits gives (128 * 1023 + 127) / 255 = 514.
                const int level = (expected.samples[uint64_t{y} * 24 * 3 + i] * static_cast<int>(maxValue) + 127) / 255;
                worst = std::max(worst, std::abs(sample - level));
            }
        // avifenc widens the 8-bit samples itself: at most one level of difference.
        EXPECT_LE(worst, 1);
    }
}

TEST_F(AvifFile, RotationAndMirroringOfTheContainerAreApplied)
{
    struct Case {
        const char* irot;  // anticlockwise quarter turns, or none
        const char* imir;  // 0 top and bottom exchanged, 1 left and right, or none
    };
    const Pixels stored = pattern(13, 7, 3);
    // The cases cover each rotation alone, each mirror alone, and combinations of a quarter turn
    // with a mirror.
    for (const Case c : {Case{"1", nullptr}, Case{"2", nullptr}, Case{"3", nullptr}, Case{nullptr, "0"},
                         Case{nullptr, "1"}, Case{"1", "0"}, Case{"1", "1"}, Case{"3", "0"}, Case{"3", "1"}}) {
        SCOPED_TRACE(std::string("irot ") + (c.irot ? c.irot : "-") + " imir " + (c.imir ? c.imir : "-"));
        std::vector<std::string> options = {"--lossless"};
        Pixels expected = stored;
        if (c.irot != nullptr) {
            options.insert(options.end(), {"--irot", c.irot});
            // Rotation is applied to the expected image before any mirroring, so the loader must
            // apply them in that same order.
            for (int turn = 0; turn < std::atoi(c.irot); ++turn) expected = turnedAnticlockwise(expected);
        }
        if (c.imir != nullptr) {
            options.insert(options.end(), {"--imir", c.imir});
            // imir "0" exchanges top and bottom; any other value exchanges left and right.
            expected = c.imir[0] == '0' ? topAndBottomExchanged(expected) : leftAndRightExchanged(expected);
        }
        const quor_test::LoadedImage image = quor_test::loadWith(quor_io::loadAvif, encoded("RGB", 13, 7, options));
        ASSERT_EQ(image.status, QUOR_OK);
        // An odd number of quarter turns swaps the dimensions, so 13 x 7 is expected to load as 7
        // x 13.
        EXPECT_EQ(image.width, expected.width);
        EXPECT_EQ(image.height, expected.height);
        EXPECT_EQ(packedRows(image), expected.samples);
    }
}

TEST_F(AvifFile, DamagedTruncatedAndOversizedFilesAreRefused)
{
    // A lossy 40 x 30 file is used, and each damaged variant below is built from its bytes.
    const std::vector<uint8_t> good = quor_test::bytesOf(quor_test::readFile(encoded("RGB", 40, 30, {})));
    quor_test::expectRefused(quor_io::loadAvif, dir_.file("damaged.avif"), {
        {"cut in the image data", quor_test::truncated(good, 0.8), QUOR_INVALID_FORMAT},
        {"cut in the boxes", quor_test::truncated(good, 0.3), QUOR_INVALID_FORMAT},
        {"item locations overwritten", quor_test::withBoxOverwritten(good, "iloc"), QUOR_INVALID_FORMAT},
        // Beyond the limit of 100 million pixels: refused with its size, from the header alone.
        {"claims 20000 x 9000", quor_test::claimingSize(good, 20000, 9000), QUOR_INVALID_SIZE},
        // Beyond what libavif takes at all: refused before anything is allocated too.
        {"claims 60000 x 60000", quor_test::claimingSize(good, 60000, 60000), QUOR_INVALID_FORMAT},
    }, 20000, 9000);
}

// The rows are made for the header's depth: 10-bit frames under a header
// claiming 8 bits would be converted past their end.
TEST_F(AvifFile, FramesDeeperThanTheirHeaderAreRefused)
{
    // "-d 10" makes avifenc write 10-bit frames, and withEightBitHeader then makes the header
    // claim 8 bits for them.
    const std::vector<uint8_t> deep = quor_test::bytesOf(quor_test::readFile(encoded("RGB", 40, 30, {"-d", "10"})));
    quor_test::expectRefused(quor_io::loadAvif, dir_.file("lying.avif"), {
        {"header claims 8 bits", quor_test::withEightBitHeader(deep), QUOR_INVALID_FORMAT},
    }, 20000, 9000);
}

TEST_F(AvifFile, WrittenFilesAreReadByAvifdecWithDepthAlphaAndProfile)
{
    if (const std::string missing = quor_test::missingEncoder("avifdec"); !missing.empty()) GTEST_SKIP() << missing;
    struct Case {
        uint32_t channels, bits;
        const char* pillowMode;  // of avifdec's PNG
    };
    // One-channel images get the gray profile, and colour images get the RGB profile.
    const std::vector<uint8_t> colourProfile = quor_test::wideRgbProfile(), grayProfile = quor_test::grayProfile();
    for (const Case c : {Case{3, 8, "RGB"}, Case{4, 8, "RGBA"}, Case{1, 8, "L"}, Case{3, 16, "RGB"}, Case{4, 16, "RGBA"}}) {
        const std::vector<uint8_t>& profile = c.channels <= 2 ? grayProfile : colourProfile;
        SCOPED_TRACE(std::to_string(c.channels) + " channels of " + std::to_string(c.bits) + " bits");
        const uint32_t width = 30, height = 20, bytes = c.bits / 8;
        // Each row has 4 bytes of padding, so the saver must honour the pitch instead of assuming
        // packed rows.
        const uint32_t pitch = width * c.channels * bytes + 4;
        std::vector<uint8_t> rows(uint64_t{pitch} * height);
        const uint32_t maxValue = (1u << c.bits) - 1;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * c.channels; ++i) {
                // Alpha is the last channel whenever the channel count is even.
                const bool alpha = c.channels % 2 == 0 && i % c.channels == c.channels - 1;
                // Alpha is set to half the range (127 or 32767); colours are the pattern scaled
                // from 0..255 to 0..maxValue.
                const uint32_t value = alpha ? maxValue / 2 : static_cast<uint32_t>(quor_test::patternSample(i / c.channels, y, i % c.channels, 255)) * maxValue / 255;
                // Each sample is stored low byte first.
                for (uint32_t b = 0; b < bytes; ++b) rows[uint64_t{y} * pitch + i * bytes + b] = static_cast<uint8_t>(value >> (8 * b));
            }
        quor_io::PixelsToSave image = quor_test::pixelsOf(rows.data(), width, height, pitch, c.channels, c.bits);
        image.quality = 95;
        quor_io::ImageMetadata metadata;
        metadata.iccProfile = profile;
        image.metadata = &metadata;
        const std::string avif = dir_.file("written.avif");
        ASSERT_EQ(quor_io::saveAvif(avif, image), QUOR_OK);

        const quor_test::ProgramResult info = quor_test::runProgram("/usr/bin/avifdec", {"--info", avif});
        // avifdec must report 8 bits for 8-bit sources and 10 bits for 16-bit ones.
        EXPECT_NE(info.out.find("Bit Depth      : " + std::to_string(c.bits == 8 ? 8 : 10)), std::string::npos) << info.out;
        const std::string png = dir_.file("decoded.png");
        // avifdec is asked for an 8-bit PNG, so every source depth is compared on the 0..255
        // scale.
        ASSERT_TRUE(quor_test::encodeWith("avifdec", {"--depth", "8", avif, png}));
        const quor_test::PillowImage decoded = quor_test::readWithPillow(png);
        EXPECT_EQ(decoded.mode, c.pillowMode);
        EXPECT_EQ(decoded.width, width);
        EXPECT_EQ(decoded.height, height);
        // The embedded ICC profile must come through avifdec unchanged.
        EXPECT_EQ(quor_test::metadataWithPillow(png).profile, profile);
        // Near the source at quality 95: the alpha of half the range, the colour of the pattern.
        const uint32_t outChannels = c.channels;
        ASSERT_EQ(decoded.samples.size(), uint64_t{width} * height * outChannels);
        int worst = 0;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t k = 0; k < outChannels; ++k) {
                    const bool alpha = c.channels % 2 == 0 && k == c.channels - 1;
                    // Half the range decodes to about 128 on the 8-bit scale.
                    const int expected = alpha ? 128 : quor_test::patternSample(x, y, k, 255);
                    const int found = decoded.samples[(uint64_t{y} * width + x) * outChannels + k];
                    worst = std::max(worst, std::abs(found - expected));
                }
        // Quality 95 is lossy, so samples may differ by up to 24 levels.
        EXPECT_LE(worst, 24);
    }
}

TEST_F(AvifFile, QualityDecidesTheSize)
{
    const std::string png = dir_.file("pattern.png");
    ASSERT_TRUE(quor_test::writeWithPillow(png, "RGB", 64, 64));
    // A lossless AVIF of the pattern is loaded to give the source pixels that are saved again at
    // two qualities.
    const quor_test::LoadedImage source = quor_test::loadWith(quor_io::loadAvif, encoded("RGB", 64, 64, {"--lossless"}));
    ASSERT_EQ(source.status, QUOR_OK);
    size_t sizes[2] = {};
    for (const int quality : {30, 95}) {
        quor_io::PixelsToSave image = quor_test::pixelsOf(source.buffer.get(), 64, 64, source.pitch, 3);
        image.quality = quality;
        const std::string avif = dir_.file("q" + std::to_string(quality) + ".avif");
        ASSERT_EQ(quor_io::saveAvif(avif, image), QUOR_OK);
        // Index 0 holds the size at quality 30, and index 1 the size at quality 95.
        sizes[quality == 95] = quor_test::readFile(avif).size();
    }
    // The quality 95 file must be more than twice as large as the quality 30 file.
    EXPECT_LT(sizes[0] * 2, sizes[1]);
}
