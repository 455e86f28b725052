// TIFF reading through libtiff and our own single-strip writer.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "imageio/LittleEndian.h"
#include "imageio/TestFiles.h"
#include "imageio/TiffFile.h"
#include "support/RunProgram.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

// Every TIFF test loads through loadWith and loadTiff, so status, dimensions, alpha flag and
// buffer arrive together.
LoadedImage load(const std::string& path) { return quor_test::loadWith(quor_io::loadTiff, path); }

// Describes a TIFF written with libtiff for the reader to take apart.
struct TiffLayout {
    // The case tables fill these fields by position, in declaration order: width, height, samples,
    // bits, tile sizes, planar, pages, compression, photometric, sample format. Reordering them
    // silently changes every case.
    uint32_t width = 5, height = 3;
    uint16_t samples = 1, bits = 8;
    uint32_t tileWidth = 0, tileLength = 0;  // 0: strips of one row each
    uint16_t planar = PLANARCONFIG_CONTIG;
    // Each page is written with the same tags and pixels, ending with its own directory.
    int pages = 1;
    uint16_t compression = COMPRESSION_NONE;
    int photometric = -1;  // -1: MinIsBlack for one sample, RGB for more
    uint16_t sampleFormat = SAMPLEFORMAT_UINT;
};

// The colour map of the palette files: index i is red i, green 255 - i, blue 7i mod 256.
std::array<uint8_t, 3> paletteColour(uint32_t index)
{
    // With 8-bit indices, i runs from 0 to 255. For example, index 3 gives (3, 252, 21).
    return {static_cast<uint8_t>(index), static_cast<uint8_t>(255 - index), static_cast<uint8_t>(index * 7 % 256)};
}

// Byte i of the packed image row y.
uint8_t patternByte(uint32_t y, uint64_t i) { return static_cast<uint8_t>(y * 31 + i * 7 + i / 251); }

// The bits of a row, rounded up to whole bytes, computed in 64 bits. For example, 5 RGB pixels at
// 8 bits take 15 bytes, and 16 one-bit samples take 2.
uint64_t packedRowBytes(const TiffLayout& layout)
{
    return (uint64_t{layout.width} * layout.samples * layout.bits + 7) / 8;
}

// The packed rows of the pattern, each padded to the reader's pitch with zeros.
std::vector<uint8_t> expectedImage(const TiffLayout& layout, uint32_t pitch)
{
    // The buffer starts at zero, so the bytes between the packed row and the pitch stay zero, as
    // the reader must leave them.
    std::vector<uint8_t> image(size_t{pitch} * layout.height, 0);
    for (uint32_t y = 0; y < layout.height; ++y)
        for (uint64_t i = 0; i < packedRowBytes(layout); ++i) image[y * pitch + i] = patternByte(y, i);
    return image;
}

void writeTiff(const std::string& path, const TiffLayout& layout)
{
    // An ASSERT inside this void helper returns only from the helper. The calling test carries on
    // and then fails at its own load.
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    for (int page = 0; page < layout.pages; ++page) {
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, layout.width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, layout.height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, layout.bits);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, layout.planar);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, layout.compression);
        // An explicit photometric value wins. Otherwise 3 or more samples are tagged RGB, and 1 or
        // 2 are tagged MinIsBlack.
        const uint16_t photometric = layout.photometric >= 0 ? static_cast<uint16_t>(layout.photometric)
                                     : layout.samples >= 3    ? PHOTOMETRIC_RGB
                                                              : PHOTOMETRIC_MINISBLACK;
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, layout.sampleFormat);
        // YCbCr layouts are given 1 × 1 subsampling, so their rows are written without chroma
        // subsampling.
        if (photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        if (photometric == PHOTOMETRIC_PALETTE) {
            // One map entry per index value, 2^bits of them: 256 at 8 bits and 65536 at 16 bits.
            // Multiplying by 257 stretches 0..255 to libtiff's 16-bit map range, so 255 becomes
            // 65535.
            const uint32_t entries = 1u << layout.bits;
            std::vector<uint16_t> map[3];
            for (uint32_t i = 0; i < entries; ++i)
                for (int c = 0; c < 3; ++c) map[c].push_back(static_cast<uint16_t>(paletteColour(i)[c] * 257));
            TIFFSetField(tiff, TIFFTAG_COLORMAP, map[0].data(), map[1].data(), map[2].data());
        }
        if (layout.planar == PLANARCONFIG_SEPARATE || layout.tileWidth != 0) {
            // These layouts only need to be refused or read; their content is written as zeros.
            if (layout.tileWidth != 0) {
                TIFFSetField(tiff, TIFFTAG_TILEWIDTH, layout.tileWidth);
                TIFFSetField(tiff, TIFFTAG_TILELENGTH, layout.tileLength);
            }
        } else {
            // With one row per strip, rows can be written in order with TIFFWriteScanline.
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 1);
        }
        if (layout.tileWidth != 0) {
            // Each tile holds the pattern of the image lines and columns it covers.
            const uint64_t pixelBytes = uint64_t{layout.samples} * layout.bits / 8;
            // libtiff sizes the tile buffer. Each tile is cleared before filling, so the parts
            // past the image's right or bottom edge are zeros.
            std::vector<uint8_t> tile(static_cast<size_t>(TIFFTileSize(tiff)), 0);
            for (uint32_t y = 0; y < layout.height; y += layout.tileLength) {
                for (uint32_t x = 0; x < layout.width; x += layout.tileWidth) {
                    std::fill(tile.begin(), tile.end(), 0);
                    // Only rows inside the image and the columns left are filled. At width 40 with
                    // 16-wide tiles, x = 32 leaves 8 columns. The byte index x × pixelBytes + b is
                    // the position in the full packed row, so the reassembled rows equal
                    // expectedImage.
                    for (uint32_t i = 0; i < layout.tileLength && y + i < layout.height; ++i)
                        for (uint64_t b = 0; b < std::min(layout.tileWidth, layout.width - x) * pixelBytes; ++b)
                            tile[i * layout.tileWidth * pixelBytes + b] = patternByte(y + i, x * pixelBytes + b);
                    // TIFFWriteTile returns -1 on failure, so any non-negative count passes.
                    ASSERT_GE(TIFFWriteTile(tiff, tile.data(), x, y, 0, 0), 0);
                }
            }
        } else {
            // With separate planes, every plane is written with the same row pattern, once per
            // plane index.
            const uint16_t planes = layout.planar == PLANARCONFIG_SEPARATE ? layout.samples : 1;
            // TIFFScanlineSize gives the bytes of one row for the tags set so far. With separate
            // planes, that row holds a single sample per pixel.
            std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tiff)), 0);
            for (uint16_t plane = 0; plane < planes; ++plane) {
                for (uint32_t y = 0; y < layout.height; ++y) {
                    for (size_t i = 0; i < row.size(); ++i) row[i] = patternByte(y, i);
                    ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, plane), 0);
                }
            }
        }
        // Each call ends one page, so the next loop pass starts a new directory. This is how the
        // multi-page file gets its count.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
}

