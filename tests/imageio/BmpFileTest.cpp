// BMP reading and writing, byte for byte.
#include <gtest/gtest.h>

#include "imageio/BmpFile.h"
#include "imageio/LittleEndian.h"
#include "imageio/TestFiles.h"
#include "support/RunProgram.h"

namespace {

using quor_test::TempDir;

// A BMP file as bytes; the fields can be changed after building.
struct BmpFixture {
    // The whole file as it would lie on disk: a 54-byte header (the 14-byte file header, then an
    // info header whose size field is set to 40), the palette, then the pixel rows.
    std::vector<uint8_t> bytes;

    // Fields not written here stay zero, so compression (offset 30) is none and colours used
    // (offset 46) is 0 until a test overwrites them. Example: 24-bit 3 x 2 with kColourRows gives
    // data offset 54, image size 24 and file size 78.
    BmpFixture(uint16_t bits, int32_t width, int32_t height, const std::vector<uint8_t>& palette,
               const std::vector<uint8_t>& rows)
        : bytes(54, 0)
    {
        bytes[0] = 'B';
        bytes[1] = 'M';
        // The pixel data starts right after the palette; a 256-entry palette of 4 bytes each puts
        // it at 54 + 1024 = 1078.
        set32(10, static_cast<uint32_t>(54 + palette.size()));
        set32(14, 40);
        set32(18, static_cast<uint32_t>(width));
        // A negative height such as -2 is stored in two's complement as 0xFFFFFFFE, which the
        // reader takes as a top-down file.
        set32(22, static_cast<uint32_t>(height));
        quor_io::writeLe16(&bytes[26], 1);
        quor_io::writeLe16(&bytes[28], bits);
        // The image-size field is taken as the given row bytes, padding included, so tests can set
        // it below the real data to provoke a refusal.
        set32(34, static_cast<uint32_t>(rows.size()));
        bytes.insert(bytes.end(), palette.begin(), palette.end());
        bytes.insert(bytes.end(), rows.begin(), rows.end());
        // Written last because the size must count the palette and rows appended just above.
        set32(2, static_cast<uint32_t>(bytes.size()));
    }
    // Overwrites a field of the built bytes in place; the offset must lie inside the vector, so
    // truncate a fixture only after all its fields are set.
    void set32(size_t offset, uint32_t value) { quor_io::writeLe32(&bytes[offset], value); }
    void set16(size_t offset, uint16_t value) { quor_io::writeLe16(&bytes[offset], value); }
};

// Palette of n entries mapping index i to gray level(i).
template <typename Level>
std::vector<uint8_t> grayPalette(int n, Level level)
{
    std::vector<uint8_t> palette;
    for (int i = 0; i < n; ++i) {
        const auto g = static_cast<uint8_t>(level(i));
        // Each entry is 4 bytes in BMP order (blue, green, red, reserved); all three colours are
        // equal, so the entry is gray. The level is cut to its low byte by the cast.
        palette.insert(palette.end(), {g, g, g, 0});
    }
    return palette;
}

// 256 entries mapping index i to gray i, 1024 bytes; loading through it leaves pixel bytes as they
// are.
const std::vector<uint8_t> kIdentity = grayPalette(256, [](int i) { return i; });

using LoadedBmp = quor_test::LoadedImage;

LoadedBmp load(const std::string& path) { return quor_test::loadWith(quor_io::loadBmp, path); }

// Each call writes into a fresh TempDir, so cases cannot see each other's files.
LoadedBmp loadBytes(const std::vector<uint8_t>& bytes)
{
    TempDir dir;
    quor_test::writeFile(dir.file("image.bmp"), bytes);
    return load(dir.file("image.bmp"));
}

// 24-bit, 3 x 2: file rows of 12 bytes (9 pixel bytes and 3 padding bytes).
const std::vector<uint8_t> kColourRows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                                          11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0};

