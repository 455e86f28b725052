// The HEIC/HEIF reader on files of heif-enc (and of avifenc under the
// generic brand): sizes, alpha, 10-bit samples in their own range, the
// orientation applied once, metadata carried, refusals of damaged files; and
// the program's results from them.
#include <gtest/gtest.h>

#include "imageio/AvifFile.h"
#include "imageio/FileMessages.h"
#include "imageio/HeifFile.h"
#include "imageio/HeifFixtures.h"
#include "imageio/ImageFileTypes.h"
#include "imageio/MetadataFixtures.h"
#include "imageio/PngFile.h"

namespace {

using quor_test::TempDir;

class HeifFile : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"heif-enc", "avifenc"})
            if (const std::string missing = quor_test::missingEncoder(tool); !missing.empty()) GTEST_SKIP() << missing;
    }

    // A 16-bit RGB PNG of one colour.
    std::string flatSixteenBitPng(uint16_t red, uint16_t green, uint16_t blue)
    {
        const uint32_t width = 32, height = 24, pitch = width * 6;
        std::vector<uint8_t> rows(uint64_t{pitch} * height);
        for (size_t i = 0; i < rows.size(); i += 6)
            for (const auto& [k, value] : {std::pair{0, red}, std::pair{1, green}, std::pair{2, blue}}) {
                rows[i + 2 * k] = static_cast<uint8_t>(value);
                rows[i + 2 * k + 1] = static_cast<uint8_t>(value >> 8);
            }
        const std::string png = dir_.file("flat16.png");
        EXPECT_EQ(quor_io::savePng(png, quor_test::pixelsOf(rows.data(), width, height, pitch, 3, 16)), QUOR_OK);
        return png;
    }

    // A JPEG of the pattern with an Exif block of the orientation given and a
    // wide-gamut profile; the profile.
    std::vector<uint8_t> taggedJpeg(const std::string& path, uint32_t orientation)
    {
        EXPECT_TRUE(quor_test::writeWithPillow(path, "RGB", 48, 64, "{'quality': 98}"));
        const std::vector<uint8_t> profile = quor_test::wideRgbProfile();
        quor_test::spliceIntoJpeg(path, {quor_test::exifSegment(quor_test::exifBlock(true, orientation)),
                                         quor_test::iccSegment(1, 1, profile.data(), profile.size())});
        return profile;
    }

    quor_test::ProgramResult resize(const std::vector<std::string>& arguments) const
    {
        return quor_test::runProgram(QUOR_RESIZE_BINARY, arguments, dir_.path().string());
    }

    TempDir dir_;
};

}  // namespace

TEST_F(HeifFile, FilesOfHeifEncAreReadWithTheirAlpha)
{
    for (const auto& [mode, channels] : {std::pair{"RGB", 3u}, std::pair{"RGBA", 4u}}) {
        SCOPED_TRACE(mode);
        const std::string png = dir_.file("pattern.png"), heic = dir_.file("pattern.heic");
        ASSERT_TRUE(quor_test::writeWithPillow(png, mode, 37, 21));
        ASSERT_TRUE(quor_test::encodeWith("heif-enc", {"-q", "95", "-p", "chroma=444", "-o", heic, png}));
        const quor_test::LoadedImage image = quor_test::loadWith(quor_io::loadHeif, heic);
        quor_test::expectLoaded(image, 37, 21, channels, 8);
        const std::vector<uint8_t> bytes = image.bytes();
        int worst = 0;
        for (uint32_t y = 0; y < 21; ++y)
            for (uint32_t x = 0; x < 37; ++x)
                for (uint32_t c = 0; c < channels; ++c) {
                    const int expected = c == 3 ? 200 : quor_test::patternSample(x, y, c, 255);
                    worst = std::max(worst, std::abs(bytes[uint64_t{y} * image.pitch + x * channels + c] - expected));
                }
        EXPECT_LE(worst, 24);
    }
}

TEST_F(HeifFile, PremultipliedColoursAreDividedByTheirAlpha)
{
    // The same samples, stored as straight colours and marked as premultiplied ones.
    const std::string png = dir_.file("flat.png");
    ASSERT_TRUE(quor_test::writeWithPillow(png, "RGBA", 16, 16));
    struct Case {
        const char* name;
        std::vector<std::string> options;
        double scale;  // of the stored colours
    };
    for (const Case& c : {Case{"straight", {}, 1.0}, Case{"premultiplied", {"--premultiplied-alpha"}, 255.0 / 200}}) {
        SCOPED_TRACE(c.name);
        const std::string heic = dir_.file(std::string(c.name) + ".heic");
        std::vector<std::string> arguments = {"-q", "100", "-p", "chroma=444", "-o", heic, png};
        arguments.insert(arguments.begin(), c.options.begin(), c.options.end());
        ASSERT_TRUE(quor_test::encodeWith("heif-enc", arguments));
        const quor_test::LoadedImage image = quor_test::loadWith(quor_io::loadHeif, heic);
        quor_test::expectLoaded(image, 16, 16, 4, 8);
        const std::vector<uint8_t> bytes = image.bytes();
        for (uint32_t y = 0; y < 16; y += 5)
            for (uint32_t x = 0; x < 16; x += 5)
                for (uint32_t k = 0; k < 3; ++k) {
                    const double expected = std::min(255.0, quor_test::patternSample(x, y, k, 255) * c.scale);
                    EXPECT_NEAR(bytes[uint64_t{y} * image.pitch + 4 * x + k], expected, 4.0) << x << "," << y << "," << k;
                }
    }
}

