// PNM reading and writing, byte for byte.
#include <gtest/gtest.h>

#include <sstream>

#include "imageio/PnmFile.h"
#include "imageio/TestFiles.h"
#include "support/RunProgram.h"

namespace {

using quor_test::bytesOf;
using quor_test::LoadedImage;
using quor_test::TempDir;

// Every PNM test goes through loadWith, so a failed load still gives a LoadedImage: the status is
// set, the dimensions stay as the reader left them, and the buffer is whatever the reader handed
// out.
LoadedImage load(const std::string& path) { return quor_test::loadWith(quor_io::loadPnm, path); }

// Writes the bytes to image.pnm in a fresh folder and loads that file. The folder is removed when
// dir goes out of scope, after the loaded pixels have been moved into the returned image.
LoadedImage loadBytes(const std::string& contents)
{
    TempDir dir;
    quor_test::writeFile(dir.file("image.pnm"), contents);
    return load(dir.file("image.pnm"));
}

// One header string, with the sample depth and channel count that readPnmHeader must derive from
// it.
struct HeaderCase {
    std::string text;
    uint32_t bits;
    uint32_t channels;
};

TEST(PnmHeader, BitsFollowMaxvalAndChannelsFollowMagic)
{
    // The depth is the number of bits maxval needs: 255 gives 8, 1023 gives 10, 4095 gives 12,
    // 65535 gives 16, 256 gives 9 and 1 gives 1. P6 and P16 give three channels; P5, P15 and P2
    // give one.
    const HeaderCase cases[] = {
        {"P5 4 3 255\n", 8, 1},   {"P6 4 3 1023\n", 10, 3}, {"P15 4 3 4095\n", 12, 1},
        {"P16 4 3 65535\n", 16, 3}, {"P2 4 3 256\n", 9, 1},   {"P5 4 3 1\n", 1, 1},
    };
    for (const HeaderCase& c : cases) {
        std::istringstream in(c.text);
        uint32_t width = 0, height = 0, channels = 0, bits = 0;
        std::string magic;
        // Here 0 means the header was accepted. The streamed text names the failing case.
        ASSERT_EQ(quor_io::readPnmHeader(in, width, height, channels, bits, magic), 0) << c.text;
        EXPECT_EQ(width, 4u);
        EXPECT_EQ(height, 3u);
        EXPECT_EQ(bits, c.bits) << c.text;
        EXPECT_EQ(channels, c.channels) << c.text;
        // The magic must come back whole, up to the first space, so "P15" and "P16" may not be cut
        // short to "P1".
        EXPECT_EQ(magic, c.text.substr(0, c.text.find(' ')));
    }
}

// The pitch is the row length the loader chooses, so the expected pixels include the zero padding
// after each row.
struct LoadCase {
    const char* name;
    std::string file;
    uint32_t width, height, pitch, bits, channels;
    std::vector<uint8_t> pixels;  // the whole buffer, padding included
};

TEST(PnmLoad, PitchesBitsAndSampleOrder)
{
    // In the first case, width 3 at 12 bits needs two bytes per sample, which is 6 bytes per row.
    // The row is padded to 8. The big-endian 01 23 becomes 23 01. In every case here the pitch is
    // the row rounded up to a multiple of 4: 5 × 3 × 2 = 30 becomes 32. For P2 with maxval 1000
    // (10 bits), the value 1000 = 0x03E8 is stored as E8 03.
    const LoadCase cases[] = {
        {"12-bit gray, width 3: big-endian samples become little-endian, pitch 8",
         std::string("P5\n3 1\n4095\n") + std::string("\x01\x23\x04\x56\x0F\xFF", 6), 3, 1, 8, 12, 1,
         {0x23, 0x01, 0x56, 0x04, 0xFF, 0x0F, 0, 0}},
        {"16-bit colour, width 5: pitch 32",
         std::string("P6\n5 1\n65535\n") + std::string("\x00\x01\x00\x02\x00\x03\x00\x04\x00\x05\x00\x06\x00\x07\x00\x08"
                                                       "\x00\x09\x00\x0A\x00\x0B\x00\x0C\x00\x0D\x00\x0E\xFF\x00", 30),
         5, 1, 32, 16, 3,
         {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0, 7, 0, 8, 0, 9, 0, 10, 0, 11, 0, 12, 0, 13, 0, 14, 0, 0, 0xFF, 0, 0}},
        {"P16 keeps its little-endian samples",
         std::string("P16\n1 1\n65535\n") + std::string("\x01\x02\x03\x04\x05\x06", 6), 1, 1, 8, 16, 3,
         {1, 2, 3, 4, 5, 6, 0, 0}},
        {"P15 gray", std::string("P15\n2 1\n4095\n") + std::string("\x34\x12\xFF\x0F", 4), 2, 1, 4, 12, 1,
         {0x34, 0x12, 0xFF, 0x0F}},
        {"P2 with maxval 255: one byte per sample, rows padded with zeros", "P2\n3 2\n255\n0 1 255\n7\n8 9\n", 3, 2,
         4, 8, 1, {0, 1, 255, 0, 7, 8, 9, 0}},
        {"P2 with maxval 1000: two little-endian bytes", "P2 1 1 1000 1000", 1, 1, 4, 10, 1, {0xE8, 0x03, 0, 0}},
        {"a comment line right after the magic", std::string("P5\n# made by hand\n2 1\n255\n") + "AB", 2, 1, 4, 8, 1,
         {'A', 'B', 0, 0}},
        {"the one separator after maxval may be a space and samples may look like white space",
         std::string("P5 2 1 255 ") + "\n ", 2, 1, 4, 8, 1, {'\n', ' ', 0, 0}},
        {"after that separator '#' is a sample, not a comment", std::string("P5 2 1 255\n") + "#A", 2, 1, 4, 8, 1,
         {'#', 'A', 0, 0}},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case goes through a real file rather than a stream, so the file-opening path is
        // exercised too.
        const LoadedImage image = loadBytes(c.file);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.pitch, c.pitch);
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_EQ(image.channels, c.channels);
        // bytes() covers pitch × height bytes, so the padding must be zero and not left
        // uninitialised.
        EXPECT_EQ(image.bytes(), c.pixels);
    }
}