TEST(BmpLoad, BottomUpAndTopDownRowOrder)
{
    const LoadedBmp bottomUp = loadBytes(BmpFixture(24, 3, 2, {}, kColourRows).bytes);
    ASSERT_EQ(bottomUp.status, QUOR_OK);
    EXPECT_EQ(bottomUp.width, 3u);
    EXPECT_EQ(bottomUp.height, 2u);
    // 3 pixels x 3 bytes = 9, rounded up to a multiple of 4 = 12: the loaded image keeps the
    // file's row padding.
    EXPECT_EQ(bottomUp.pitch, 12u);
    EXPECT_EQ(bottomUp.channels, 3u);
    // The last file row is the top image row.
    EXPECT_EQ(bottomUp.bytes(), (std::vector<uint8_t>{11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,
                                                       1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0}));

    // With a negative height the rows are already top first, so the loaded bytes equal the file
    // rows unchanged.
    const LoadedBmp topDown = loadBytes(BmpFixture(24, 3, -2, {}, kColourRows).bytes);
    ASSERT_EQ(topDown.status, QUOR_OK);
    EXPECT_EQ(topDown.height, 2u);
    EXPECT_EQ(topDown.bytes(), kColourRows);
}

TEST(BmpLoad, GrayPalettes)
{
    // 5 one-byte indices padded to a row of 8 bytes.
    const std::vector<uint8_t> rows = {0, 1, 200, 255, 9, 0, 0, 0};  // 5 x 1, row of 8 bytes
    struct Case {
        const char* name;
        std::vector<uint8_t> palette;
        std::vector<uint8_t> expected;
    };
    // Inverted mapping of the row: 255-0=255, 255-1=254, 255-200=55, 255-255=0, 255-9=246; the
    // three padding bytes stay 0 because they are not mapped.
    const Case cases[] = {
        {"identity: copied unchanged", kIdentity, rows},
        {"inverted: every pixel byte mapped", grayPalette(256, [](int i) { return 255 - i; }),
         {255, 254, 55, 0, 246, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BmpFixture file(8, 5, 1, c.palette, rows);
        file.set32(46, 0);  // colours used 0: 256 entries
        const LoadedBmp image = loadBytes(file.bytes);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, 1u);
        EXPECT_EQ(image.pitch, 8u);
        EXPECT_EQ(image.bytes(), c.expected);
    }
}

TEST(BmpLoad, ShortGrayPaletteMapsOnlyIndicesItHas)
{
    // Two entries, levels 100 and 101: indices {1, 0} become {101, 100}, and the padding stays
    // zero.
    BmpFixture file(8, 2, 1, grayPalette(2, [](int i) { return 100 + i; }), {1, 0, 0, 0});
    file.set32(46, 2);
    const LoadedBmp image = loadBytes(file.bytes);
    ASSERT_EQ(image.status, QUOR_OK);
    EXPECT_EQ(image.bytes(), (std::vector<uint8_t>{101, 100, 0, 0}));

    // An index beyond the palette has no gray level: the file is invalid.
    BmpFixture beyond(8, 2, 1, grayPalette(2, [](int i) { return 100 + i; }), {1, 7, 0, 0});
    // Index 7 in the second pixel has no entry among the two declared.
    beyond.set32(46, 2);
    EXPECT_EQ(loadBytes(beyond.bytes).status, QUOR_INVALID_FORMAT);
}

TEST(BmpLoad, RefusalsAndTheirResults)
{
    const std::vector<uint8_t> grayRow = {1, 2, 3, 0};
    std::vector<uint8_t> colourPalette = kIdentity;
    // Byte 4 * 7 + 2 is the red byte of entry 7 in blue-green-red order; one non-gray entry is
    // enough for the palette to be refused as unsupported rather than read.
    colourPalette[4 * 7 + 2] = 99;  // entry 7 has red 99
    struct Case {
        const char* name;
        BmpFixture file;
        quorStatus_t result;
    };
    // The fixture is taken by value, so each change applies to a copy and the shared colour and
    // gray bases stay intact for the next case.
    auto changed = [](BmpFixture file, auto change) {
        change(file);
        return file;
    };
    const BmpFixture colour(24, 3, 2, {}, kColourRows);
    const BmpFixture gray(8, 3, 1, kIdentity, grayRow);
    // Formats outside 8-bit gray and 24-bit colour give UNSUPPORTED; contradictory fields give
    // INVALID (image size 23 < 24 row bytes, data offset 1074 < 1078, file size 77 < 78, a height
    // of -2^31, or 0x7FFFFFFF on both sides); bytes ending early give IO_ERROR.
    const Case cases[] = {
        {"8-bit colour palette", BmpFixture(8, 3, 1, colourPalette, grayRow), QUOR_UNSUPPORTED_FORMAT},
        {"32 bits", BmpFixture(32, 1, 1, {}, {1, 2, 3, 4}), QUOR_UNSUPPORTED_FORMAT},
        {"16 bits", BmpFixture(16, 2, 1, {}, {1, 2, 3, 4}), QUOR_UNSUPPORTED_FORMAT},
        {"4 bits", BmpFixture(4, 8, 1, grayPalette(16, [](int i) { return i; }), {1, 2, 3, 4}),
         QUOR_UNSUPPORTED_FORMAT},
        {"RLE compressed", changed(gray, [](BmpFixture& f) { f.set32(30, 1); }), QUOR_UNSUPPORTED_FORMAT},
        {"width 0", changed(colour, [](BmpFixture& f) { f.set32(18, 0); }), QUOR_UNSUPPORTED_FORMAT},
        {"negative width", changed(colour, [](BmpFixture& f) { f.set32(18, 0xFFFFFFFD); }), QUOR_UNSUPPORTED_FORMAT},
        {"not BM", changed(colour, [](BmpFixture& f) { f.bytes[1] = 'A'; }), QUOR_INVALID_FORMAT},
        {"height 0", changed(colour, [](BmpFixture& f) { f.set32(22, 0); }), QUOR_INVALID_FORMAT},
        {"image size below the pixel data", changed(colour, [](BmpFixture& f) { f.set32(34, 23); }),
         QUOR_INVALID_FORMAT},
        {"more than 256 palette entries", changed(gray, [](BmpFixture& f) { f.set32(46, 257); }),
         QUOR_INVALID_FORMAT},
        {"data offset inside the palette", changed(gray, [](BmpFixture& f) { f.set32(10, 54 + 1020); }),
         QUOR_INVALID_FORMAT},
        {"file size field below the data", changed(colour, [](BmpFixture& f) { f.set32(2, 54 + 23); }),
         QUOR_INVALID_FORMAT},
        {"height -2^31 with a small file", changed(colour, [](BmpFixture& f) { f.set32(22, 0x80000000); }),
         QUOR_INVALID_FORMAT},
        {"huge width and height", changed(colour, [](BmpFixture& f) { f.set32(18, 0x7FFFFFFF); f.set32(22, 0x7FFFFFFF); }),
         QUOR_INVALID_FORMAT},
        {"pixel rows end early", changed(colour, [](BmpFixture& f) { f.bytes.resize(f.bytes.size() - 1); }),
         QUOR_IO_ERROR},
        {"palette ends early", changed(gray, [](BmpFixture& f) { f.bytes.resize(100); }), QUOR_IO_ERROR},
        {"header ends early", changed(colour, [](BmpFixture& f) { f.bytes.resize(53); }), QUOR_IO_ERROR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoadedBmp image = loadBytes(c.file.bytes);
        EXPECT_EQ(image.status, c.result);
        // Every refusal must also leave no pixel buffer behind.
        EXPECT_EQ(image.buffer, nullptr);
    }
    TempDir dir;
    // A file that does not exist fails with the same status as one cut short.
    EXPECT_EQ(load(dir.file("missing.bmp")).status, QUOR_IO_ERROR);
}

TEST(BmpSave, HeaderFieldsAndFileSizes)
{
    TempDir dir;
    struct Case {
        uint32_t channels, fileSize, dataOffset, bits, imageSize, coloursUsed;
    };
    // Gray 5 x 2: a row of 5 is padded to 8, image 16, offset 54 + 1024 = 1078, file 1094, 256
    // colours used. Colour: 15 padded to 16, image 32, offset 54, file 86, colours used 0.
    for (const Case c : {Case{1, 1094, 1078, 8, 16, 256}, Case{3, 86, 54, 24, 32, 0}}) {
        SCOPED_TRACE(c.channels);
        // The source pitch of 16 is wider than a gray row; the expected image size of 16 shows
        // that the written row length follows from the width, not the pitch.
        const std::vector<uint8_t> data(16 * 2, 7);
        ASSERT_EQ(quor_io::saveBmp(dir.file("s.bmp"), quor_test::pixelsOf(data.data(), 5, 2, 16, c.channels)), QUOR_OK);
        const std::string file = quor_test::readFile(dir.file("s.bmp"));
        ASSERT_EQ(file.size(), c.fileSize);
        const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
        EXPECT_EQ(file.substr(0, 2), "BM");
        EXPECT_EQ(quor_io::readLe32(bytes + 2), c.fileSize);
        EXPECT_EQ(quor_io::readLe32(bytes + 6), 0u);
        EXPECT_EQ(quor_io::readLe32(bytes + 10), c.dataOffset);
        EXPECT_EQ(quor_io::readLe32(bytes + 14), 40u);
        EXPECT_EQ(quor_io::readLe32(bytes + 18), 5u);
        EXPECT_EQ(quor_io::readLe32(bytes + 22), 2u);
        EXPECT_EQ(quor_io::readLe16(bytes + 26), 1u);
        EXPECT_EQ(quor_io::readLe16(bytes + 28), c.bits);
        EXPECT_EQ(quor_io::readLe32(bytes + 30), 0u);
        EXPECT_EQ(quor_io::readLe32(bytes + 34), c.imageSize);
        EXPECT_EQ(quor_io::readLe32(bytes + 38), 0u);
        EXPECT_EQ(quor_io::readLe32(bytes + 42), 0u);
        EXPECT_EQ(quor_io::readLe32(bytes + 46), c.coloursUsed);
        // Both colours used (46) and important colours (50) are expected to hold the same value.
        EXPECT_EQ(quor_io::readLe32(bytes + 50), c.coloursUsed);
        if (c.channels == 1) {
            for (uint32_t i = 0; i < 256; ++i) {
                const uint8_t entry[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 0};
                ASSERT_EQ(file.compare(54 + 4 * i, 4, reinterpret_cast<const char*>(entry), 4), 0) << i;
            }
        }
    }
}

TEST(BmpSave, WritesRowsBottomUpWithZeroPadding)
{
    TempDir dir;
    // Gray 3 x 2 with an unpadded pitch of 3 (as raw images have): rows are padded to 4 with zeros.
    const uint8_t data[] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(quor_io::saveBmp(dir.file("g.bmp"), quor_test::pixelsOf(data, 3, 2, 3, 1)), QUOR_OK);
    // Data starts after the 1078-byte header and palette; the bottom row {4, 5, 6} comes first,
    // each row ending in one zero byte.
    EXPECT_EQ(quor_test::readFile(dir.file("g.bmp")).substr(1078), std::string("\x04\x05\x06\x00\x01\x02\x03\x00", 8));
}

TEST(BmpSave, RoundTripsThroughOurReaderAndNetpbm)
{
    TempDir dir;
    for (uint32_t channels : {1u, 3u}) {
        SCOPED_TRACE(channels);
        // The row length rounded up to 4 (gray 5 to 8, colour 15 to 16), so data carries zero
        // padding just as the loaded image does and the two compare byte for byte.
        const uint32_t width = 5, height = 3, pitch = (width * channels + 3) / 4 * 4;
        std::vector<uint8_t> data(size_t{pitch} * height, 0);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * channels; ++i) data[y * pitch + i] = static_cast<uint8_t>(y * 40 + i * 7 + 1);
        const std::string path = dir.file("r.bmp");
        ASSERT_EQ(quor_io::saveBmp(path, quor_test::pixelsOf(data.data(), width, height, pitch, channels)), QUOR_OK);

        const LoadedBmp image = load(path);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, channels);
        EXPECT_EQ(image.bytes(), data);

        // netpbm gives the pixels top row first, red, green, blue.
        const quor_test::ProgramResult pnm = quor_test::runProgram("/usr/bin/bmptopnm", {path});
        ASSERT_EQ(pnm.exitCode, 0) << pnm.err;
        quor_test::writeFile(dir.file("r.pnm"), pnm.out);
        const quor_test::ProgramResult plain = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {dir.file("r.pnm")});
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        std::vector<int> expected;
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x)
                for (uint32_t c = 0; c < channels; ++c) expected.push_back(data[y * pitch + x * channels + channels - 1 - c]);
        EXPECT_EQ(quor_test::plainSamples(plain.out), expected);
    }
}

TEST(BmpSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    EXPECT_NE(quor_io::saveBmp(dir.file("x.bmp"), quor_test::pixelsOf(data, 1, 1, 4, 4)), QUOR_OK);  // four channels
    // 2 pixels x 3 channels = 6 bytes, more than the pitch of 4.
    EXPECT_NE(quor_io::saveBmp(dir.file("x.bmp"), quor_test::pixelsOf(data, 2, 1, 4, 3)), QUOR_OK);  // pitch below the row
    // The parent directory does not exist, so the file cannot be created.
    EXPECT_NE(quor_io::saveBmp(dir.file("no/dir/x.bmp"), quor_test::pixelsOf(data, 1, 1, 4, 1)), QUOR_OK);
    // None of the refused saves may leave a file, not even a partial one, in the directory.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
