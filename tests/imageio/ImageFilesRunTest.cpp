// The program on files of every type: what it reads and what it writes, seen
// through independent tools (netpbm, Pillow, libjpeg-turbo's djpeg).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "imageio/TestFiles.h"
#include "support/LanczosReference.h"

namespace {

using quor_test::TempDir;

// Samples of one image, pixel after pixel, channel after channel.
struct Samples {
    // Empty until filled: one 8-bit gray channel by default, with values holding width * height *
    // channels samples in row order, as int so that 16-bit levels fit.
    uint32_t width = 0, height = 0, channels = 1, maxValue = 255;
    std::vector<int> values;
};

// Binary PGM/PPM with any maxval (samples above 255 in two big-endian bytes).
void writePnm(const std::string& path, const Samples& image)
{
    // P5 for one channel and P6 for any other count; the header gives magic, width, height and
    // maxval, and the raster follows its final newline.
    std::string file = std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) + " " +
                       std::to_string(image.height) + "\n" + std::to_string(image.maxValue) + "\n";
    for (int value : image.values) {
        // Above 255 each sample takes two bytes, high byte first, and the cast on the next line
        // keeps only the low eight bits: 1023 is written as 0x03 then 0xFF.
        if (image.maxValue > 255) file += static_cast<char>(value >> 8);
        file += static_cast<char>(value);
    }
    quor_test::writeFile(path, file);
}

// A PNM file as netpbm reads it.
Samples readPnmWithNetpbm(const std::string& path)
{
    // pnmtoplainpnm rewrites the file as plain text, so the samples can be read as
    // whitespace-separated numbers instead of parsing one- or two-byte binary samples.
    const quor_test::ProgramResult plain = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {path});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    std::istringstream in(plain.out);
    std::string magic;
    Samples image;
    in >> magic >> image.width >> image.height >> image.maxValue;
    // Plain colour files carry P3; any other magic, such as P2 for gray, is taken as one channel.
    image.channels = magic == "P3" ? 3 : 1;
    // Reads numbers until the stream fails at the end of the text, so the sample count is whatever
    // netpbm printed.
    for (int value = 0; in >> value;) image.values.push_back(value);
    return image;
}

// Hard edges between 0 and the maximum, so that the filter rings past both.
Samples edges(uint32_t width, uint32_t height, uint32_t channels, uint32_t maxValue)
{
    Samples image{width, height, channels, maxValue, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // A checkerboard of cells 5 pixels wide and 7 high, shifted by one per channel so
                // that neighbouring channels disagree: at x=0, y=0 channel 0 is high and channel 1
                // is low.
                const bool high = ((x / 5 + y / 7 + c) % 2) == 0;
                // Low samples are 0 for channel 0 and maxValue / 9 * c for the others, with the
                // division done first: maxValue 100 gives 11 for channel 1 and 22 for channel 2.
                image.values.push_back(high ? static_cast<int>(maxValue) : static_cast<int>(maxValue / 9 * c));
            }
    return image;
}

// The reference result of resizing the source to width x height, in levels of 0..maxValue.
std::vector<double> reference(const Samples& source, uint32_t width, uint32_t height, uint32_t storedMaximum)
{
    // The int samples are copied into the reference image, and storedMaximum goes to the reference
    // resize as the range it works in.
    quor_test::ReferenceImage image{source.width, source.height, source.channels, {}};
    image.samples.assign(source.values.begin(), source.values.end());
    return quor_test::lanczosResize(image, width, height, storedMaximum).samples;
}