TEST(TiffLoad, StripsAndTilesGiveThePackedRows)
{
    struct Case {
        const char* name;
        TiffLayout layout;
        uint32_t pitch;
    };
    // Each pitch is the packed row rounded up to a multiple of 4. 5 × 3 = 15 gives 16; 5 × 2 = 10
    // gives 12; 3 × 3 × 2 = 18 gives 20; 9 × 3 = 27 gives 28; 33 × 2 = 66 gives 68. Rows of 1000,
    // 120 and 20 bytes already fit. The tiled cases leave partial tiles at the right and bottom
    // edges.
    const Case cases[] = {
        {"8-bit RGB strips, width 5", {5, 3, 3, 8}, 16},
        {"16-bit gray strips", {5, 2, 1, 16}, 12},
        {"16-bit RGB strips", {3, 2, 3, 16}, 20},
        {"tiled 1000 x 700 with 256 x 256 tiles", {1000, 700, 1, 8, 256, 256}, 1000},
        {"tiled RGB with partial tiles both ways", {40, 20, 3, 8, 16, 16}, 120},
        {"tile wider than the image", {10, 5, 1, 16, 16, 16}, 20},
        {"deflate-compressed strips", {9, 4, 3, 8, 0, 0, PLANARCONFIG_CONTIG, 1, COMPRESSION_ADOBE_DEFLATE}, 28},
        {"deflate-compressed tiles", {33, 17, 1, 16, 16, 16, PLANARCONFIG_CONTIG, 1, COMPRESSION_ADOBE_DEFLATE}, 68},
        {"gray tagged as a colour filter array, as our writer once tagged it",
         {5, 3, 1, 8, 0, 0, PLANARCONFIG_CONTIG, 1, COMPRESSION_NONE, PHOTOMETRIC_CFA}, 8},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites t.tif in place. The load reads only the file that case just wrote.
        writeTiff(dir.file("t.tif"), c.layout);
        const LoadedImage image = load(dir.file("t.tif"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, c.layout.width);
        EXPECT_EQ(image.height, c.layout.height);
        EXPECT_EQ(image.bits, c.layout.bits);
        EXPECT_EQ(image.channels, c.layout.samples);
        EXPECT_EQ(image.pitch, c.pitch);
        // The whole buffer is compared, padding included, so padding must be zero and tile seams
        // must line up.
        EXPECT_EQ(image.bytes(), expectedImage(c.layout, c.pitch));
    }
}

// The image an independent reader (netpbm's tifftopnm) makes of the file, as plain samples.
std::vector<int> samplesByNetpbm(const TempDir& dir, const std::string& path)
{
    // EXPECT rather than ASSERT, because gtest allows ASSERT only in functions that return void,
    // and this one returns the samples.
    const quor_test::ProgramResult pnm = quor_test::runProgram("/usr/bin/tifftopnm", {path});
    EXPECT_EQ(pnm.exitCode, 0) << pnm.err;
    quor_test::writeFile(dir.file("netpbm.pnm"), pnm.out);
    return quor_test::plainSamples(quor_test::runProgram("/usr/bin/pnmtoplainpnm", {dir.file("netpbm.pnm")}).out);
}

// Reads one byte per sample and skips each row's padding, so it suits only 8-bit images. This is
// why the netpbm comparisons below are limited to 8 bits.
std::vector<int> pixelSamples(const LoadedImage& image)
{
    std::vector<int> samples;
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t i = 0; i < image.width * image.channels; ++i) samples.push_back(image.buffer[y * image.pitch + i]);
    return samples;
}

