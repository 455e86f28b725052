// Saving by extension: the writer, the layout from the format, the renaming notices and the refusals.
#include <gtest/gtest.h>

#include "imageio/ImageSaver.h"
#include "imageio/TestFiles.h"
#include "imageio/TiffFile.h"

namespace {

using quor_test::TempDir;

// Holds the status, the path as saveImage may have changed it, and everything written to stderr
// during the save.
struct Saved {
    quorStatus_t status;
    std::string path;
    std::string err;
};

// Saves a 5 x 2 image of the format (pitch 32, enough for every format) as name.
Saved save(const TempDir& dir, const std::string& name, quorSurfaceFormat_t format)
{
    // 64 bytes of 9, enough for two rows at pitch 32, shared by every call.
    static const std::vector<uint8_t> data(64, 9);
    Saved saved{QUOR_OK, dir.file(name), ""};
    testing::internal::CaptureStderr();
    // saved.path is passed so that saveImage can rename the file through it. Height 2 and width 5
    // give the "5\n2\n" seen in the PNM headers.
    saved.status = quor_io::saveImage(saved.path, data.data(), format, 2, 5, 32);
    saved.err = testing::internal::GetCapturedStderr();
    return saved;
}

TEST(SaveImage, WriterAndLayoutByExtensionAndFormat)
{
    struct Case {
        const char* name;
        quorSurfaceFormat_t format;
        const char* writtenAs;
        const char* notice;
        std::string start;  // the first bytes of the file
    };
    // A colour format under a gray extension, or the reverse, is written under the other
    // extension. The name's case is kept, extension included, so "C.Pgm" becomes "C.Ppm". Each PNM
    // header ends with the format's range, e.g. 4095 for 12 bits.
    const Case cases[] = {
        {"g.ppm", QUOR_I8, "g.pgm", "Unappropriate output file format. Set to PGM\n", "P5\n5\n2\n255\n"},
        {"OUT.PPM", QUOR_I12, "OUT.PGM", "Unappropriate output file format. Set to PGM\n", "P5\n5\n2\n4095\n"},
        {"c.pgm", QUOR_RGB8, "c.ppm", "Unappropriate output file format. Set to PPM\n", "P6\n5\n2\n255\n"},
        {"C.Pgm", QUOR_RGB16, "C.Ppm", "Unappropriate output file format. Set to PPM\n", "P6\n5\n2\n65535\n"},
        {"c.ppm", QUOR_BGR8, "c.ppm", "", "P6\n5\n2\n255\n"},
        {"g.pgm", QUOR_I10, "g.pgm", "", "P5\n5\n2\n1023\n"},
        {"g.bmp", QUOR_I8, "g.bmp", "", "BM\x46\x04"},   // 1094 bytes
        {"c.bmp", QUOR_BGR8, "c.bmp", "", "BM\x56\x00"},  // 86 bytes
        {"c.tif", QUOR_RGB12, "c.tif", "", std::string("II*\0\x44\0\0\0", 8)},  // D = 60
        {"g.tiff", QUOR_I8, "g.tiff", "", std::string("II*\0\x12\0\0\0", 8)},   // D = 10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const Saved saved = save(dir, c.name, c.format);
        EXPECT_EQ(saved.status, QUOR_OK);
        EXPECT_EQ(saved.err, c.notice);
        EXPECT_EQ(saved.path, dir.file(c.writtenAs));
        EXPECT_EQ(quor_test::readFile(dir.file(c.writtenAs)).substr(0, c.start.size()), c.start);
        // Exactly one file must exist: the renamed one, with nothing left under the name that was
        // asked for.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(SaveImage, TwelveBitColourTiffHasSixteenBitSamples)
{
    TempDir dir;
    // A 12-bit colour save must read back as three channels of 16 bits.
    ASSERT_EQ(save(dir, "c.tif", QUOR_RGB12).status, QUOR_OK);
    const quor_test::LoadedImage image = quor_test::loadWith(quor_io::loadTiff, dir.file("c.tif"));
    ASSERT_EQ(image.status, QUOR_OK);
    EXPECT_EQ(image.bits, 16u);
    EXPECT_EQ(image.channels, 3u);
}

std::string saveWithSettings(const TempDir& dir, const std::string& name, quorSurfaceFormat_t format,
                             const std::vector<uint8_t>& data, uint32_t width, const quor_io::SaveSettings& settings)
{
    std::string path = dir.file(name);
    // Height 1, with the pitch set to the vector's size, makes the whole vector one row.
    const uint32_t pitch = static_cast<uint32_t>(data.size());
    EXPECT_EQ(quor_io::saveImage(path, data.data(), format, 1, width, pitch, settings), QUOR_OK);
    return quor_test::readFile(path);
}

TEST(SaveImage, PnmKeepsTheSourceRangeWithSamplesClampedToIt)
{
    TempDir dir;
    // One row of 8-bit samples from a file with maxval 100; overshoot to 104 and 255 is clamped.
    EXPECT_EQ(saveWithSettings(dir, "a.pgm", QUOR_I8, {0, 50, 100, 104, 255}, 5, {100}),
              std::string("P5\n5\n1\n100\n") + std::string("\x00\x32\x64\x64\x64", 5));
    // 10-bit samples from files with maxval 300 and 256: two big-endian bytes each.
    const std::vector<uint8_t> tenBit = {0x2C, 0x01, 0x2D, 0x01, 0xFF, 0x03, 0x00, 0x01};  // 300, 301, 1023, 256
    EXPECT_EQ(saveWithSettings(dir, "b.pgm", QUOR_I10, tenBit, 4, {300}),
              std::string("P5\n4\n1\n300\n") + std::string("\x01\x2C\x01\x2C\x01\x2C\x01\x00", 8));
    EXPECT_EQ(saveWithSettings(dir, "c.pgm", QUOR_I10, tenBit, 4, {256}),
              std::string("P5\n4\n1\n256\n") + std::string("\x01\x00\x01\x00\x01\x00\x01\x00", 8));
    // Without a source range the format's own applies, and a larger one is cut to it.
    EXPECT_EQ(saveWithSettings(dir, "d.pgm", QUOR_I10, tenBit, 4, {}).substr(0, 12), "P5\n4\n1\n1023\n");
    EXPECT_EQ(saveWithSettings(dir, "e.pgm", QUOR_I10, tenBit, 4, {70000}).substr(0, 12), "P5\n4\n1\n1023\n");
}

TEST(SaveImage, OtherFilesGetTheSourceRangeScaledToTheirFullRange)
{
    TempDir dir;
    // maxval 100 to 8-bit TIFF: 50 becomes 128 (127.5 rounded), 104 is clamped first.
    const std::string eight = saveWithSettings(dir, "a.tif", QUOR_I8, {0, 50, 100, 104, 1}, 5, {100});
    // TIFF samples are read right after the 8-byte header. Scaling 1 gives 2.55, which rounds to
    // 3.
    EXPECT_EQ(eight.substr(8, 5), std::string("\x00\x80\xFF\xFF\x03", 5));
    // 12-bit samples to 16-bit TIFF: 4095 becomes 65535, 2048 becomes 32776.
    const std::vector<uint8_t> twelve = {0xFF, 0x0F, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00};
    // 2048 * 65535 / 4095 is about 32775.5, which rounds to 32776 and is stored low byte first as
    // 0x08 0x80.
    EXPECT_EQ(saveWithSettings(dir, "b.tif", QUOR_I12, twelve, 4, {}).substr(8, 8),
              std::string("\xFF\xFF\x08\x80\x00\x00\x00\x00", 8));
    // 10-bit samples of a file with maxval 300: 300 and beyond become 65535, 150 becomes 32768.
    const std::vector<uint8_t> ten = {0x2C, 0x01, 0xFF, 0x03, 0x96, 0x00, 0x00, 0x00};
    // 150 * 65535 / 300 = 32767.5, which rounds up to 32768 and is stored as 0x00 0x80.
    EXPECT_EQ(saveWithSettings(dir, "c.tif", QUOR_I10, ten, 4, {300}).substr(8, 8),
              std::string("\xFF\xFF\xFF\xFF\x00\x80\x00\x00", 8));
    // A full 16-bit range is written as it is.
    const std::vector<uint8_t> sixteen = {0x34, 0x12, 0xFF, 0xFF};
    EXPECT_EQ(saveWithSettings(dir, "d.tif", QUOR_I16, sixteen, 2, {}).substr(8, 4), std::string("\x34\x12\xFF\xFF", 4));
}

TEST(SaveImage, ColourChannelsGoInTheOrderOfTheFileType)
{
    TempDir dir;
    const std::vector<uint8_t> pixel = {10, 20, 30, 0};
    // Red, green, blue rows: BMP stores blue first, PNM red first.
    EXPECT_EQ(saveWithSettings(dir, "a.bmp", QUOR_RGB8, pixel, 1, {}).substr(54, 3), "\x1E\x14\x0A");
    // The header "P6\n1\n1\n255\n" is 11 characters, so the pixel starts at byte 11.
    EXPECT_EQ(saveWithSettings(dir, "b.ppm", QUOR_RGB8, pixel, 1, {}).substr(11, 3), "\x0A\x14\x1E");
    // Blue, green, red rows.
    EXPECT_EQ(saveWithSettings(dir, "c.bmp", QUOR_BGR8, pixel, 1, {0, true}).substr(54, 3), "\x0A\x14\x1E");
    EXPECT_EQ(saveWithSettings(dir, "d.ppm", QUOR_BGR8, pixel, 1, {0, true}).substr(11, 3), "\x1E\x14\x0A");
    // Blue first from a file of maxval 100 to TIFF: swapped and scaled (10 -> 26, 20 -> 51, 30 -> 77).
    EXPECT_EQ(saveWithSettings(dir, "e.tif", QUOR_BGR8, pixel, 1, {100, true}).substr(8, 3), "\x4D\x33\x1A");
}

TEST(SaveImage, RefusalsAndWriterFailures)
{
    // Refusals come from the extension or the format; writer failures include a parent directory
    // that does not exist and 32-bit samples.
    const std::tuple<const char*, quorSurfaceFormat_t, quorStatus_t, const char*> cases[] = {
        {"g.bmp", QUOR_I12, QUOR_UNSUPPORTED_FORMAT, "BMP file is not support two byte per channel format.\n"},
        {"c.bmp", QUOR_RGB16, QUOR_UNSUPPORTED_FORMAT, "BMP file is not support two byte per channel format.\n"},
        {"c.ppm16", QUOR_RGB16, QUOR_UNSUPPORTED_FORMAT, "Input file has inappropriate extension\n"},
        {"c.gif", QUOR_RGB8, QUOR_UNSUPPORTED_FORMAT, "Input file has inappropriate extension\n"},
        {"c.jpg", QUOR_RGB16, QUOR_UNSUPPORTED_FORMAT,
         "JPEG file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n"},
        {"g.JPEG", QUOR_I12, QUOR_UNSUPPORTED_FORMAT,
         "JPEG file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n"},
        {"c.webp", QUOR_RGBA16, QUOR_UNSUPPORTED_FORMAT,
         "WebP file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n"},
        {"none/c.webp", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.png", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.jpg", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"x.pgm", QUOR_BGRX8, QUOR_IO_ERROR, "Unappropriate output file format. Set to PPM\nCould not save to file\n"},
        {"none/c.tif", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"c32.tif", QUOR_RGB32, QUOR_IO_ERROR, "Could not save to file\n"},
        {"c32.png", QUOR_RGB32, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.bmp", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.ppm", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
    };
    for (const auto& [name, format, status, message] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const Saved saved = save(dir, name, format);
        EXPECT_EQ(saved.status, status);
        EXPECT_EQ(saved.err, message);
        // Whether the save is refused or fails, no file, complete or partial, may be left in the
        // directory.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

}  // namespace
