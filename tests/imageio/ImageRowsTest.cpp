// Reading and writing by rows: bands of any size give the bytes of the whole
// read and write, on every file type that streams.
#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <memory>

#include "imageio/BmpFile.h"
#include "imageio/ImageRows.h"
#include "imageio/JpegFile.h"
#include "imageio/PngFile.h"
#include "imageio/PnmFile.h"
#include "imageio/TestFiles.h"
#include "imageio/TiffFile.h"

namespace {

using quor_test::TempDir;

// Rows a band: odd, so that no band count divides the heights below.
constexpr uint32_t kBand = 7;

// Reads the file in bands of kBand rows (the last one shorter) into one
// buffer, as a caller streaming it would see the rows.
quorStatus_t readInBands(quor_io::RowReaderOpen open, const std::string& path, quor_io::LoadedPixels& pixels,
                         std::vector<uint8_t>& bytes)
{
    std::unique_ptr<quor_io::RowReader> reader;
    // open fills pixels with the image's size and layout before any row is read; if open fails,
    // its status is returned unchanged.
    if (const quorStatus_t s = open(path, pixels, reader); s != QUOR_OK) return s;
    // Every case handed to this helper is expected to stream; the files that do not stream are
    // tested separately below.
    EXPECT_TRUE(reader->streams());
    bytes.assign(size_t{pixels.pitch} * pixels.height, 0xAB);  // padding not cleared would show
    for (uint32_t y = 0; y < pixels.height; y += kBand) {
        // With kBand 7 and height 23, bands start at rows 0, 7, 14 and 21, and the last holds 23 -
        // 21 = 2 rows.
        const uint32_t count = std::min(kBand, pixels.height - y);
        // Each band lands at row y's offset in the shared buffer, at the file's own pitch.
        if (const quorStatus_t s = reader->read(bytes.data() + size_t{y} * pixels.pitch, pixels.pitch, count);
            s != QUOR_OK)
            return s;
    }
    // finish is called after the last band and may still fill in pixels, which the caller then
    // compares field by field.
    return reader->finish(pixels);
}

// A P5 file of 16-bit samples (big-endian), which Pillow does not write.
void writeDeepPgm(const std::string& path, uint32_t width, uint32_t height)
{
    // A maxval of 65535 makes each sample two bytes.
    std::string file = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n65535\n";
    for (uint32_t i = 0; i < width * height; ++i) {
        // The value varies with position and row. For example, with width 33, i = 1 gives 2111 =
        // 0x083F, written as the bytes 0x08 0x3F, high byte first.
        const uint32_t value = (i * 2111 + i / width * 977) % 65536;
        file += static_cast<char>(value >> 8);
        file += static_cast<char>(value);
    }
    quor_test::writeFile(path, file);
}

TEST(ImageRows, ReadingInBandsGivesTheWholeReadsImage)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* mode;
        uint32_t width, height;
        quor_io::ImageReader load;
        quor_io::RowReaderOpen open;
        uint32_t denominator;  // asked of a reader that decodes at a reduced size
    };
    const Case cases[] = {
        {"rgb.ppm", "RGB", 37, 23, quor_io::loadPnm, quor_io::openPnmRows, 1},
        // Rows with padding, read one by one; 16-bit samples turned little-endian.
        {"gray16.pgm", "", 33, 19, quor_io::loadPnm, quor_io::openPnmRows, 1},
        {"gray.png", "L", 33, 19, quor_io::loadPng, quor_io::openPngRows, 1},
        {"rgb.png", "RGB", 37, 23, quor_io::loadPng, quor_io::openPngRows, 1},
        {"gray16.png", "I;16", 35, 22, quor_io::loadPng, quor_io::openPngRows, 1},
        {"palette.png", "P", 31, 17, quor_io::loadPng, quor_io::openPngRows, 1},
        {"rgb.jpg", "RGB", 37, 23, quor_io::loadJpeg, quor_io::openJpegRows, 1},
        {"gray.jpg", "L", 33, 29, quor_io::loadJpeg, quor_io::openJpegRows, 1},
        {"half.jpg", "RGB", 75, 61, quor_io::loadJpeg, quor_io::openJpegRows, 2},
        {"rgb.tif", "RGB", 37, 23, quor_io::loadTiff, quor_io::openTiffRows, 1},
        {"gray16.tif", "I;16", 33, 19, quor_io::loadTiff, quor_io::openTiffRows, 1},
        {"palette.tif", "P", 31, 17, quor_io::loadTiff, quor_io::openTiffRows, 1},
        // Bottom up: read from the end of the file backwards.
        {"rgb.bmp", "RGB", 37, 23, quor_io::loadBmp, quor_io::openBmpRows, 1},
        {"gray.bmp", "L", 33, 19, quor_io::loadBmp, quor_io::openBmpRows, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty mode marks the 16-bit PGM, which this test writes itself.
        if (*c.mode == '\0')
            writeDeepPgm(dir.file(c.name), c.width, c.height);
        else
            ASSERT_TRUE(quor_test::writeWithPillow(dir.file(c.name), c.mode, c.width, c.height));
        // The lambda returns the same denominator whatever the image size, and both readers get
        // it, so the whole and banded reads decode at the same scale.
        const quor_io::DecodeScale scale = [&c](uint32_t, uint32_t) { return c.denominator; };
        quor_io::LoadedPixels whole;
        whole.decodeScale = scale;
        ASSERT_EQ(c.load(dir.file(c.name), whole), QUOR_OK);
        quor_io::LoadedPixels banded;
        banded.decodeScale = scale;
        std::vector<uint8_t> bytes;
        // readInBands writes into bytes that were pre-filled with 0xAB. The comparison below
        // therefore also checks that the banded reader fills row padding as the whole read does.
        ASSERT_EQ(readInBands(c.open, dir.file(c.name), banded, bytes), QUOR_OK);
        EXPECT_EQ(banded.width, whole.width);
        EXPECT_EQ(banded.height, whole.height);
        EXPECT_EQ(banded.pitch, whole.pitch);
        EXPECT_EQ(banded.channels, whole.channels);
        EXPECT_EQ(banded.bits, whole.bits);
        EXPECT_EQ(banded.maxValue, whole.maxValue);
        EXPECT_EQ(banded.scaleDenominator, whole.scaleDenominator);
        // Compares pitch * height bytes, padding included.
        EXPECT_EQ(bytes, quor_test::bufferBytes(whole.data.get(), size_t{whole.pitch} * whole.height));
    }
}