TEST(TiffLoad, PaletteImagesAreExpandedToTheirColours)
{
    TempDir dir;
    // Tile size 0 writes strips, and 16 writes 16 × 16 tiles. With 37 × 20 pixels, the tiles are
    // partial in both directions.
    for (uint32_t tile : {0u, 16u}) {
        SCOPED_TRACE(tile);
        TiffLayout layout{37, 20, 1, 8, tile, tile};
        layout.photometric = PHOTOMETRIC_PALETTE;
        writeTiff(dir.file("palette.tif"), layout);
        const LoadedImage image = load(dir.file("palette.tif"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, 3u);
        EXPECT_EQ(image.bits, 8u);
        // The 8-bit indices expand to three bytes per pixel: 37 × 3 = 111, padded to 112.
        EXPECT_EQ(image.pitch, 112u);
        std::vector<uint8_t> expected(size_t{image.pitch} * layout.height, 0);
        for (uint32_t y = 0; y < layout.height; ++y)
            for (uint32_t x = 0; x < layout.width; ++x) {
                // Each pixel's index is its pattern byte, because an 8-bit palette row holds one
                // byte per pixel.
                const auto colour = paletteColour(patternByte(y, x));
                std::copy(colour.begin(), colour.end(), expected.begin() + y * image.pitch + 3 * x);
            }
        EXPECT_EQ(image.bytes(), expected);
        EXPECT_EQ(pixelSamples(image), samplesByNetpbm(dir, dir.file("palette.tif")));
    }
}

TEST(TiffLoad, PalettesOfOtherDepthsAreRefusedWithAMessage)
{
    TempDir dir;
    // A 16-bit palette makes writeTiff build a 65536-entry colour map, which the reader must
    // refuse before expanding anything.
    TiffLayout layout{16, 2, 1, 16};
    layout.photometric = PHOTOMETRIC_PALETTE;
    writeTiff(dir.file("deep.tif"), layout);
    testing::internal::CaptureStderr();
    const LoadedImage image = load(dir.file("deep.tif"));
    // The message is compared exactly, so no other output may reach stderr during the load.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TIFF palette images of 16 bits are not supported\n");
    EXPECT_EQ(image.status, QUOR_IO_ERROR);
    EXPECT_EQ(image.buffer, nullptr);
}

TEST(TiffLoad, GrayWithZeroAsWhiteIsReadWithZeroAsBlack)
{
    TempDir dir;
    for (uint16_t bits : {uint16_t{8}, uint16_t{16}}) {
        SCOPED_TRACE(bits);
        TiffLayout layout{7, 3, 1, bits};
        layout.photometric = PHOTOMETRIC_MINISWHITE;
        writeTiff(dir.file("white.tif"), layout);
        const LoadedImage image = load(dir.file("white.tif"));
        ASSERT_EQ(image.status, QUOR_OK);
        std::vector<uint8_t> expected = expectedImage(layout, image.pitch);
        // Inverting every byte turns a value v into max − v at both depths. For example, the
        // 16-bit 0x1234 becomes 0xEDCB = 65535 − 0x1234. Only the packed bytes are inverted; the
        // padding stays zero.
        for (uint32_t y = 0; y < layout.height; ++y)
            for (uint32_t i = 0; i < packedRowBytes(layout); ++i) expected[y * image.pitch + i] ^= 0xFF;
        EXPECT_EQ(image.bytes(), expected);
        // The netpbm cross-check runs only at 8 bits, because pixelSamples reads one byte per
        // sample.
        if (bits == 8) {
            EXPECT_EQ(pixelSamples(image), samplesByNetpbm(dir, dir.file("white.tif")));
        }
    }
}

TEST(TiffLoad, MultiPageFileIsRefusedWithTheCount)
{
    TempDir dir;
    TiffLayout layout;
    // Three directories must be refused as a whole, with the count in the message, rather than
    // loading the first page.
    layout.pages = 3;
    writeTiff(dir.file("pages.tif"), layout);
    testing::internal::CaptureStderr();
    const LoadedImage image = load(dir.file("pages.tif"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Number of directories more than 1 (3)\n");
    EXPECT_EQ(image.status, QUOR_IO_ERROR);
    EXPECT_EQ(image.buffer, nullptr);
}

TEST(TiffLoad, RefusesLayoutsItCannotDeliver)
{
    // Builds each case from the default 5 × 3, one-sample, 8-bit layout with a single change.
    auto with = [](std::function<void(TiffLayout&)> change) {
        TiffLayout layout;
        change(layout);
        return layout;
    };
    // The 1-bit case uses width 16, so each packed row is exactly 2 bytes. The gray and palette
    // cases give sample counts that do not fit their photometric interpretation.
    const std::pair<const char*, TiffLayout> cases[] = {
        {"separate planes", with([](TiffLayout& s) { s.samples = 3; s.planar = PLANARCONFIG_SEPARATE; })},
        {"12 bits per sample", with([](TiffLayout& s) { s.bits = 12; })},
        {"1 bit per sample", with([](TiffLayout& s) { s.bits = 1; s.width = 16; })},
        {"gray with 3 extra samples", with([](TiffLayout& s) { s.samples = 4; s.photometric = PHOTOMETRIC_MINISBLACK; })},
        {"RGB with 2 extra samples", with([](TiffLayout& s) { s.samples = 5; })},
        {"gray with 3 samples", with([](TiffLayout& s) { s.samples = 3; s.photometric = PHOTOMETRIC_MINISBLACK; })},
        {"palette with 3 samples", with([](TiffLayout& s) { s.samples = 3; s.photometric = PHOTOMETRIC_PALETTE; })},
    };
    TempDir dir;
    for (const auto& [name, layout] : cases) {
        SCOPED_TRACE(name);
        writeTiff(dir.file("r.tif"), layout);
        testing::internal::CaptureStderr();  // libtiff's warnings about some of these layouts
        const LoadedImage image = load(dir.file("r.tif"));
        // Ends the capture begun above, so the next case can start its own. The text is dropped
        // because only the status and the missing buffer matter here.
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(image.status, QUOR_IO_ERROR);
        EXPECT_EQ(image.buffer, nullptr);
    }
}

// A width x 1 TIFF of the samples given (8 or 16 bits), gray or RGB by the
// count, with one extra sample of the meaning given.
void writeAlphaTiff(const std::string& path, uint16_t samples, uint16_t bits, uint16_t meaning,
                    const std::vector<uint16_t>& values)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    // The pixel count is the number of values divided by the samples. For example, 12 values of 4
    // samples give 3 pixels in the single row.
    const auto width = static_cast<uint32_t>(values.size() / samples);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 1);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Four samples mean RGB plus alpha; otherwise the two samples are gray plus alpha.
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, samples == 4 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    // One extra sample, the last in each pixel, is tagged associated (premultiplied) or
    // unassociated alpha.
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &meaning);
    std::vector<uint8_t> row;
    // 16-bit values are put into the row low byte first.
    for (uint16_t value : values) {
        row.push_back(static_cast<uint8_t>(value));
        if (bits == 16) row.push_back(static_cast<uint8_t>(value >> 8));
    }
    ASSERT_GE(TIFFWriteScanline(tiff, row.data(), 0, 0), 0);
    TIFFClose(tiff);
}