TEST(PnmLoad, CommentsMayStandWhereverWhiteSpaceMay)
{
    // Comments right after the magic, after the width's white space, two
    // lines after the height with a carriage return, and right after maxval,
    // where the comment's line end is the one separator.
    const auto withComments = [](const std::string& magic, const std::string& maxval) {
        // The width 3 and height 2 here match the " 3 2 " of the plain header built below. Without
        // that, the two loads could not be compared.
        return magic + "# made by hand\n3 # width\n2\n# one\r\n#two\n" + maxval + "# last\n";
    };
    struct Case {
        const char* magic;
        const char* maxval;
        std::string raster;
        bool netpbm;  // a format netpbm reads, to confirm the file is valid
    };
    // Each raster holds exactly 3 × 2 pixels. P5 takes 6 bytes at maxval 255 and 12 at 65535. P6
    // takes 18 bytes and 36. P15 takes 12 bytes, two per gray sample, and P16 takes 36.
    const Case cases[] = {
        {"P2", "255", "0 1 2 3 4 255\n", true},
        {"P2", "65535", "0 1 256 4095 65534 65535\n", true},
        {"P5", "255", "ABCDEF", true},
        {"P5", "65535", std::string("\x00\x01\x01\x00\xAB\xCD\xFF\xFF\x12\x34\x00\x00", 12), true},
        {"P6", "255", "abcdefghijklmnopqr", true},
        {"P6", "65535", std::string(36, '\x5A'), true},
        {"P15", "65535", "0123456789AB", false},
        {"P16", "4095", std::string(36, '\x07'), false},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.magic) + " maxval " + c.maxval);
        // This is the same header with single spaces and no comments. Loading it gives the
        // reference the commented file must match.
        const std::string plain = std::string(c.magic) + " 3 2 " + c.maxval + "\n" + c.raster;
        const std::string commented = withComments(c.magic, c.maxval) + c.raster;
        // The reference must load first, or the comparison below would prove nothing.
        const LoadedImage expected = loadBytes(plain);
        ASSERT_EQ(expected.status, QUOR_OK);
        const LoadedImage image = loadBytes(commented);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.width, 3u);
        EXPECT_EQ(image.height, 2u);
        // maxValue and the pixels are compared with the plain load rather than with fixed values.
        // Any way the comments change the parse then shows up as a mismatch.
        EXPECT_EQ(image.maxValue, expected.maxValue);
        EXPECT_EQ(image.bytes(), expected.bytes());

        // The commented header is parsed again straight from memory. This checks readPnmHeader on
        // its own, apart from loadPnm.
        std::istringstream header(commented);
        uint32_t width = 0, height = 0, channels = 0, bits = 0;
        std::string magic;
        ASSERT_EQ(quor_io::readPnmHeader(header, width, height, channels, bits, magic), 0);
        EXPECT_EQ(magic, c.magic);
        EXPECT_EQ(width, 3u);
        EXPECT_EQ(height, 2u);

        // netpbm does not read P15 and P16, so those cases skip this cross-check. For the rest,
        // pnmtoplainpnm must turn both files into the same plain output.
        if (c.netpbm) {
            quor_test::writeFile(dir.file("plain.pnm"), plain);
            quor_test::writeFile(dir.file("commented.pnm"), commented);
            const quor_test::ProgramResult bare = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {dir.file("plain.pnm")});
            const quor_test::ProgramResult read =
                quor_test::runProgram("/usr/bin/pnmtoplainpnm", {dir.file("commented.pnm")});
            // The plain file must convert cleanly to serve as the baseline. A failure here stops
            // the case before the commented output is compared.
            ASSERT_EQ(bare.exitCode, 0) << bare.err;
            EXPECT_EQ(read.exitCode, 0) << read.err;
            EXPECT_EQ(read.out, bare.out);
        }
    }
}