TEST(ImageRows, FilesReadWholeOnlyDoNotStream)
{
    TempDir dir;
    // Its passes fill every row several times.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.ppm"), "RGB", 21, 13));
    // Runs the external converter at its fixed path; a nonzero exit stops the test before any
    // reader is opened.
    const quor_test::ProgramResult png = quor_test::runProgram("/usr/bin/pnmtopng", {"-interlace", dir.file("p.ppm")});
    ASSERT_EQ(png.exitCode, 0);
    quor_test::writeFile(dir.file("interlaced.png"), png.out);
    // Tiles span several rows.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("strips.tif"), "RGB", 21, 13));
    // Retiles the strip TIFF into 16 x 16 tiles with tiffcp.
    ASSERT_EQ(quor_test::runProgram("/usr/bin/tiffcp", {"-t", "-w", "16", "-l", "16", dir.file("strips.tif"),
                                                        dir.file("tiled.tif")}).exitCode, 0);
    // An Exif block after the pixels, which the first rows written would go without.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("exif.png"), "RGB", 21, 13));
    // Splices an eXIf chunk in just before the file's last 12 bytes, which places it after the
    // image data and ahead of the closing IEND chunk. The chunk's length and CRC are computed from
    // its body.
    const char* moveExif =
        "import sys, struct, zlib\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "body = b'MM\\x00\\x2a\\x00\\x00\\x00\\x08\\x00\\x00\\x00\\x00\\x00\\x00'\n"
        "chunk = struct.pack('>I', len(body)) + b'eXIf' + body + struct.pack('>I', zlib.crc32(b'eXIf' + body))\n"
        "open(sys.argv[1], 'wb').write(data[:-12] + chunk + data[-12:])\n";
    ASSERT_EQ(quor_test::runProgram("/usr/bin/python3", {"-c", moveExif, dir.file("exif.png")}).exitCode, 0);
    // Turned upright once decoded.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("turned.jpg"), "RGB", 21, 13, "{'orientation': 6}"));
    struct Case {
        const char* name;
        quor_io::RowReaderOpen open;
    };
    const Case cases[] = {{"interlaced.png", quor_io::openPngRows},
                          {"exif.png", quor_io::openPngRows},
                          {"tiled.tif", quor_io::openTiffRows},
                          {"turned.jpg", quor_io::openJpegRows}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quor_io::LoadedPixels pixels;
        std::unique_ptr<quor_io::RowReader> reader;
        // Opening must still succeed: these files are read whole, not refused.
        ASSERT_EQ(c.open(dir.file(c.name), pixels, reader), QUOR_OK);
        EXPECT_FALSE(reader->streams());
    }
}