TEST(TiffLoad, AlphaIsReadStraight)
{
    // The expected values are worked out from the stored ones. 50, 100 and 150 under alpha 200
    // give 50 × 255 / 200 = 63.75, rounded to 64, then 127.5 to 128 and 191.25 to 191. At 16 bits,
    // 10000 × 65535 / 40000 = 16383.75 gives 16384. Gray 250 under alpha 100 would be 637.5, and
    // is read as 255, the top of the range.
    struct Case {
        const char* name;
        uint16_t samples, bits, meaning;
        std::vector<uint16_t> stored, read;
    };
    // Premultiplied colours are divided by their alpha, rounded, and are 0
    // where alpha is 0; straight ones are taken as they are.
    const Case cases[] = {
        {"RGBA 8, associated", 4, 8, EXTRASAMPLE_ASSOCALPHA, {50, 100, 150, 200, 7, 7, 7, 0, 9, 8, 7, 255},
         {64, 128, 191, 200, 0, 0, 0, 0, 9, 8, 7, 255}},
        {"RGBA 8, unassociated", 4, 8, EXTRASAMPLE_UNASSALPHA, {50, 100, 150, 200, 7, 7, 7, 0},
         {50, 100, 150, 200, 7, 7, 7, 0}},
        {"RGBA 16, associated", 4, 16, EXTRASAMPLE_ASSOCALPHA, {10000, 20000, 40000, 40000, 3, 4, 5, 0},
         {16384, 32768, 65535, 40000, 0, 0, 0, 0}},
        {"RGBA 16, unassociated", 4, 16, EXTRASAMPLE_UNASSALPHA, {10000, 20000, 40000, 40000},
         {10000, 20000, 40000, 40000}},
        {"gray and alpha 8, associated", 2, 8, EXTRASAMPLE_ASSOCALPHA, {100, 200, 250, 100}, {128, 200, 255, 100}},
        {"gray and alpha 16, unassociated", 2, 16, EXTRASAMPLE_UNASSALPHA, {1, 65535, 65535, 1}, {1, 65535, 65535, 1}},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeAlphaTiff(dir.file("a.tif"), c.samples, c.bits, c.meaning, c.stored);
        const LoadedImage image = load(dir.file("a.tif"));
        ASSERT_EQ(image.status, QUOR_OK);
        // Both kinds of alpha set the flag. Only the colour samples are treated differently.
        EXPECT_TRUE(image.alpha);
        EXPECT_EQ(image.channels, c.samples);
        EXPECT_EQ(image.bits, c.bits);
        // loadedSamples reads 16-bit samples low byte first and skips padding, so the expected
        // list holds only real samples.
        EXPECT_EQ(quor_test::loadedSamples(image), std::vector<int>(c.read.begin(), c.read.end()));
    }
}