// The largest distance between the result and the reference scaled to the
// result's range, every reference sample first rounded and clamped to the
// source's range.
double worstDistance(const Samples& result, const std::vector<double>& expected, uint32_t sourceMax)
{
    // A size mismatch is reported, but the loop still compares the overlap, so the other failures
    // stay visible.
    EXPECT_EQ(result.values.size(), expected.size());
    double worst = 0;
    // Maps a source level onto the result's range: a source maxval of 1023 and a 16-bit result
    // give 65535 / 1023, about 64.06 per level.
    const double scale = static_cast<double>(result.maxValue) / sourceMax;
    for (size_t i = 0; i < std::min(result.values.size(), expected.size()); ++i) {
        const double level = quor_test::toLevel(expected[i], sourceMax) * scale;
        worst = std::max(worst, std::fabs(result.values[i] - level));
    }
    return worst;
}

class ImageFilesRun : public testing::Test {
protected:
    quor_test::ProgramResult run(std::vector<std::string> arguments) const
    {
        // The fixture's folder goes to runProgram along with the arguments, and the tests give the
        // program bare names for the files they write through path().
        return quor_test::runProgram(QUOR_RESIZE_BINARY, arguments, dir_.path().string());
    }
    std::string path(const std::string& name) const { return dir_.file(name); }

    TempDir dir_;
};

}  // namespace

