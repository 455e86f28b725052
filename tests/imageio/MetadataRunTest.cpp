// The program with colour profiles and Exif blocks: kept, converted to sRGB
// (-toSRGB) or stripped (-strip), as independent tools (Pillow, Little CMS) see it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "imageio/ImageLoader.h"
#include "imageio/ImageSaver.h"
#include "imageio/MetadataFixtures.h"

namespace {

using quor_test::TempDir;

// Every run goes through the CPU path at an output width of 40, with the caller's arguments
// appended; callers read the exit code and the captured output.
quor_test::ProgramResult resize(const std::vector<std::string>& arguments)
{
    std::vector<std::string> all = {"-cpu", "-outputWidth", "40"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return quor_test::runProgram(QUOR_RESIZE_BINARY, all);
}

// Smooth pattern samples of width x height pixels, 1 or 2 bytes each (little-endian).
std::vector<uint8_t> patternPixels(uint32_t width, uint32_t height, uint32_t channels, uint32_t bytes)
{
    std::vector<uint8_t> pixels;
    const uint32_t maxValue = bytes == 2 ? 65535 : 255;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // The pattern byte (x * 37 + y * 23 + c * 61) % 256 is multiplied by maxValue
                // before dividing by 255, so 16-bit values are exact multiples of 257: x 1, y 0, c
                // 0 gives 37 at 8 bits and 9509 at 16 bits.
                const uint32_t value = (x * 37 + y * 23 + c * 61) % 256 * maxValue / 255;
                // Bytes are pushed low first, the little-endian layout the 16-bit formats are
                // saved from.
                for (uint32_t b = 0; b < bytes; ++b) pixels.push_back(static_cast<uint8_t>(value >> 8 * b));
            }
    return pixels;
}

// The samples of a file as our reader gives them, row padding left out.
std::vector<int> samplesOf(const std::string& path)
{
    quor_io::HostImage image;
    EXPECT_EQ(quor_io::loadImage(path, "", image, 0, 0, 0), QUOR_OK) << path;
    const quorSurfaceFormatInfo_t traits = quor_io::formatTraits(image.surfaceFmt);
    std::vector<int> samples;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t i = 0; i < image.width * traits.channels; ++i) {
            // The row offset is computed in 64 bits so that y * pitch cannot overflow.
            const uint8_t* at = image.data.get() + uint64_t{y} * image.pitch + i * traits.bytesPerSample;
            // Two-byte samples are read little-endian, matching patternPixels.
            samples.push_back(traits.bytesPerSample == 2 ? at[0] | at[1] << 8 : at[0]);
        }
    return samples;
}

void expectWithin(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance)
{
    // ASSERT returns early on a size mismatch, so the loop never reads past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    int worst = 0;
    // Only the largest absolute difference is compared with the tolerance.
    for (size_t i = 0; i < actual.size(); ++i) worst = std::max(worst, std::abs(actual[i] - expected[i]));
    EXPECT_LE(worst, tolerance);
}