TEST_F(HeifFile, TenBitFilesKeepTheirRangeUpToTheSixteenBitPng)
{
    const std::string heic = dir_.file("deep.heic");
    ASSERT_TRUE(quor_test::encodeWith("heif-enc", {"-b", "10", "-q", "90", "-o", heic, flatSixteenBitPng(40000, 20000, 4000)}));
    const quor_test::LoadedImage image = quor_test::loadWith(quor_io::loadHeif, heic);
    quor_test::expectLoaded(image, 32, 24, 3, 10);
    const std::vector<uint8_t> bytes = image.bytes();
    const int red = bytes[0] | bytes[1] << 8, green = bytes[2] | bytes[3] << 8, blue = bytes[4] | bytes[5] << 8;
    // The encoder's own rounding of 16 bits to 10 and through YCbCr: a few levels.
    EXPECT_NEAR(red, 40000 * 1023 / 65535, 4);
    EXPECT_NEAR(green, 20000 * 1023 / 65535, 4);
    EXPECT_NEAR(blue, 4000 * 1023 / 65535, 4);

    // The program's 16-bit PNG has the 10-bit levels scaled to the full range,
    // as for every other source of more than 8 bits.
    const quor_test::ProgramResult run = resize({"-i", heic, "-o", "deep.png", "-outputWidth", "16"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    const quor_test::PillowImage png = quor_test::readWithPillow(dir_.file("deep.png"));
    ASSERT_EQ(png.width, 16u);
    ASSERT_EQ(png.height, 12u);
    quor_io::LoadedPixels result;
    ASSERT_EQ(quor_io::loadPng(dir_.file("deep.png"), result), QUOR_OK);
    ASSERT_EQ(result.bits, 16u);
    for (const auto& [k, level] : {std::pair{0, red}, std::pair{1, green}, std::pair{2, blue}}) {
        const uint8_t* sample = result.data.get() + 2 * k;
        EXPECT_EQ(sample[0] | sample[1] << 8, (level * 65535 + 511) / 1023) << "channel " << k;
    }
}

TEST_F(HeifFile, OrientationIsAppliedOnceAndMetadataCarried)
{
    // avifenc turns the Exif orientation 6 of the JPEG into the container's
    // rotation and keeps the Exif block, as phones write their files. Under the
    // generic brand mif1 the file goes to libheif, which decodes AV1 as well.
    const std::string jpeg = dir_.file("camera.jpg");
    const std::vector<uint8_t> profile = taggedJpeg(jpeg, 6);
    const std::string avif = dir_.file("camera.avif");
    ASSERT_TRUE(quor_test::encodeWith("avifenc", {"--lossless", jpeg, avif}));
    const std::string generic = dir_.file("camera.heif");
    quor_test::writeFile(generic, quor_test::withMajorBrand(quor_test::bytesOf(quor_test::readFile(avif)), "mif1"));
    ASSERT_EQ(quor_io::imageFileTypeOfHead(quor_test::readFile(generic).substr(0, 16))->read, quor_io::loadHeif);

    quor_io::LoadedPixels byAvif, byHeif;
    ASSERT_EQ(quor_io::loadAvif(avif, byAvif), QUOR_OK);
    ASSERT_EQ(quor_io::loadHeif(generic, byHeif), QUOR_OK);
    for (const quor_io::LoadedPixels* image : {&byAvif, &byHeif}) {
        EXPECT_EQ(image->width, 64u);
        EXPECT_EQ(image->height, 48u);
        EXPECT_EQ(image->metadata.iccProfile, profile);
    }
    EXPECT_EQ(quor_test::bufferBytes(byHeif.data.get(), uint64_t{byHeif.pitch} * 48),
              quor_test::bufferBytes(byAvif.data.get(), uint64_t{byAvif.pitch} * 48));

    // Through the program: upright once, the Exif block kept with orientation 1.
    for (const std::string input : {"camera.avif", "camera.heif"}) {
        SCOPED_TRACE(input);
        const quor_test::ProgramResult run = resize({"-i", input, "-o", "out.jpg", "-outputWidth", "32"});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        const quor_test::PillowImage out = quor_test::readWithPillow(dir_.file("out.jpg"));
        EXPECT_EQ(out.width, 32u);
        EXPECT_EQ(out.height, 24u);
        const quor_test::PillowMetadata found = quor_test::metadataWithPillow(dir_.file("out.jpg"));
        EXPECT_EQ(found.profile, profile);
        EXPECT_EQ(found.make, quor_test::kCameraMake);
        EXPECT_EQ(found.orientation, 1);
    }
}

TEST_F(HeifFile, ExifOrientationWithoutRotationLeavesThePixelsAsStored)
{
    // heif-enc keeps the JPEG's pixels as stored and its Exif block, without a
    // rotation: the container's transformations alone decide how it stands.
    const std::string jpeg = dir_.file("camera.jpg");
    const std::vector<uint8_t> profile = taggedJpeg(jpeg, 6);
    const std::string heic = dir_.file("camera.heic");
    ASSERT_TRUE(quor_test::encodeWith("heif-enc", {"-q", "90", "-o", heic, jpeg}));
    quor_io::LoadedPixels image;
    ASSERT_EQ(quor_io::loadHeif(heic, image), QUOR_OK);
    EXPECT_EQ(image.width, 48u);
    EXPECT_EQ(image.height, 64u);
    EXPECT_EQ(image.metadata.iccProfile, profile);
    ASSERT_FALSE(image.metadata.exif.empty());
    quor_io::ImageMetadata upright;
    quor_io::takeExif(upright, image.metadata.exif.data(), image.metadata.exif.size(), "test");
    EXPECT_EQ(upright.exif, image.metadata.exif);  // already orientation 1: nothing left to change
}

TEST_F(HeifFile, DamagedTruncatedAndOversizedFilesAreRefused)
{
    const std::string png = dir_.file("pattern.png"), heic = dir_.file("pattern.heic");
    ASSERT_TRUE(quor_test::writeWithPillow(png, "RGB", 40, 30));
    ASSERT_TRUE(quor_test::encodeWith("heif-enc", {"-o", heic, png}));
    const std::vector<uint8_t> good = quor_test::bytesOf(quor_test::readFile(heic));
    quor_test::expectRefused(quor_io::loadHeif, dir_.file("damaged.heic"), {
        {"cut in the image data", quor_test::truncated(good, 0.85), QUOR_INVALID_FORMAT},
        {"cut in the boxes", quor_test::truncated(good, 0.3), QUOR_INVALID_FORMAT},
        {"item locations overwritten", quor_test::withBoxOverwritten(good, "iloc"), QUOR_INVALID_FORMAT},
        {"claims 60000 x 60000", quor_test::claimingSize(good, 60000, 60000), QUOR_INVALID_SIZE},
    }, 60000, 60000);

    // The program names the size it refuses, and that it does not write HEIC.
    quor_test::writeFile(dir_.file("huge.heic"), quor_test::claimingSize(good, 60000, 60000));
    const quor_test::ProgramResult huge = resize({"-i", "huge.heic", "-o", "out.png", "-outputWidth", "32"});
    EXPECT_EQ(huge.exitCode, 1);
    EXPECT_NE(huge.err.find("60000x60000"), std::string::npos) << huge.err;
    const quor_test::ProgramResult heicOut = resize({"-i", "pattern.heic", "-o", "out.heic", "-outputWidth", "32"});
    EXPECT_NE(heicOut.exitCode, 0);
    EXPECT_NE(heicOut.err.find("Output file has unappropriate format.\nShould be "), std::string::npos) << heicOut.err;
    EXPECT_NE(heicOut.err.find("/avif"), std::string::npos) << heicOut.err;
    EXPECT_EQ(heicOut.err.find("heic"), std::string::npos) << heicOut.err;
}

TEST_F(HeifFile, DerivedImagesLargerThanTheirDeclaredSizeAreRefusedBeforeTheirCanvasIsMade)
{
    // Before, libheif allocated and composed the canvas the item data gives:
    // 65000 x 65000 x 3 bytes from a file of 342 bytes.
    const struct {
        const char* type;
        uint32_t width, height, canvasWidth, canvasHeight;
        const char* message;
    } cases[] = {
        {"grid", 64, 64, 65000, 65000, "its image is larger than the size it declares"},
        {"iovl", 64, 64, 65000, 65000, "its image is larger than the size it declares"},
        {"grid", 8, 1000000, 65000, 65000, "its image is larger than the size it declares"},
        {"grid", 64, 48, 65, 48, "its image is larger than the size it declares"},
        // As large as declared: past that check, refused for its missing tile.
        {"grid", 64, 64, 64, 64, nullptr},
        {"iovl", 64, 64, 64, 48, nullptr},
    };
    const std::string path = dir_.file("derived.heic");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.canvasWidth) + "x" + std::to_string(c.canvasHeight));
        quor_test::writeFile(path, quor_test::derivedImage(c.type, c.width, c.height, c.canvasWidth, c.canvasHeight));
        std::string messages;
        quor_io::LoadedPixels pixels;
        {
            const quor_io::MessageCapture capture(messages);
            EXPECT_EQ(quor_io::loadHeif(path, pixels), QUOR_INVALID_FORMAT);
        }
        EXPECT_EQ(pixels.data, nullptr);
        EXPECT_EQ(messages.find("larger than") != std::string::npos, c.message != nullptr) << messages;
    }
}
