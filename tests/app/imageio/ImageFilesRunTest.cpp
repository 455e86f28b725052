// The program on files of every type: what it reads and what it writes, seen
// through independent tools (netpbm, Pillow, libjpeg-turbo's djpeg).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/imageio/TestFiles.h"
#include "support/LanczosReference.h"

namespace {

using quor_test::TempDir;

// Samples of one image, pixel after pixel, channel after channel.
struct Samples {
    uint32_t width = 0, height = 0, channels = 1, maxValue = 255;
    std::vector<int> values;
};

// Binary PGM/PPM with any maxval (samples above 255 in two big-endian bytes).
void writePnm(const std::string& path, const Samples& image)
{
    std::string file = std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) + " " +
                       std::to_string(image.height) + "\n" + std::to_string(image.maxValue) + "\n";
    for (int value : image.values) {
        if (image.maxValue > 255) file += static_cast<char>(value >> 8);
        file += static_cast<char>(value);
    }
    quor_test::writeFile(path, file);
}

// A PNM file as netpbm reads it.
Samples readPnmWithNetpbm(const std::string& path)
{
    const quor_test::ProgramResult plain = quor_test::runProgram("/usr/bin/pnmtoplainpnm", {path});
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    std::istringstream in(plain.out);
    std::string magic;
    Samples image;
    in >> magic >> image.width >> image.height >> image.maxValue;
    image.channels = magic == "P3" ? 3 : 1;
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
                const bool high = ((x / 5 + y / 7 + c) % 2) == 0;
                image.values.push_back(high ? static_cast<int>(maxValue) : static_cast<int>(maxValue / 9 * c));
            }
    return image;
}

// The reference result of resizing the source to width x height, in levels of 0..maxValue.
std::vector<double> reference(const Samples& source, uint32_t width, uint32_t height, uint32_t storedMaximum)
{
    quor_test::ReferenceImage image{source.width, source.height, source.channels, {}};
    image.samples.assign(source.values.begin(), source.values.end());
    return quor_test::lanczosResize(image, width, height, storedMaximum).samples;
}

// The largest distance between the result and the reference scaled to the
// result's range, every reference sample first rounded and clamped to the
// source's range.
double worstDistance(const Samples& result, const std::vector<double>& expected, uint32_t sourceMax)
{
    EXPECT_EQ(result.values.size(), expected.size());
    double worst = 0;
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
    for (const Case c : {Case{100, 255}, Case{1023, 1023}, Case{256, 1023}, Case{300, 1023}}) {
        SCOPED_TRACE(c.maxValue);
        const Samples source = edges(96, 96, 1, c.maxValue);
        writePnm(path("in.ppm"), source);
        const quor_test::ProgramResult result = run({"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", "40"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const Samples output = readPnmWithNetpbm(path("out.pgm"));
        EXPECT_EQ(output.maxValue, c.maxValue);
        ASSERT_EQ(output.width, 40u);
        EXPECT_LE(*std::max_element(output.values.begin(), output.values.end()), static_cast<int>(c.maxValue));
        EXPECT_LE(worstDistance(output, reference(source, output.width, output.height, c.storedMaximum), c.maxValue), 1.0);
    }
}

TEST_F(ImageFilesRun, OtherFilesGetTheSourceRangeScaledToTheirOwn)
{
    // maxval 100 to an 8-bit TIFF, maxval 1023 to a 16-bit one, as Pillow reads them.
    struct Case {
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
        EXPECT_EQ(*std::max_element(output.values.begin(), output.values.end()), static_cast<int>(c.fileMaximum));
        // One level of the source, and the rounding of the scaled level.
        const double tolerance = static_cast<double>(c.fileMaximum) / c.maxValue + 0.5;
        EXPECT_LE(worstDistance(output, reference(source, output.width, output.height, c.storedMaximum), c.maxValue),
                  tolerance);
    }
}