// For each format, the program's -toSRGB output must match an independent path: Little CMS
// converts the tagged pixels, the result is saved untagged, and the program resizes that.
TEST(ToSrgbRun, MatchesLittleCmsFollowedByTheResize)
{
    TempDir dir;
    constexpr uint32_t kWidth = 64, kHeight = 48;
    struct Case {
        const char* name;
        quorSurfaceFormat_t format;
        cmsUInt32Number lcmsType;
        uint32_t channels, bytes;
        const char* extension;
        int tolerance;  // 2 levels of the samples' range
    };
    // The 16-bit tolerances are 2 * 257, because one 8-bit level spans 257 on the 16-bit scale.
    const Case cases[] = {
        {"RGB8", QUOR_RGB8, TYPE_RGB_8, 3, 1, ".png", 2},
        {"RGB16", QUOR_RGB16, TYPE_RGB_16, 3, 2, ".tif", 2 * 257},
        {"I8", QUOR_I8, TYPE_GRAY_8, 1, 1, ".tif", 2},
        {"I16", QUOR_I16, TYPE_GRAY_16, 1, 2, ".png", 2 * 257},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        quor_io::ImageMetadata metadata;
        // Three-channel cases get the wide RGB profile, gray ones the gamma 1.8 gray profile.
        metadata.iccProfile = test.channels == 3 ? quor_test::wideRgbProfile() : quor_test::grayProfile();
        std::vector<uint8_t> pixels = patternPixels(kWidth, kHeight, test.channels, test.bytes);
        const uint32_t pitch = kWidth * test.channels * test.bytes;
        quor_io::SaveSettings settings;
        settings.metadata = &metadata;
        std::string tagged = dir.file(std::string("tagged") + test.extension);
        // saveImage takes the height before the width; the settings carry the profile into the
        // tagged file.
        ASSERT_EQ(quor_io::saveImage(tagged, pixels.data(), test.format, kHeight, kWidth, pitch, settings), QUOR_OK);
        // The reference: Little CMS alone, then the program on its untagged result.
        std::vector<uint8_t> converted = quor_test::convertWithLcms(pixels, size_t{kWidth} * kHeight,
                                                                    metadata.iccProfile, test.lcmsType, test.lcmsType,
                                                                    size_t{test.channels} * test.bytes);
        ASSERT_EQ(converted.size(), pixels.size());
        std::string plain = dir.file(std::string("plain") + test.extension);
        // Saved without settings, plain carries no profile, so the program resizes its pixels with
        // no colour conversion.
        ASSERT_EQ(quor_io::saveImage(plain, converted.data(), test.format, kHeight, kWidth, pitch), QUOR_OK);
        const std::string out = dir.file(std::string("out") + test.extension);
        const std::string expected = dir.file(std::string("expected") + test.extension);
        const quor_test::ProgramResult run = resize({"-toSRGB", "-i", tagged, "-o", out});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        ASSERT_EQ(resize({"-i", plain, "-o", expected}).exitCode, 0);
        expectWithin(samplesOf(out), samplesOf(expected), test.tolerance);
        // The converted output must carry no profile, since its pixels are now sRGB.
        EXPECT_TRUE(quor_test::metadataWithPillow(out).profile.empty());
        // Without the option the pixels stay as they are and the profile is kept.
        const std::string kept = dir.file(std::string("kept") + test.extension);
        ASSERT_EQ(resize({"-i", tagged, "-o", kept}).exitCode, 0);
        // The kept profile must come back byte for byte.
        EXPECT_EQ(quor_test::metadataWithPillow(kept).profile, metadata.iccProfile);
    }
}

TEST(ToSrgbRun, ImageWithoutProfileIsLeftAsItIs)
{
    TempDir dir;
    const std::string input = dir.file("untagged.png");
    ASSERT_TRUE(quor_test::writeWithPillow(input, "RGB", 64, 48));
    ASSERT_EQ(resize({"-toSRGB", "-i", input, "-o", dir.file("a.png")}).exitCode, 0);
    ASSERT_EQ(resize({"-i", input, "-o", dir.file("b.png")}).exitCode, 0);
    // With no profile to act on, -toSRGB must give a file byte-identical to the plain run.
    EXPECT_EQ(quor_test::readFile(dir.file("a.png")), quor_test::readFile(dir.file("b.png")));
}

TEST(ToSrgbRun, CmykJpegWithProfileIsConvertedOnlyWithTheOption)
{
    TempDir dir;
    const std::vector<uint8_t> profile = quor_test::cmykProfile();
    const std::string profilePath = dir.file("cmyk.icc");
    quor_test::writeFile(profilePath, profile);
    const std::string input = dir.file("cmyk.jpg");
    ASSERT_TRUE(quor_test::writeWithPillow(input, "CMYK", 64, 48,
                                           "{'quality': 95, 'icc_profile': open('" + profilePath + "', 'rb').read()}"));

    // Without -toSRGB the run fails, and the loader's CMYK message may appear on either stdout or
    // stderr.
    const quor_test::ProgramResult refused = resize({"-i", input, "-o", dir.file("refused.png")});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_NE((refused.out + refused.err).find("JPEG image is in CMYK colours, which cannot be resized"),
              std::string::npos);

    // The reference: the CMYK samples as Pillow decodes them, through Little CMS, then the program.
    const quor_test::PillowImage decoded = quor_test::readWithPillow(input);
    ASSERT_EQ(decoded.mode, "CMYK");
    // Pillow's samples are narrowed to bytes for Little CMS's 8-bit CMYK input.
    const std::vector<uint8_t> cmyk(decoded.samples.begin(), decoded.samples.end());
    std::vector<uint8_t> rgb = quor_test::convertWithLcms(cmyk, size_t{64} * 48, profile, TYPE_CMYK_8, TYPE_RGB_8, 3);
    ASSERT_EQ(rgb.size(), size_t{64} * 48 * 3);
    std::string plain = dir.file("plain.png");
    // As elsewhere, the height 48 comes before the width 64.
    ASSERT_EQ(quor_io::saveImage(plain, rgb.data(), QUOR_RGB8, 48, 64, 64 * 3), QUOR_OK);
    const quor_test::ProgramResult run = resize({"-toSRGB", "-i", input, "-o", dir.file("out.png")});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    ASSERT_EQ(resize({"-i", plain, "-o", dir.file("expected.png")}).exitCode, 0);
    expectWithin(samplesOf(dir.file("out.png")), samplesOf(dir.file("expected.png")), 2);
}