TEST_F(ImageFilesRun, PnmResultsKeepTheSourceRange)
{
    struct Case {
        uint32_t maxValue;
        uint32_t storedMaximum;  // the range the device keeps between the passes
    };
    // maxval 100 is resized in an 8-bit range, while 1023, 256 and 300 need more than 8 bits and
    // are resized in a 1023 range; each output must keep the source's own maxval.
    for (const Case c : {Case{100, 255}, Case{1023, 1023}, Case{256, 1023}, Case{300, 1023}}) {
        SCOPED_TRACE(c.maxValue);
        // Only the width is asked for (96 to 40), so the output height is left to the program.
        const Samples source = edges(96, 96, 1, c.maxValue);
        writePnm(path("in.ppm"), source);
        const quor_test::ProgramResult result = run({"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", "40"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Samples output = readPnmWithNetpbm(path("out.pgm"));
        EXPECT_EQ(output.maxValue, c.maxValue);
        ASSERT_EQ(output.width, 40u);
        // No sample may pass the source's maxval, even though the Lanczos filter rings past the
        // hard edges.
        EXPECT_LE(*std::max_element(output.values.begin(), output.values.end()), static_cast<int>(c.maxValue));
        EXPECT_LE(worstDistance(output, reference(source, output.width, output.height, c.storedMaximum), c.maxValue), 1.0);
    }
}

TEST_F(ImageFilesRun, OtherFilesGetTheSourceRangeScaledToTheirOwn)
{
    // maxval 100 to an 8-bit TIFF, maxval 1023 to a 16-bit one, as Pillow reads them.
    struct Case {
        // fileMaximum is the full range of the TIFF's sample size: 255 for 8 bits and 65535 for
        // 16.
        uint32_t maxValue, storedMaximum, fileMaximum;
    };
    for (const Case c : {Case{100, 255, 255}, Case{1023, 1023, 65535}}) {
        SCOPED_TRACE(c.maxValue);
        const Samples source = edges(96, 96, 1, c.maxValue);
        writePnm(path("in.ppm"), source);
        const quor_test::ProgramResult result = run({"-i", "in.ppm", "-o", "out.tif", "-outputWidth", "40"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const quor_test::PillowImage pillow = quor_test::readWithPillow(path("out.tif"));
        const Samples output{pillow.width, pillow.height, 1, c.fileMaximum, pillow.samples};
        // The brightest output sample reaches the file's full range, so the source maxval is
        // stretched to it rather than copied.
        EXPECT_EQ(*std::max_element(output.values.begin(), output.values.end()), static_cast<int>(c.fileMaximum));
        // One level of the source, and the rounding of the scaled level.
        const double tolerance = static_cast<double>(c.fileMaximum) / c.maxValue + 0.5;
        // With the tolerance above: 255 / 100 + 0.5 = 3.05 levels for the 8-bit case, and 65535 /
        // 1023 + 0.5, about 64.56, for the 16-bit one.
        EXPECT_LE(worstDistance(output, reference(source, output.width, output.height, c.storedMaximum), c.maxValue),
                  tolerance);
    }
}

namespace {

// A Pillow reading as samples of the given range.
Samples fromPillow(const quor_test::PillowImage& image, uint32_t channels, uint32_t maxValue)
{
    // The channel count and range come from the caller, matching the mode the file was written
    // with.
    return Samples{image.width, image.height, channels, maxValue, image.samples};
}

}  // namespace

TEST_F(ImageFilesRun, PngInAndOutMatchesTheReference)
{
    struct Case {
        const char* mode;
        uint32_t channels, maxValue;
    };
    // Pillow modes: L is 8-bit gray, RGB is 8-bit colour and I;16 is 16-bit gray.
    for (const Case c : {Case{"L", 1, 255}, Case{"RGB", 3, 255}, Case{"I;16", 1, 65535}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_TRUE(quor_test::writeWithPillow(path("in.png"), c.mode, 150, 97));
        // The upper-case extension must still give a PNG that Pillow reads.
        const quor_test::ProgramResult result = run({"-i", "in.png", "-o", "out.PNG", "-outputWidth", "64"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // The source is read back through Pillow, so the reference starts from the exact stored
        // samples.
        const Samples source = fromPillow(quor_test::readWithPillow(path("in.png")), c.channels, c.maxValue);
        const Samples output = fromPillow(quor_test::readWithPillow(path("out.PNG")), c.channels, c.maxValue);
        EXPECT_EQ(output.width, 64u);
        // 97 * 64 / 150 is about 41.4, so the height follows the aspect ratio when only the width
        // is given.
        EXPECT_EQ(output.height, 41u);
        EXPECT_LE(worstDistance(output, reference(source, 64, 41, c.maxValue), c.maxValue), 1.0);
    }
}

TEST_F(ImageFilesRun, SixteenBitColourPngOfNetpbm)
{
    // The pattern is quartered and lifted by 16000, giving 16-bit colour samples that also use the
    // high byte.
    Samples source{150, 97, 3, 65535, {}};
    for (uint32_t y = 0; y < source.height; ++y)
        for (uint32_t x = 0; x < source.width; ++x)
            for (uint32_t c = 0; c < 3; ++c) source.values.push_back(quor_test::patternSample(x, y, c, 65535) / 4 + 16000);
    writePnm(path("in.ppm"), source);
    // pnmtopng makes the 16-bit input PNG, so the input comes from an encoder other than Pillow;
    // its standard output is the PNG file.
    const quor_test::ProgramResult png = quor_test::runProgram("/usr/bin/pnmtopng", {path("in.ppm")});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    quor_test::writeFile(path("in.png"), png.out);

    const quor_test::ProgramResult result = run({"-i", "in.png", "-o", "out.png", "-outputWidth", "64"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // pngtopnm decodes the result, and its binary PNM output is parsed here.
    const quor_test::PnmSamples netpbm =
        quor_test::parseBinaryPnm(quor_test::runProgram("/usr/bin/pngtopnm", {path("out.png")}).out);
    const Samples output{netpbm.width, netpbm.height, netpbm.channels, netpbm.maxValue, netpbm.values};
    EXPECT_EQ(output.maxValue, 65535u);
    EXPECT_EQ(output.channels, 3u);
    // PNG is lossless, so the samples written to in.ppm are the ones the program read and serve as
    // the reference source.
    EXPECT_LE(worstDistance(output, reference(source, 64, 41, 65535), 65535), 1.0);
}

TEST_F(ImageFilesRun, JpegInputAsDjpegDecodesItAndJpegOutputWithItsQuality)
{
    ASSERT_TRUE(quor_test::writeWithPillow(path("in.jpg"), "RGB", 150, 97, "{'quality': 90}"));
    const quor_test::ProgramResult toPng = run({"-i", "in.jpg", "-o", "out.png", "-outputWidth", "64"});
    ASSERT_EQ(toPng.exitCode, 0) << toPng.err;
    // The reference starts from djpeg's decoding of the input, so the program's JPEG decoding must
    // agree with libjpeg-turbo's to within a level after resizing.
    const quor_test::PnmSamples djpeg =
        quor_test::parseBinaryPnm(quor_test::runProgram("/usr/bin/djpeg", {"-pnm", path("in.jpg")}).out);
    const Samples source{djpeg.width, djpeg.height, 3, 255, djpeg.values};
    const Samples output = fromPillow(quor_test::readWithPillow(path("out.png")), 3, 255);
    EXPECT_LE(worstDistance(output, reference(source, 64, 41, 255), 255), 1.0);

    // The quality option: a larger file for a higher quality; an unusable value is named and the default used.
    size_t previous = 0;
    // Each quality must give a strictly larger file than the one before it; previous starts at 0,
    // so the first file only has to be non-empty.
    for (const char* quality : {"10", "50", "90", "100"}) {
        const quor_test::ProgramResult result =
            run({"-i", "in.jpg", "-o", "out.jpg", "-outputWidth", "64", "-quality", quality});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const size_t size = quor_test::readFile(path("out.jpg")).size();
        EXPECT_GT(size, previous) << quality;
        previous = size;
        const quor_test::PillowImage pillow = quor_test::readWithPillow(path("out.jpg"));
        EXPECT_EQ(pillow.mode, "RGB");
        EXPECT_EQ(pillow.width, 64u);
        EXPECT_EQ(pillow.height, 41u);
    }
    // Holds the quality-100 result, which is compared with the default-quality result at the end.
    const std::string best = quor_test::readFile(path("out.jpg"));
    // Without -quality: each refused value below must reproduce this file byte for byte.
    ASSERT_EQ(run({"-i", "in.jpg", "-o", "default.jpeg", "-outputWidth", "64"}).exitCode, 0);
    // Refused values: 0 and 101 lie outside the range, then a negative, a word and trailing
    // letters; 4294967391 is 2^32 + 95, which would read as 95 if wrapped to 32 bits.
    for (const char* invalid : {"0", "101", "-5", "high", "95abc", "4294967391"}) {
        SCOPED_TRACE(invalid);
        const quor_test::ProgramResult result =
            run({"-i", "in.jpg", "-o", "out.jpeg", "-outputWidth", "64", "-quality", invalid});
        // A refused quality is a warning, not a failure: the exit code is 0, the message goes to
        // stderr and 90 is used.
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, std::string("Incorrect -quality option (-quality ") + invalid +
                                  "): a number from 1 to 100 is expected; 90 is used\n");
        EXPECT_EQ(quor_test::readFile(path("out.jpeg")), quor_test::readFile(path("default.jpeg")));
    }
    // The default must differ from quality 100, so the byte comparison above really tells the
    // default apart.
    EXPECT_NE(best, quor_test::readFile(path("default.jpeg")));
}

TEST_F(ImageFilesRun, ExifRotatedJpegComesOutUpright)
{
    // Stored 64 wide and 96 high, shown (orientation 6, a quarter turn clockwise) 96 wide and 64 high.
    ASSERT_TRUE(quor_test::writeWithPillow(path("in.jpg"), "RGB", 96, 64, "{'quality': 95, 'orientation': 6}"));
    const quor_test::ProgramResult result = run({"-i", "in.jpg", "-o", "out.png", "-outputWidth", "48"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The program reports the upright size, not the stored 64 x 96.
    EXPECT_NE(result.out.find("Input image size: 96x64 pixels\n"), std::string::npos) << result.out;
    // The reference source is Pillow's upright reading of the input, selected by the extra true
    // argument.
    const Samples upright = fromPillow(quor_test::readWithPillow(path("in.jpg"), true), 3, 255);
    const Samples output = fromPillow(quor_test::readWithPillow(path("out.png")), 3, 255);
    EXPECT_EQ(output.width, 48u);
    // Width 96 to 48 halves the image, so the height goes from 64 to 32.
    EXPECT_EQ(output.height, 32u);
    EXPECT_LE(worstDistance(output, reference(upright, 48, 32, 255), 255), 1.0);
}

TEST_F(ImageFilesRun, RefusalsEndWithAMessageAndAFailure)
{
    ASSERT_TRUE(quor_test::writeWithPillow(path("cmyk.jpg"), "CMYK", 64, 64));
    // 16-bit gray input paired below with a JPEG output, which the program refuses because it
    // holds only 8 bits.
    ASSERT_TRUE(quor_test::writeWithPillow(path("deep.png"), "I;16", 64, 64));
    ASSERT_TRUE(quor_test::writeWithPillow(path("good.png"), "RGB", 64, 64));
    ASSERT_TRUE(quor_test::writeWithPillow(path("good.jpg"), "RGB", 64, 64));
    const std::string png = quor_test::readFile(path("good.png"));
    const std::string jpeg = quor_test::readFile(path("good.jpg"));
    // Both cut files keep only the first half of their bytes.
    quor_test::writeFile(path("cut.png"), png.substr(0, png.size() / 2));
    quor_test::writeFile(path("cut.jpg"), jpeg.substr(0, jpeg.size() / 2));
    std::string corrupt = png;
    // Flips bits in the sixth byte of the first IDAT chunk's data (the type's four bytes, then six
    // more), so the chunk no longer matches its stored CRC.
    corrupt[png.find("IDAT") + 10] ^= 0x21;
    quor_test::writeFile(path("corrupt.png"), corrupt);

    const std::string format = "Input file has unappropriate format\n";
    struct Case {
        const char* input;
        const char* output;
        std::string message;  // the start of stderr
    };
    const Case cases[] = {
        {"cmyk.jpg", "out.jpg", "JPEG image is in CMYK colours, which cannot be resized: convert it to RGB first\n" + format},
        {"deep.png", "out.jpg",
         "JPEG file holds 8-bit samples only: save a result of more than 8 bits as PNG, TIFF or PGM/PPM.\n"},
        {"cut.png", "out.png", "PNG file is damaged or truncated: "},
        {"corrupt.png", "out.png", "PNG file is damaged or truncated: "},
        {"cut.jpg", "out.jpg", "JPEG file is damaged or truncated: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        const quor_test::ProgramResult result = run({"-i", c.input, "-o", c.output, "-outputWidth", "32"});
        EXPECT_EQ(result.exitCode, 1);
        // Compares only the prefix, because the damaged-file messages go on with the decoder's own
        // reason.
        EXPECT_EQ(result.err.substr(0, c.message.size()), c.message);
        // A refused input must leave no output file behind.
        EXPECT_FALSE(std::filesystem::exists(path(c.output)));
    }
}

TEST_F(ImageFilesRun, FolderMaskOfJpegFiles)
{
    ASSERT_TRUE(quor_test::writeWithPillow(path("a.jpg"), "RGB", 96, 64));
    ASSERT_TRUE(quor_test::writeWithPillow(path("b.JPG"), "RGB", 96, 64));
    ASSERT_TRUE(quor_test::writeWithPillow(path("c.png"), "RGB", 96, 64));
    // -if takes a mask; the * in the output name becomes each match's index, counted from 0.
    const quor_test::ProgramResult result = run({"-if", "*.jpg", "-o", "out_*.png", "-maxWidth", "96", "-maxHeight",
                                                 "64", "-outputWidth", "48"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Letters match in any case, as cameras name files: b.JPG is taken, c.png is not.
    EXPECT_EQ(quor_test::readWithPillow(path("out_0.png")).width, 48u);
    EXPECT_EQ(quor_test::readWithPillow(path("out_1.png")).width, 48u);
    // Only two files match, so no third output exists.
    EXPECT_FALSE(std::filesystem::exists(path("out_2.png")));
}
