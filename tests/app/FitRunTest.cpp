// The program's boxes on real files: -fit inside, cover and pad, a height
// given alone, -onlyShrink and the pad's -background, with their refusals.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProgramFiles.h"

namespace {

using quor_test::FileImage;
using quor_test::pattern;
using quor_test::readPnm;
using quor_test::writePnm;
using FitRun = quor_test::ProgramFolder;

// The window of image at (x0, y0) of width x height.
FileImage window(const FileImage& image, uint32_t x0, uint32_t y0, uint32_t width, uint32_t height)
{
    // Copies height rows of width pixels, starting at column x0 and row y0. Samples are row-major
    // and interleaved, so each window row begins at (y * image.width + x0) * channels and its
    // pixels are contiguous. The window must lie within the image.
    FileImage part{width, height, image.channels, {}};
    for (uint32_t y = y0; y < y0 + height; ++y) {
        const auto row = image.samples.begin() + (size_t{y} * image.width + x0) * image.channels;
        part.samples.insert(part.samples.end(), row, row + size_t{width} * image.channels);
    }
    return part;
}

}  // namespace

// Each mode's size and placement against the stretch it is made of: inside
// is the stretch to its size, pad that stretch centred on the background,
// cover the centre window of the stretch to its scaled size.
TEST_F(FitRun, ModesPlaceTheStretchOfTheirScaledSize)
{
    // 400x300 is 4:3, so 200 wide goes with 150 high in the sizes below.
    writePnm(path("in.ppm"), pattern(400, 300, 3));
    // Runs the program on in.ppm with the given size options, expects it to succeed, and returns
    // its standard output together with the image it wrote.
    const auto resized = [&](std::vector<std::string> sizeArguments, const std::string& name) {
        std::vector<std::string> arguments{"-i", "in.ppm", "-o", name};
        arguments.insert(arguments.end(), sizeArguments.begin(), sizeArguments.end());
        const quor_test::ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return std::make_pair(result.out, readPnm(path(name)));
    };
    // Inside fits the 4:3 image into 200x200 as 200x150, so its samples must equal those of a
    // plain resize to 200x150.
    const FileImage inside = resized({"-outputWidth", "200", "-outputHeight", "200", "-fit", "inside"}, "i.ppm").second;
    EXPECT_EQ(inside.samples, resized({"-outputWidth", "200", "-outputHeight", "150"}, "s.ppm").second.samples);
    EXPECT_EQ(inside.width, 200u);
    EXPECT_EQ(inside.height, 150u);

    // A height alone gives the width of the aspect ratio.
    const auto [byHeight, heightOnly] = resized({"-outputHeight", "150"}, "h.ppm");
    EXPECT_NE(byHeight.find("Result configuration: 200x150 pixels\n"), std::string::npos) << byHeight;
    EXPECT_EQ(heightOnly.samples, inside.samples);

    const auto [padReport, pad] =
        resized({"-outputWidth", "200", "-outputHeight", "200", "-fit", "pad", "-background", "10,20,30"}, "p.ppm");
    EXPECT_NE(padReport.find("Result configuration: 200x200 pixels\n"
                             "Output image: p.ppm\nOutput image size: 200x200 pixels\n"),
              std::string::npos)
        << padReport;
    ASSERT_EQ(pad.height, 200u);
    // Pad centres the 200x150 image vertically, with (200 - 150) / 2 = 25 background rows above it
    // and 25 below.
    EXPECT_EQ(window(pad, 0, 25, 200, 150).samples, inside.samples);
    // Cover scales until the box is filled: 200 high at 4:3 is 266.67 wide, written as 267. The
    // centre 200 columns then start at (267 - 200) / 2 = 33.
    const FileImage cover = resized({"-outputWidth", "200", "-outputHeight", "200", "-fit", "cover"}, "c.ppm").second;
    const FileImage scaled = resized({"-outputWidth", "267", "-outputHeight", "200"}, "w.ppm").second;
    EXPECT_EQ(cover.samples, window(scaled, 33, 0, 200, 200).samples);

    // Rows 0 and 24 lie above the image, and rows 175 and 199 lie below it (25 + 150 = 175).
    // Sample i belongs to channel i % 3, so the values 10, 20 and 30 repeat.
    for (const uint32_t row : {0u, 24u, 175u, 199u}) {
        const FileImage band = window(pad, 0, row, 200, 1);
        for (size_t i = 0; i < band.samples.size(); ++i)
            ASSERT_EQ(band.samples[i], (i % 3 + 1) * 10) << "row " << row << " sample " << i;
    }
}