TEST(TiffLoad, SignedAndFloatingPointSamplesAreRefusedNamingTheirFormat)
{
    struct Case {
        uint16_t format, bits;
        const char* message;
    };
    const Case cases[] = {
        {SAMPLEFORMAT_INT, 8, "TIFF sample format 2 (signed integer) is not supported\n"},
        {SAMPLEFORMAT_INT, 16, "TIFF sample format 2 (signed integer) is not supported\n"},
        {SAMPLEFORMAT_IEEEFP, 16, "TIFF sample format 3 (floating point) is not supported\n"},
        {SAMPLEFORMAT_IEEEFP, 32, "TIFF sample format 3 (floating point) is not supported\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message + std::to_string(c.bits));
        // A 6 × 2 RGB layout. For the 32-bit floating-point case, writeTiff writes three 32-bit
        // samples per pixel.
        TiffLayout layout{6, 2, 3, c.bits};
        layout.sampleFormat = c.format;
        writeTiff(dir.file("s.tif"), layout);
        testing::internal::CaptureStderr();
        const LoadedImage image = load(dir.file("s.tif"));
        // An exact match, so the reader's message must be the only text on stderr while loading.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(image.status, QUOR_IO_ERROR);
        EXPECT_EQ(image.buffer, nullptr);
    }
}

TEST(TiffLoad, InterpretationsItDoesNotConvertAreRefusedByName)
{
    struct Case {
        int photometric;
        uint16_t samples;
        const char* message;
    };
    // The numbers in the messages are the photometric tag values. CIELab is refused with one
    // sample as with three, so the interpretation is checked whatever the sample count. These
    // files are uncompressed, so YCbCr is refused with the JPEG-only message.
    const Case cases[] = {
        {PHOTOMETRIC_CIELAB, 3, "TIFF photometric interpretation 8 (CIELab) is not supported\n"},
        {PHOTOMETRIC_CIELAB, 1, "TIFF photometric interpretation 8 (CIELab) is not supported\n"},
        {PHOTOMETRIC_ICCLAB, 3, "TIFF photometric interpretation 9 (ICCLab) is not supported\n"},
        {PHOTOMETRIC_SEPARATED, 4, "TIFF photometric interpretation 5 (Separated) is not supported\n"},
        {PHOTOMETRIC_YCBCR, 3, "TIFF photometric interpretation 6 (YCbCr) is supported only with JPEG compression\n"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        TiffLayout layout{6, 2, c.samples, 8};
        layout.photometric = c.photometric;
        writeTiff(dir.file("p.tif"), layout);
        testing::internal::CaptureStderr();
        const LoadedImage image = load(dir.file("p.tif"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
        EXPECT_EQ(image.status, QUOR_IO_ERROR);
        EXPECT_EQ(image.buffer, nullptr);
    }
}

// A colour gradient smooth enough for JPEG to keep within a few levels.
std::array<uint8_t, 3> gradientColour(uint32_t x, uint32_t y)
{
    // Across the 40 × 24 test image, the values stay in range: red from 30 to 225, green from 220
    // down to 82, blue from 90 to 237. None of them wraps around in uint8_t.
    return {static_cast<uint8_t>(30 + 5 * x), static_cast<uint8_t>(220 - 6 * y),
            static_cast<uint8_t>(90 + 2 * x + 3 * y)};
}

// The gradient as JPEG-compressed YCbCr, which libtiff's codec makes of RGB
// rows; in strips of 16 rows or in 16 x 16 tiles.
void writeYCbCrJpeg(const std::string& path, uint32_t width, uint32_t height, bool tiled, uint16_t subsampling)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    // The same factor applies horizontally and vertically: 1 keeps full chroma, and 2 halves it
    // both ways.
    TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, subsampling, subsampling);
    TIFFSetField(tiff, TIFFTAG_JPEGQUALITY, 95);
    TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
    // 16 is a multiple of 16, which TIFF requires for tile sizes, and of both subsampling factors
    // tested.
    constexpr uint32_t kBlock = 16;
    if (tiled) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, kBlock);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, kBlock);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kBlock);
    }
    // A strip spans the full width, so for strips the inner loop runs once per 16 rows.
    const uint32_t blockWidth = tiled ? kBlock : width;
    // The block always holds kBlock full rows, even for a last strip that is shorter.
    std::vector<uint8_t> block(size_t{3} * blockWidth * kBlock);
    for (uint32_t y = 0; y < height; y += kBlock) {
        for (uint32_t x = 0; x < width; x += blockWidth) {
            // Lines and columns beyond the image repeat its edge, as encoders pad.
            for (uint32_t i = 0; i < kBlock; ++i)
                for (uint32_t j = 0; j < blockWidth; ++j) {
                    // Positions past the edge take the nearest edge pixel. With width 40 and a
                    // tile at x = 32, columns 40 to 47 repeat column 39.
                    const auto colour = gradientColour(std::min(x + j, width - 1), std::min(y + i, height - 1));
                    std::copy(colour.begin(), colour.end(), block.begin() + 3 * (i * blockWidth + j));
                }
            // A tile is written whole. A strip is given only the rows it really has: the last
            // strip of 24 rows holds 8, so 3 × 40 × 8 = 960 bytes.
            const tmsize_t written =
                tiled ? TIFFWriteTile(tiff, block.data(), x, y, 0, 0)
                      : TIFFWriteEncodedStrip(tiff, TIFFComputeStrip(tiff, y, 0), block.data(),
                                              static_cast<tmsize_t>(3 * width * std::min(kBlock, height - y)));
            ASSERT_GE(written, 0);
        }
    }
    ASSERT_TRUE(TIFFWriteDirectory(tiff));
    TIFFClose(tiff);
}