// A width x height image of `channels` samples of `bytes` bytes, every byte
// different from its neighbours, rows padded to pitch.
std::vector<uint8_t> samples(uint32_t width, uint32_t height, uint32_t channels, uint32_t bytes, uint32_t pitch)
{
    // The vector starts zeroed, so bytes between the row width and the pitch stay zero.
    std::vector<uint8_t> data(size_t{pitch} * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t i = 0; i < width * channels * bytes; ++i)
            data[size_t{y} * pitch + i] = static_cast<uint8_t>((i * 7 + y * 13 + (i * y) % 5) & 0xFF);
    return data;
}

TEST(ImageRows, WritingInBandsGivesTheWholeWritesFile)
{
    TempDir dir;
    quor_io::ImageMetadata metadata;
    // A 200-byte profile of byte 7 is given to the colour PNG, JPEG and TIFF cases, so the
    // metadata the two writers produce is compared too.
    metadata.iccProfile.assign(200, 7);
    struct Case {
        const char* name;
        uint32_t channels, bytes, maxValue;
        int quality;
        const quor_io::ImageMetadata* metadata;
        quor_io::ImageWriter save;
        quor_io::RowWriterOpen open;
    };
    const Case cases[] = {
        {"rgb.ppm", 3, 1, 255, 90, nullptr, quor_io::savePnm, quor_io::openPnmWriter},
        // Samples clamped to the maxval, and written big-endian.
        {"gray12.pgm", 1, 2, 4095, 90, nullptr, quor_io::savePnm, quor_io::openPnmWriter},
        {"rgb.png", 3, 1, 255, 90, &metadata, quor_io::savePng, quor_io::openPngWriter},
        {"gray16.png", 1, 2, 65535, 90, nullptr, quor_io::savePng, quor_io::openPngWriter},
        {"rgb.jpg", 3, 1, 255, 90, &metadata, quor_io::saveJpeg, quor_io::openJpegWriter},
        {"gray.jpg", 1, 1, 255, 97, nullptr, quor_io::saveJpeg, quor_io::openJpegWriter},
        {"rgb.tif", 3, 1, 255, 90, &metadata, quor_io::saveTiff, quor_io::openTiffWriter},
        {"gray16.tif", 1, 2, 65535, 90, nullptr, quor_io::saveTiff, quor_io::openTiffWriter},
    };
    const uint32_t width = 45, height = 31;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rounds the row up to a multiple of 4 bytes and adds 4 more. For 45 RGB samples of 1
        // byte: 135, then 136, then 140. For the 16-bit gray rows: 90, 92, then 96. The extra
        // bytes make a writer that ignores the pitch produce a different file.
        const uint32_t pitch = (width * c.channels * c.bytes + 3) / 4 * 4 + 4;
        const std::vector<uint8_t> data = samples(width, height, c.channels, c.bytes, pitch);
        quor_io::PixelsToSave image = quor_test::pixelsOf(data.data(), width, height, pitch, c.channels, 8 * c.bytes);
        image.maxValue = c.maxValue;
        image.quality = c.quality;
        image.metadata = c.metadata;
        // The whole-image writer makes the reference file.
        ASSERT_EQ(c.save(dir.file(std::string("whole_") + c.name), image), QUOR_OK);

        std::unique_ptr<quor_io::RowWriter> writer;
        const std::string banded = dir.file(std::string("banded_") + c.name);
        ASSERT_EQ(c.open(banded, image, writer), QUOR_OK);
        for (uint32_t y = 0; y < height; y += kBand)
            ASSERT_TRUE(writer->write(data.data() + size_t{y} * pitch, pitch, std::min(kBand, height - y)));
        ASSERT_TRUE(writer->commit());
        // The files must match byte for byte, headers and metadata included, not just their
        // pixels.
        EXPECT_EQ(quor_test::readFile(banded), quor_test::readFile(dir.file(std::string("whole_") + c.name)));
    }
}