TEST(PnmLoad, LargeGrayImageHasUnpaddedPitch)
{
    // Here the row is 640 bytes, already a multiple of 4, so pitch and row length are equal and no
    // padding appears.
    const LoadedImage image = loadBytes("P5 640 480 255\n" + std::string(640 * 480, '\x7F'));
    ASSERT_EQ(image.status, QUOR_OK);
    EXPECT_EQ(image.pitch, 640u);
    EXPECT_EQ(image.bits, 8u);
    EXPECT_EQ(image.bytes(), std::vector<uint8_t>(640 * 480, 0x7F));
}

TEST(PnmLoad, RefusesMalformedFilesWithoutHandingOutABuffer)
{
    // "pitch × height beyond 32 bits": a 16-bit P6 row of 65536 pixels is 393216 bytes, times
    // 65536 rows is about 2.6e10. 4294967296 is 2^32. 4294967301 is 2^32 + 5, which would pass the
    // maxval check as 5 if it were cut to 32 bits. "16-bit data ends in a sample": a two-byte
    // sample gets only "A".
    const std::pair<const char*, std::string> cases[] = {
        {"comment after maxval that runs to the end of the file", "P5 2 1 255# no line end"},
        {"maxval 0", "P5 2 1 0\nAB"},
        {"maxval above 65535", "P5 2 1 65536\nABCD"},
        {"negative width", "P5 -2 1 255\nAB"},
        {"width 0", "P5 0 1 255\n"},
        {"width beyond 32 bits", "P5 4294967296 1 255\nA"},
        {"pitch x height beyond 32 bits", "P6 65536 65536 65535\nAB"},
        {"no separator after maxval", "P5 2 1 255"},
        {"pixel data ends early", "P5 2 2 255\nABC"},
        {"16-bit data ends in a sample", std::string("P5 1 1 65535\n") + "A"},
        {"P2 value above maxval", "P2 2 1 100 5 101"},
        {"P2 negative value", "P2 2 1 255 5 -1"},
        {"P2 value beyond 32 bits", "P2 1 1 255 4294967301"},
        {"P2 token that is not a number", "P2 2 1 255 5 7x"},
        {"P2 with too few values", "P2 2 2 255 1 2 3"},
    };
    for (const auto& [name, file] : cases) {
        SCOPED_TRACE(name);
        const LoadedImage image = loadBytes(file);
        EXPECT_EQ(image.status, QUOR_IO_ERROR);
        // A refused file must leave no buffer behind, not even a partly filled one.
        EXPECT_EQ(image.buffer, nullptr);
    }
}

TEST(PnmLoad, UnknownMagicIsReportedOnStdout)
{
    // P3 (plain colour), P4 (bitmap), P7, P55 and a BMP signature are each refused. P55 shows that
    // a magic which merely begins like P5 is not taken for it.
    for (const char* file : {"P3 1 1 255 1 2 3", "P4 8 1 \x01", "P7 1 1 255\nA", "P55 1 1 255\nA", "BM"}) {
        testing::internal::CaptureStdout();
        const LoadedImage image = loadBytes(file);
        // The message goes to stdout, which is why stdout is captured here and not stderr.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not supported format\n") << file;
        EXPECT_EQ(image.status, QUOR_IO_ERROR) << file;
    }
}

TEST(PnmLoad, MissingFileIsReportedOnStdout)
{
    TempDir dir;
    testing::internal::CaptureStdout();
    const LoadedImage image = load(dir.file("none.ppm"));
    // The message carries the full path as given, followed by a newline.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Failed to open: " + dir.file("none.ppm") + "\n");
    EXPECT_EQ(image.status, QUOR_IO_ERROR);
}