TEST(TiffLoad, JpegCompressedYCbCrIsReadAsRgb)
{
    TempDir dir;
    const uint32_t width = 40, height = 24;
    for (const bool tiled : {false, true}) {
        for (const uint16_t subsampling : {uint16_t{1}, uint16_t{2}}) {
            SCOPED_TRACE(std::string(tiled ? "tiles" : "strips") + ", subsampling " + std::to_string(subsampling));
            writeYCbCrJpeg(dir.file("ycbcr.tif"), width, height, tiled, subsampling);
            const LoadedImage image = load(dir.file("ycbcr.tif"));
            ASSERT_EQ(image.status, QUOR_OK);
            EXPECT_EQ(image.channels, 3u);
            EXPECT_EQ(image.bits, 8u);
            // There is no padding, since 40 × 3 = 120 is already a multiple of 4. This is an
            // ASSERT because the indexing below depends on it.
            ASSERT_EQ(image.pitch, 120u);
            int worst = 0;
            for (uint32_t y = 0; y < height; ++y)
                for (uint32_t x = 0; x < width; ++x)
                    for (uint32_t c = 0; c < 3; ++c)
                        worst = std::max(worst, std::abs(image.buffer[y * image.pitch + 3 * x + c] -
                                                         gradientColour(x, y)[c]));
            // JPEG at quality 95 keeps the gradient within a few levels, halved chroma included;
            // YCbCr taken as RGB is off by a hundred.
            EXPECT_LE(worst, 8);
        }
    }
}

TEST(TiffLoad, ProgramRefusesWhatTheReaderCannotConvert)
{
    TempDir dir;
    // A 64 × 64 CIELab file and a 64 × 64 one-sample 32-bit float file. The reader refuses both,
    // and the program must refuse them too.
    TiffLayout lab{64, 64, 3, 8};
    lab.photometric = PHOTOMETRIC_CIELAB;
    writeTiff(dir.file("lab.tif"), lab);
    TiffLayout floats{64, 64, 1, 32};
    floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
    writeTiff(dir.file("float.tif"), floats);
    const std::pair<const char*, const char*> cases[] = {
        {"lab.tif", "TIFF photometric interpretation 8 (CIELab) is not supported\n"},
        {"float.tif", "TIFF sample format 3 (floating point) is not supported\n"},
    };
    for (const auto& [name, reason] : cases) {
        SCOPED_TRACE(name);
        // The input and output are named relative to dir.path(), passed as the third argument.
        // out.tif is then looked for in dir below.
        const quor_test::ProgramResult run = quor_test::runProgram(
            QUOR_RESIZE_BINARY, {"-i", name, "-o", "out.tif", "-outputWidth", "40"}, dir.path().string());
        EXPECT_NE(run.exitCode, 0);
        // Searching rather than comparing exactly, because the program's stderr may hold more than
        // the reader's message.
        EXPECT_NE(run.err.find(reason), std::string::npos) << run.err;
        // A refused input must not leave any output file behind.
        EXPECT_FALSE(std::filesystem::exists(dir.file("out.tif")));
    }
}