TEST(ImageRows, AnUnfinishedFileIsNotLeft)
{
    TempDir dir;
    const uint32_t width = 16, height = 12;
    // The pitch equals the row width of 48 bytes, with no padding.
    const std::vector<uint8_t> data = samples(width, height, 3, 1, width * 3);
    const quor_io::PixelsToSave image = quor_test::pixelsOf(data.data(), width, height, width * 3, 3);
    const quor_io::RowWriterOpen opens[] = {quor_io::openPnmWriter, quor_io::openPngWriter, quor_io::openJpegWriter,
                                            quor_io::openTiffWriter};
    for (const quor_io::RowWriterOpen open : opens) {
        std::unique_ptr<quor_io::RowWriter> writer;
        // Each writer reuses the path "cut", which must be gone again before the next pass.
        ASSERT_EQ(open(dir.file("cut"), image, writer), QUOR_OK);
        ASSERT_TRUE(writer->write(data.data(), width * 3, height - 1));
        // One row short: the file cannot be completed, and goes.
        EXPECT_FALSE(writer->commit());
        // Destroying the writer after the failed commit must leave no file behind, not even a
        // partial one.
        writer.reset();
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// The JPEG writer gives the bytes TurboJPEG's one-call compression gives,
// which results were written with before: the same files for the same images.
TEST(ImageRows, JpegFilesAreTurboJpegsBytes)
{
    TempDir dir;
    const uint32_t width = 53, height = 37;
    for (const uint32_t channels : {1u, 3u}) {
        // Rows are unpadded at width * channels, the same pitch that tjCompress2 is given.
        const std::vector<uint8_t> data = samples(width, height, channels, 1, width * channels);
        for (const int quality : {10, 90, 96, 100}) {
            SCOPED_TRACE(std::to_string(channels) + " channels, quality " + std::to_string(quality));
            quor_io::PixelsToSave image = quor_test::pixelsOf(data.data(), width, height, width * channels, channels);
            image.quality = quality;
            ASSERT_EQ(quor_io::saveJpeg(dir.file("q.jpg"), image), QUOR_OK);

            tjhandle handle = tjInitCompress();
            ASSERT_NE(handle, nullptr);
            unsigned char* encoded = nullptr;
            unsigned long size = 0;
            const bool gray = channels == 1;
            // Colour uses 4:2:0 subsampling and gray uses TJSAMP_GRAY, with no flags; saveJpeg's
            // output must match these settings.
            const int status =
                tjCompress2(handle, data.data(), static_cast<int>(width), static_cast<int>(width * channels),
                            static_cast<int>(height), gray ? TJPF_GRAY : TJPF_RGB, &encoded, &size,
                            gray ? TJSAMP_GRAY : TJSAMP_420, quality, 0);
            // The bytes are copied out and the buffer freed before the status is asserted, since a
            // failing ASSERT returns from the test and would skip tjFree and tjDestroy.
            const std::string expected(reinterpret_cast<const char*>(encoded), size);
            tjFree(encoded);
            tjDestroy(handle);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(quor_test::readFile(dir.file("q.jpg")), expected);
        }
    }
}

}  // namespace