TEST(PnmSave, WritesHeaderAndBigEndianUnpaddedRows)
{
    TempDir dir;
    // 12-bit gray, 3 x 2, pitch 8: the two padding bytes of each row are not written.
    const uint8_t gray[] = {0x23, 0x01, 0x56, 0x04, 0xFF, 0x0F, 0xEE, 0xEE,
                            0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0xEE, 0xEE};
    // The sample size is 2 bytes and maxval 4095. The header puts magic, width, height and maxval
    // on lines of their own. Samples come out big-endian, so 0x0123 is written as 01 23. Two rows
    // of 6 bytes give 12 bytes, and the 0xEE padding is dropped.
    ASSERT_EQ(quor_io::savePnm(dir.file("g.pgm"), quor_test::pixelsOf(gray, 3, 2, 8, 1, 12)), QUOR_OK);
    EXPECT_EQ(quor_test::readFile(dir.file("g.pgm")),
              std::string("P5\n3\n2\n4095\n") + std::string("\x01\x23\x04\x56\x0F\xFF\x00\x00\x00\x01\x08\x00", 12));

    // 8-bit colour, 2 x 1, pitch 8.
    const uint8_t colour[] = {1, 2, 3, 4, 5, 6, 0xEE, 0xEE};
    ASSERT_EQ(quor_io::savePnm(dir.file("c.ppm"), quor_test::pixelsOf(colour, 2, 1, 8, 3, 8)), QUOR_OK);
    // Only the first 6 bytes of the 8-byte row reach the file.
    EXPECT_EQ(quor_test::readFile(dir.file("c.ppm")), std::string("P6\n2\n1\n255\n\x01\x02\x03\x04\x05\x06"));
}

TEST(PnmSave, RoundTripsThroughOurReaderAndNetpbm)
{
    TempDir dir;
    struct Case {
        uint32_t bits, channels;
    };
    for (const Case c : {Case{8, 1}, Case{12, 1}, Case{16, 3}, Case{8, 3}}) {
        SCOPED_TRACE("bits " + std::to_string(c.bits) + " channels " + std::to_string(c.channels));
        const uint32_t width = 5, height = 3, bytes = c.bits > 8 ? 2 : 1;
        // The pitch rounds the row up to a multiple of 4. For example, 16-bit RGB gives 5 × 3 × 2
        // = 30, rounded to 32; 12-bit gray gives 10, rounded to 12; 8-bit gray gives 5, rounded to
        // 8.
        const uint32_t rowBytes = width * c.channels * bytes, pitch = (rowBytes + 3) / 4 * 4;
        std::vector<uint8_t> data(size_t{pitch} * height, 0);
        std::vector<int> samples;
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t i = 0; i < width * c.channels; ++i) {
                // The value is taken modulo 2^bits, so it fits the depth. For example, y = 1 and i
                // = 1 give 977 + 131 = 1108, which is 84 at 8 bits.
                const uint32_t value = (y * 977 + i * 131) % (1u << c.bits);
                samples.push_back(static_cast<int>(value));
                // Samples are stored low byte first, the order the reader returns them in, so the
                // buffer can be compared byte for byte after reloading.
                uint8_t* sample = &data[y * pitch + i * bytes];
                sample[0] = static_cast<uint8_t>(value);
                if (bytes == 2) sample[1] = static_cast<uint8_t>(value >> 8);
            }
        }
        const std::string path = dir.file(c.channels == 1 ? "r.pgm" : "r.ppm");
        ASSERT_EQ(quor_io::savePnm(path, quor_test::pixelsOf(data.data(), width, height, pitch, c.channels, c.bits)), QUOR_OK);

        const LoadedImage image = load(path);
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_EQ(image.channels, c.channels);
        // The reader's pitch must follow the same rounding as the test's.
        EXPECT_EQ(image.pitch, pitch);
        EXPECT_EQ(image.bytes(), data);

        const quor_test::ProgramResult plain = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {path});
        ASSERT_EQ(plain.exitCode, 0) << plain.err;
        // netpbm reads the file independently. Its plain samples must equal the values generated,
        // which confirms the big-endian order on disk.
        EXPECT_EQ(quor_test::plainSamples(plain.out), samples);
    }
}

TEST(PnmSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    EXPECT_NE(quor_io::savePnm(dir.file("x.ppm"), quor_test::pixelsOf(data, 1, 1, 4, 2, 8)), QUOR_OK);            // two channels
    EXPECT_NE(quor_io::savePnm(dir.file("x.ppm"), quor_test::pixelsOf(data, 1, 1, 8, 3, 32)), QUOR_OK);           // beyond 16 bits
    // Three 16-bit samples need 6 bytes, but the pitch is 4.
    EXPECT_NE(quor_io::savePnm(dir.file("x.ppm"), quor_test::pixelsOf(data, 3, 1, 4, 1, 16)), QUOR_OK);           // pitch below the row
    EXPECT_NE(quor_io::savePnm(dir.file("no/such/dir/x.pgm"), quor_test::pixelsOf(data, 1, 1, 4, 1, 8)), QUOR_OK);
    // None of the refused calls may leave a file behind, not even an empty or partial one.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