// A JPEG from Pillow with our Exif block (orientation 6, a thumbnail) and a
// profile in two APP2 segments spliced in.
std::vector<uint8_t> writeTaggedJpeg(const std::string& path, const std::vector<uint8_t>& exif)
{
    // Pillow stores the image 48 wide and 64 high; the Exif block passed in supplies the
    // orientation.
    EXPECT_TRUE(quor_test::writeWithPillow(path, "RGB", 48, 64, "{'quality': 95}"));
    const std::vector<uint8_t> profile = quor_test::wideRgbProfile();
    // The profile is split into two halves, numbered 1 and 2 of 2, so the reader must join APP2
    // pieces.
    const size_t half = profile.size() / 2;
    // All three segments go right after the start marker, ahead of the segments Pillow wrote.
    quor_test::spliceIntoJpeg(path, {quor_test::exifSegment(exif), quor_test::iccSegment(1, 2, profile.data(), half),
                                     quor_test::iccSegment(2, 2, profile.data() + half, profile.size() - half)});
    return profile;
}

TEST(MetadataRun, ExifAndProfileSurviveUprightWithoutThumbnailUnlessStripped)
{
    TempDir dir;
    const std::string input = dir.file("camera.jpg");
    // Both byte orders of the Exif block, each saved both as JPEG and as PNG.
    for (const bool little : {true, false}) {
        const std::vector<uint8_t> profile = writeTaggedJpeg(input, quor_test::exifBlock(little, 6));
        for (const char* extension : {".jpg", ".png"}) {
            SCOPED_TRACE(std::string(extension) + (little ? " little-endian" : " big-endian"));
            const std::string out = dir.file(std::string("out") + extension);
            const quor_test::ProgramResult run = resize({"-i", input, "-o", out});
            ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
            const quor_test::PillowMetadata found = quor_test::metadataWithPillow(out);
            EXPECT_EQ(found.profile, profile);
            EXPECT_EQ(found.make, quor_test::kCameraMake);
            // metadataWithPillow replaces spaces with underscores, hence the underscore in the
            // expected DateTime.
            EXPECT_EQ(found.dateTime, "2024:05:06_07:08:09");
            // The pixels were turned upright, so the output's orientation must be 1 and ask for no
            // further turn.
            EXPECT_EQ(found.orientation, 1);
            // The thumbnail's bytes must appear nowhere in the output file.
            EXPECT_EQ(quor_test::readFile(out).find(quor_test::kThumbnail), std::string::npos);

            const std::string stripped = dir.file(std::string("stripped") + extension);
            ASSERT_EQ(resize({"-strip", "-i", input, "-o", stripped}).exitCode, 0);
            const quor_test::PillowMetadata none = quor_test::metadataWithPillow(stripped);
            EXPECT_TRUE(none.profile.empty());
            // -strip drops both the profile and the Exif block.
            EXPECT_FALSE(none.hasExif);
        }
    }
}

TEST(MetadataRun, DamagedExifIsDroppedWithANoticeAndTheImageResized)
{
    TempDir dir;
    const std::string input = dir.file("damaged.jpg");
    // DirectoryLoop points the Exif directory entry back to the first directory at offset 8, so
    // following it would loop.
    const std::vector<uint8_t> profile =
        writeTaggedJpeg(input, quor_test::exifBlock(true, 1, quor_test::ExifDamage::DirectoryLoop));
    const std::string out = dir.file("out.jpg");
    const quor_test::ProgramResult run = resize({"-i", input, "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    // The run still succeeds, printing the notice in stdout or stderr.
    EXPECT_NE((run.out + run.err).find("JPEG Exif block is damaged: dropped\n"), std::string::npos);
    const quor_test::PillowMetadata found = quor_test::metadataWithPillow(out);
    // Only the Exif block is dropped: the profile from the same file survives.
    EXPECT_FALSE(found.hasExif);
    EXPECT_EQ(found.profile, profile);
}

}  // namespace