TEST(TiffLoad, ReadErrorsFailTheLoad)
{
    TempDir dir;
    TIFFSetErrorHandler(nullptr);  // the failures below are expected; keep the log clean
    for (uint32_t tileSize : {0u, 32u}) {
        SCOPED_TRACE(tileSize);
        TiffLayout layout{64, 64, 1, 8, tileSize, tileSize};
        layout.compression = COMPRESSION_ADOBE_DEFLATE;
        // Deflate compression makes the garbled bytes fail to decode, instead of being read as
        // pixel values.
        writeTiff(dir.file("corrupt.tif"), layout);
        // libtiff puts the first strip or tile right after the 8-byte header: garble its start.
        std::fstream file(dir.file("corrupt.tif"), std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(8);
        // Overwrites the first 8 bytes of the compressed data with 0xAB.
        file << std::string(8, '\xAB');
        file.close();
        const LoadedImage image = load(dir.file("corrupt.tif"));
        EXPECT_EQ(image.status, QUOR_IO_ERROR);
        EXPECT_EQ(image.buffer, nullptr);
    }
    // A little-endian TIFF signature followed by bytes that are no usable directory, so the open
    // or directory read must fail.
    quor_test::writeFile(dir.file("bad.tif"), std::string("II*\0garbage", 11));
    EXPECT_EQ(load(dir.file("bad.tif")).status, QUOR_IO_ERROR);
    // A file that does not exist must give the same error status.
    EXPECT_EQ(load(dir.file("missing.tif")).status, QUOR_IO_ERROR);
}

TEST(TiffSave, WritesTheSingleStripLayout)
{
    TempDir dir;
    // Three-channel 8-bit 5 x 2 with pitch 16.
    std::vector<uint8_t> data(32, 0xEE);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 15; ++i) data[y * 16 + i] = static_cast<uint8_t>(y * 15 + i);
    ASSERT_EQ(quor_io::saveTiff(dir.file("c.tif"), quor_test::pixelsOf(data.data(), 5, 2, 16, 3, 8)), QUOR_OK);
    const std::string file = quor_test::readFile(dir.file("c.tif"));
    // The size adds up as 8 header bytes, 30 pixel bytes, a 2-byte entry count, 8 entries of 12
    // bytes, and a 4-byte next-directory offset: 140.
    ASSERT_EQ(file.size(), 140u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
    EXPECT_EQ(file.substr(0, 4), std::string("II*\0", 4));
    // The pixels come right after the header, so the directory starts at 8 + 30 = 38.
    EXPECT_EQ(quor_io::readLe32(bytes + 4), 38u);
    // The 0xEE padding is not written. The two rows of 15 bytes run on as the values 0 to 29.
    for (int i = 0; i < 30; ++i) ASSERT_EQ(bytes[8 + i], i) << i;
    EXPECT_EQ(quor_io::readLe16(bytes + 38), 8u);
    // Each row is tag, type (3 SHORT, 4 LONG), count and value. The tags are width 5, height 2,
    // BitsPerSample 8, Photometric 2 (RGB), StripOffsets 8, SamplesPerPixel 3, RowsPerStrip 2 and
    // StripByteCounts 30.
    const uint32_t entries[8][4] = {
        {256, 4, 1, 5}, {257, 4, 1, 2}, {258, 3, 1, 8}, {262, 3, 1, 2},
        {273, 4, 1, 8}, {277, 3, 1, 3}, {278, 4, 1, 2}, {279, 4, 1, 30},
    };
    for (int i = 0; i < 8; ++i) {
        // The entries start after the 2-byte count, at 38 + 2 = 40.
        const uint8_t* entry = bytes + 40 + 12 * i;
        EXPECT_EQ(quor_io::readLe16(entry), entries[i][0]) << i;
        EXPECT_EQ(quor_io::readLe16(entry + 2), entries[i][1]) << i;
        EXPECT_EQ(quor_io::readLe32(entry + 4), entries[i][2]) << i;
        EXPECT_EQ(quor_io::readLe32(entry + 8), entries[i][3]) << i;
    }
    // 40 + 8 × 12 = 136 holds the next-directory offset. 0 means a single image.
    EXPECT_EQ(quor_io::readLe32(bytes + 136), 0u);

    // One channel of 16 bits: BitsPerSample 16, gray with 0 as black.
    const uint8_t gray[] = {1, 2, 3, 4};
    ASSERT_EQ(quor_io::saveTiff(dir.file("g.tif"), quor_test::pixelsOf(gray, 2, 1, 4, 1, 16)), QUOR_OK);
    const std::string grayFile = quor_test::readFile(dir.file("g.tif"));
    // 4 pixel bytes plus 8 + 2 + 96 + 4 = 110 bytes of header and directory.
    ASSERT_EQ(grayFile.size(), 4u + 110u);
    const auto* grayBytes = reinterpret_cast<const uint8_t*>(grayFile.data());
    // The directory starts at 8 + 4 = 12, and its entries at 14. The value field of entry 2
    // (BitsPerSample) is 16, and that of entry 3 (Photometric) is 1, MinIsBlack.
    EXPECT_EQ(quor_io::readLe32(grayBytes + 14 + 2 * 12 + 8), 16u);
    EXPECT_EQ(quor_io::readLe32(grayBytes + 14 + 3 * 12 + 8), 1u);
}

TEST(TiffSave, RoundTripsThroughOurReaderAndLibtiffTools)
{
    TempDir dir;
    struct Case {
        uint32_t bytesPerChannel, channels;
    };
    // Two and four channels are the cases with alpha: gray with alpha, and RGBA.
    for (const Case c : {Case{1, 1}, Case{2, 1}, Case{1, 3}, Case{2, 3}, Case{1, 2}, Case{2, 2}, Case{1, 4}, Case{2, 4}}) {
        SCOPED_TRACE(std::to_string(c.bytesPerChannel) + " bytes, channels " + std::to_string(c.channels));
        const uint32_t width = 7, height = 3;
        // For example, 7 × 3 × 2 = 42 gives a pitch of 44, and 7 × 1 × 1 = 7 gives 8.
        const uint32_t rowBytes = width * c.channels * c.bytesPerChannel, pitch = (rowBytes + 3) / 4 * 4;
        std::vector<uint8_t> data(size_t{pitch} * height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < rowBytes; ++i) data[y * pitch + i] = patternByte(y, i);
        const std::string path = dir.file("r.tif");
        ASSERT_EQ(quor_io::saveTiff(path, quor_test::pixelsOf(data.data(), width, height, pitch, c.channels, 8 * c.bytesPerChannel)), QUOR_OK);

        const LoadedImage image = load(path);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.bits, 8 * c.bytesPerChannel);
        EXPECT_EQ(image.channels, c.channels);
        // Even channel counts, 2 and 4, must come back with the alpha flag set.
        EXPECT_EQ(image.alpha, c.channels % 2 == 0);
        EXPECT_EQ(image.bytes(), data);

        // libtiff's own tools accept the file as a well-formed TIFF.
        const quor_test::ProgramResult info = quor_test::runProgram("/usr/bin/tiffinfo", {"-D", path});
        EXPECT_EQ(info.exitCode, 0) << info.err;
        EXPECT_NE(info.out.find("Image Width: 7 Image Length: 3"), std::string::npos) << info.out;
        EXPECT_NE(info.out.find("Bits/Sample: " + std::to_string(8 * c.bytesPerChannel)), std::string::npos);
        EXPECT_NE(info.out.find("Samples/Pixel: " + std::to_string(c.channels)), std::string::npos);
        EXPECT_EQ(info.err.find("Error"), std::string::npos) << info.err;
    }
}