// -onlyShrink keeps an image that is within the size, pixels and all, and
// shrinks one that is not.
TEST_F(FitRun, OnlyShrinkKeepsWhatIsInside)
{
    const FileImage input = pattern(120, 90, 3);
    writePnm(path("in.ppm"), input);
    // Each case asks for a size the 120x90 image already fits: a larger cover box, an equal width,
    // an equal height, and a pad box one column wider. In every case the output must keep the
    // input's samples, neither resized nor padded.
    for (const std::vector<std::string>& size : std::vector<std::vector<std::string>>{
             {"-outputWidth", "500", "-outputHeight", "500", "-fit", "cover"}, {"-outputWidth", "120"},
             {"-outputHeight", "90"}, {"-outputWidth", "121", "-outputHeight", "90", "-fit", "pad"}}) {
        std::vector<std::string> arguments{"-i", "in.ppm", "-o", "out.ppm", "-onlyShrink"};
        arguments.insert(arguments.end(), size.begin(), size.end());
        const quor_test::ProgramResult result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(readPnm(path("out.ppm")).samples, input.samples) << size[1];
    }
    // Here the image exceeds the box, so it shrinks to 60x45 and is padded to 60x60. The first
    // sample lies in a pad row and, with no -background given, is 0.
    const quor_test::ProgramResult shrunk =
        run({"-i", "in.ppm", "-o", "out.ppm", "-onlyShrink", "-outputWidth", "60", "-outputHeight", "60", "-fit", "pad"});
    ASSERT_EQ(shrunk.exitCode, 0) << shrunk.err;
    const FileImage padded = readPnm(path("out.ppm"));
    EXPECT_EQ(padded.width, 60u);
    EXPECT_EQ(padded.height, 60u);
    EXPECT_EQ(padded.samples[0], 0);
}

// A folder of several aspect ratios in one box: components sized for it.
TEST_F(FitRun, FolderOfAspectRatiosInOneBox)
{
    // One-channel inputs come out as .pgm files even though the pattern names .ppm. The maxima of
    // 300 match the largest side among the inputs.
    writePnm(path("a.ppm"), pattern(300, 100, 1));
    writePnm(path("b.ppm"), pattern(100, 300, 1));
    writePnm(path("c.ppm"), pattern(250, 250, 1));
    const quor_test::ProgramResult result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "300", "-maxHeight",
                                                 "300", "-outputWidth", "128", "-outputHeight", "96", "-fit", "pad"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("3 of 3 images resized, 0 skipped\n"), std::string::npos) << result.out;
    for (const char* name : {"out_0.pgm", "out_1.pgm", "out_2.pgm"}) {
        const FileImage padded = readPnm(path(name));
        EXPECT_EQ(padded.width, 128u) << name;
        EXPECT_EQ(padded.height, 96u) << name;
    }
}

TEST_F(FitRun, RefusalsNameTheValue)
{
    writePnm(path("in.ppm"), pattern(120, 90, 3));
    struct Case {
        std::vector<std::string> options;
        const char* err;
        bool help;  // a refused command line ends with the help text
    };
    // Option errors found while parsing end with the help text. The channel value 256 passes
    // parsing, whose range is 0 to 65535, and is refused only at the resize step, because the
    // 8-bit output allows 0 to 255.
    const Case cases[] = {
        {{"-outputWidth", "64", "-outputHeight", "64", "-fit", "fill"},
         "Incorrect -fit option (-fit fill): inside, cover or pad is expected\n", true},
        {{"-outputWidth", "64", "-fit", "pad"}, "Option -fit pad needs both -outputWidth and -outputHeight\n", true},
        {{"-outputHeight", "64", "-fit", "cover"}, "Option -fit cover needs both -outputWidth and -outputHeight\n",
         true},
        {{"-outputWidth", "64", "-outputHeight", "64", "-fit", "pad", "-background", "10,-1,0"},
         "Incorrect -background option (-background 10,-1,0): -1 is outside the range 0 to 65535\n", true},
        {{"-outputWidth", "64", "-outputHeight", "64", "-fit", "pad", "-background", "10,256,0"},
         "Run failed at the resize step for in.ppm: QUOR_INVALID_VALUE (background value 256 is outside the output's range "
         "0 to 255)\n",
         false},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{"-i", "in.ppm", "-o", "out.ppm"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const quor_test::ProgramResult result = run(arguments);
        EXPECT_EQ(result.exitCode, 1) << c.err;
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.out.find("Supported parameters") != std::string::npos, c.help) << c.err;
        // No refusal leaves an output file behind.
        EXPECT_FALSE(exists("out.ppm"));
    }
}
