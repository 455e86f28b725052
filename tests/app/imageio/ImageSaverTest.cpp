// Saving by extension: the writer, the layout from the format, the renaming notices and the refusals.
#include <gtest/gtest.h>

#include "app/imageio/ImageSaver.h"
#include "app/imageio/TestFiles.h"
#include "app/imageio/TiffFile.h"

namespace {

using quor_test::TempDir;

// Holds the outcome of one save. The path starts as the asked-for name and is later compared with
// the renamed one, so saveImage must write the name it used back into it.
struct Saved {
    quorStatus_t status;
    std::string path;
    std::string err;
};

// Saves a 5 x 2 image of the format (pitch 32, enough for every format) as name.
Saved save(const TempDir& dir, const std::string& name, quorSurfaceFormat_t format)
{
    // The 64 bytes cover 2 rows at pitch 32. The buffer is static, so every call reads the same
    // bytes.
    static const std::vector<uint8_t> data(64, 9);
    Saved saved{QUOR_OK, dir.file(name), ""};
    testing::internal::CaptureStderr();
    saved.status = quor_app::saveImage(saved.path, data.data(), format, 2, 5, 32);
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
    // Grey formats are written as PGM and colour formats as PPM, whatever extension was asked for.
    // The rest of the name keeps its letter case (OUT.PPM becomes OUT.PGM), and the maxval follows
    // the bits: 12 bits give 4095, 16 bits give 65535.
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
        // For BMP the file size is checked: 54 + 1024 palette + 2 rows of 5 bytes padded to 8
        // gives 1094, and 54 + 2 rows of 15 padded to 16 gives 86. For TIFF the first directory
        // offset is checked: 8 header bytes plus D, so 68 and 18.
        EXPECT_EQ(quor_test::readFile(dir.file(c.writtenAs)).substr(0, c.start.size()), c.start);
        // There is exactly one entry: nothing is left under the asked-for name and no temporary
        // file remains.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    }
}

TEST(SaveImage, TwelveBitColourTiffHasSixteenBitSamples)
{
    TempDir dir;
    ASSERT_EQ(save(dir, "c.tif", QUOR_RGB12).status, QUOR_OK);
    // The file is read back with the program's own TIFF reader, which reports the stored bit
    // depth.
    const quor_test::LoadedImage image = quor_test::loadWith(quor_app::loadTiff, dir.file("c.tif"));
    ASSERT_EQ(image.status, QUOR_OK);
    EXPECT_EQ(image.bits, 16u);
    EXPECT_EQ(image.channels, 3u);
}

TEST(SaveImage, RefusalsAndWriterFailures)
{
    // BMP refuses two-byte formats, and unknown extensions are refused. BGRX8 to .pgm gets the PPM
    // notice before the write fails, and a missing folder fails for each writer.
    const std::tuple<const char*, quorSurfaceFormat_t, quorStatus_t, const char*> cases[] = {
        {"g.bmp", QUOR_I12, QUOR_UNSUPPORTED_FORMAT, "BMP file is not support two byte per channel format.\n"},
        {"c.bmp", QUOR_RGB16, QUOR_UNSUPPORTED_FORMAT, "BMP file is not support two byte per channel format.\n"},
        {"c.ppm16", QUOR_RGB16, QUOR_UNSUPPORTED_FORMAT, "Input file has inappropriate extension\n"},
        {"c.jpg", QUOR_RGB8, QUOR_UNSUPPORTED_FORMAT, "Input file has inappropriate extension\n"},
        {"x.pgm", QUOR_BGRX8, QUOR_IO_ERROR, "Unappropriate output file format. Set to PPM\nCould not save to file\n"},
        {"none/c.tif", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.bmp", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
        {"none/c.ppm", QUOR_RGB8, QUOR_IO_ERROR, "Could not save to file\n"},
    };
    for (const auto& [name, format, status, message] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        const Saved saved = save(dir, name, format);
        EXPECT_EQ(saved.status, status);
        EXPECT_EQ(saved.err, message);
        // No failing case leaves any file, partial or renamed.
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

}  // namespace