TEST(TiffSave, GrayReadsBackAsGrayInPillow)
{
    TempDir dir;
    // 8-bit 3 x 2 with pitch 4, and 16-bit 2 x 2 with pitch 4.
    const uint8_t gray8[] = {0, 128, 255, 0xEE, 7, 8, 9, 0xEE};
    // Width 3 with pitch 4: the 0xEE padding byte of each row must not appear among the samples.
    ASSERT_EQ(quor_io::saveTiff(dir.file("g8.tif"), quor_test::pixelsOf(gray8, 3, 2, 4, 1)), QUOR_OK);
    const quor_test::PillowImage eight = quor_test::readWithPillow(dir.file("g8.tif"));
    EXPECT_EQ(eight.mode, "L");
    EXPECT_EQ(eight.samples, (std::vector<int>{0, 128, 255, 7, 8, 9}));

    // The buffer holds samples low byte first, so 34 12 is 0x1234.
    const uint8_t gray16[] = {0x34, 0x12, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00};
    ASSERT_EQ(quor_io::saveTiff(dir.file("g16.tif"), quor_test::pixelsOf(gray16, 2, 2, 4, 1, 16)), QUOR_OK);
    const quor_test::PillowImage sixteen = quor_test::readWithPillow(dir.file("g16.tif"));
    EXPECT_EQ(sixteen.mode, "I;16");
    EXPECT_EQ(sixteen.samples, (std::vector<int>{0x1234, 65535, 0, 1}));
}

TEST(TiffSave, ColourPixelsReadBackThroughNetpbm)
{
    TempDir dir;
    const uint8_t data[] = {10, 20, 30, 40, 50, 60, 0, 0, 70, 80, 90, 100, 110, 120, 0, 0};  // 2 x 2 RGB, pitch 8
    ASSERT_EQ(quor_io::saveTiff(dir.file("c.tif"), quor_test::pixelsOf(data, 2, 2, 8, 3, 8)), QUOR_OK);
    const quor_test::ProgramResult pnm = quor_test::runProgram("/usr/bin/tifftopnm", {dir.file("c.tif")});
    ASSERT_EQ(pnm.exitCode, 0) << pnm.err;
    quor_test::writeFile(dir.file("c.pnm"), pnm.out);
    const quor_test::ProgramResult plain = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {dir.file("c.pnm")});
    // The padding zeros of the 8-byte rows must not appear among the samples.
    EXPECT_EQ(quor_test::plainSamples(plain.out), (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
}

TEST(TiffSave, AlphaReadsBackAsAlphaInPillow)
{
    TempDir dir;
    // The pixel with alpha 0 must keep its colour 10, 20, 30. If the alpha were read as
    // premultiplied, that colour would not survive.
    const uint8_t rgba[] = {10, 20, 30, 0, 40, 50, 60, 128};  // 2 x 1
    ASSERT_EQ(quor_io::saveTiff(dir.file("c.tif"), quor_test::pixelsOf(rgba, 2, 1, 8, 4)), QUOR_OK);
    const quor_test::PillowImage colour = quor_test::readWithPillow(dir.file("c.tif"));
    EXPECT_EQ(colour.mode, "RGBA");
    EXPECT_EQ(colour.samples, (std::vector<int>{10, 20, 30, 0, 40, 50, 60, 128}));
    // Width 2 with two one-byte channels fills the pitch of 4 exactly.
    const uint8_t grayAlpha[] = {7, 255, 9, 3};  // 2 x 1
    ASSERT_EQ(quor_io::saveTiff(dir.file("g.tif"), quor_test::pixelsOf(grayAlpha, 2, 1, 4, 2)), QUOR_OK);
    const quor_test::PillowImage gray = quor_test::readWithPillow(dir.file("g.tif"));
    EXPECT_EQ(gray.mode, "LA");
    EXPECT_EQ(gray.samples, (std::vector<int>{7, 255, 9, 3}));
}

TEST(TiffSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    // Three 16-bit samples need 6 bytes, more than the pitch of 4.
    EXPECT_NE(quor_io::saveTiff(dir.file("x.tif"), quor_test::pixelsOf(data, 3, 1, 4, 1, 16)), QUOR_OK);  // pitch below the row
    // 0 bits gives (0 + 7) / 8 = 0 bytes per sample and a maxValue of 0.
    EXPECT_NE(quor_io::saveTiff(dir.file("x.tif"), quor_test::pixelsOf(data, 1, 1, 4, 1, 0 * 8)), QUOR_OK);  // no bytes per channel
    EXPECT_NE(quor_io::saveTiff(dir.file("no/dir/x.tif"), quor_test::pixelsOf(data, 1, 1, 4, 1, 8)), QUOR_OK);
    // No refused call may leave a file in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
