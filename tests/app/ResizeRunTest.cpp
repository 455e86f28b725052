// The whole program on real files: load, resize on the (host) GPU runtime,
// save, and the printed report.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::FileImage;
using quor_test::pattern;
using quor_test::readBmp;
using quor_test::readPnm;
using quor_test::solid;
using quor_test::writeBmp;
using quor_test::writePnm;
using ResizeRun = quor_test::ProgramFolder;

// The search restarts one character after each hit, so overlapping matches count: "aa" occurs 2
// times in "aaa". An empty piece matches at every position and at the end, so it occurs 4 times in
// "aaa".
size_t occurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

}  // namespace

TEST_F(ResizeRun, LargeImageToAGivenWidthAndToAGivenSize)
{
    // A 4000x3000 gray pattern, 12,000,000 samples with one channel.
    writePnm(path("big.ppm"), pattern(4000, 3000, 1));

    // Loaded whole first: the components then hold the whole image and result.
    ASSERT_EQ(setenv("QUOR_STREAM", "0", 1), 0);
    // QUOR_STREAM=0 is set only around this run, and -log writes the trace that is checked below
    // for the components' sizing.
    const auto kept = run({"-i", "big.ppm", "-o", "small.ppm", "-outputWidth", "1024", "-log", "trace.txt"});
    unsetenv("QUOR_STREAM");
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("Input image: big.ppm\nInput image size: 4000x3000 pixels\n"), std::string::npos);
    // 4000 / 1024 = 3.90625, printed with three decimals as 3.906. The height follows the aspect
    // ratio: 3000 / 3.90625 = 768.
    EXPECT_NE(kept.out.find("Image scale factor: 3.906\n\n"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("Result configuration: 1024x768 pixels\n"
                            "Output image: small.ppm\nOutput image size: 1024x768 pixels\n\n"),
              std::string::npos)
        << kept.out;
    // A gray result is written as PGM.
    EXPECT_EQ(kept.err, "Unappropriate output file format. Set to PGM\n");
    // The result was asked for as small.ppm but is read from small.pgm, because it is gray.
    const FileImage result = readPnm(path("small.pgm"));
    EXPECT_EQ(result.width, 1024u);
    EXPECT_EQ(result.height, 768u);
    // The components are sized for the derived maximal height.
    EXPECT_NE(quor_test::readFile(path("trace.txt")).find("\tmax destination height: 775\n"), std::string::npos);

    // With both sizes given and no -fit, the image is stretched to 1024x1024. The reported scale
    // factor is still the width's, 3.906.
    const auto stretched = run({"-i", "big.ppm", "-o", "square.ppm", "-outputWidth", "1024", "-outputHeight", "1024"});
    EXPECT_EQ(stretched.exitCode, 0) << stretched.err;
    EXPECT_NE(stretched.out.find("Image scale factor: 3.906\n\n"), std::string::npos);
    EXPECT_NE(stretched.out.find("Result configuration: 1024x1024 pixels\n"), std::string::npos);
    // Gray again, so the result is read from the .pgm name.
    EXPECT_EQ(readPnm(path("square.pgm")).height, 1024u);
}

TEST_F(ResizeRun, ResultsMatchTheReference)
{
    const FileImage colour = pattern(150, 97, 3);
    writePnm(path("colour.ppm"), colour);
    // 150x97 to a width of 64 checks a colour shrink against the support helper's reference.
    ASSERT_EQ(run({"-i", "colour.ppm", "-o", "shrunk.ppm", "-outputWidth", "64"}).exitCode, 0);
    quor_test::expectMatchesReference(colour, readPnm(path("shrunk.ppm")));

    const FileImage gray = pattern(37, 33, 1);
    writePnm(path("gray.ppm"), gray);
    // 37x33 to 80x50 enlarges the image by different ratios in each direction. The gray input
    // again comes back as big.pgm.
    const auto enlarged = run({"-i", "gray.ppm", "-o", "big.ppm", "-outputWidth", "80", "-outputHeight", "50"});
    ASSERT_EQ(enlarged.exitCode, 0) << enlarged.err;
    quor_test::expectMatchesReference(gray, readPnm(path("big.pgm")));
}

TEST_F(ResizeRun, ColoursSurviveEveryFileTypeCombination)
{
    // Red 200, green 30, blue 90 in every combination of PPM and BMP.
    writePnm(path("in.ppm"), solid(96, 72, {200, 30, 90}));
    // The BMP is given the same colour in its file's channel order, so both inputs hold the same
    // pixels.
    writeBmp(path("in.bmp"), solid(96, 72, {90, 30, 200}));
    struct Case {
        const char* input;
        const char* output;
        std::vector<uint8_t> expected;  // in the output file's channel order
    };
    // 96x72 halves to 48x36. A solid colour must survive each pairing of input and output type.
    const Case cases[] = {
        {"in.ppm", "a.ppm", {200, 30, 90}},
        {"in.ppm", "b.bmp", {90, 30, 200}},
        {"in.bmp", "c.ppm", {200, 30, 90}},
        {"in.bmp", "d.bmp", {90, 30, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const auto result = run({"-i", c.input, "-o", c.output, "-outputWidth", "48"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const std::string output = c.output;
        // The reader is chosen by the last three letters of the name, so "b.bmp" and "d.bmp" are
        // read as BMP and the others as PNM.
        const FileImage image = output.substr(output.size() - 3) == "bmp" ? readBmp(path(c.output)) : readPnm(path(c.output));
        ASSERT_EQ(image.width, 48u);
        ASSERT_EQ(image.height, 36u);
        // Samples are interleaved, so i % 3 picks the expected value for the sample's channel. A
        // tolerance of 1 allows for rounding in the resize.
        for (size_t i = 0; i < image.samples.size(); ++i)
            ASSERT_NEAR(image.samples[i], c.expected[i % 3], 1) << "sample " << i;
    }
}

// Shrinking by any factor: by 41 (which the program once refused) to a
// single row, by 1300 to a single pixel, and a single pixel enlarged.
TEST_F(ResizeRun, AnyScaleFactorResizes)
{
    writePnm(path("wide.ppm"), pattern(1300, 40, 3));
    writePnm(path("dot.ppm"), solid(1, 1, {90, 140, 200}));
    struct Case {
        const char* input;
        const char* width;
        const char* height;
        uint32_t outWidth, outHeight;
    };
    // A height of "0" lets the height follow the width. 1300x40 at width 32 is a factor of 40.625,
    // and 40 / 40.625 ≈ 0.98 is kept as 1 row. The 1x1 dot at width 64 becomes 64x64.
    for (const Case& c : {Case{"wide.ppm", "32", "0", 32, 1}, Case{"wide.ppm", "1", "1", 1, 1},
                          Case{"dot.ppm", "64", "0", 64, 64}}) {
        SCOPED_TRACE(std::string(c.input) + " to " + c.width + "x" + c.height);
        const auto result =
            run({"-i", c.input, "-o", "out.ppm", "-outputWidth", c.width, "-outputHeight", c.height});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const FileImage image = readPnm(path("out.ppm"));
        EXPECT_EQ(image.width, c.outWidth);
        EXPECT_EQ(image.height, c.outHeight);
    }
}

// Sizes whose derived height rounds up beyond the 1 % margin of the maxima,
// and one whose rounding down makes the vertical ratio exceed the margin of
// the scale factor: each resizes to the derived size, as the reference does.
TEST_F(ResizeRun, EveryDerivedHeightFitsTheComponents)
{
    struct Case {
        uint32_t width, height, outputWidth, expectedHeight;
    };
    // The expected heights round the exact aspect height, halves upward: 67 * 65 / 130 = 33.5
    // gives 34; 99 * 50 / 100 = 49.5 gives 50; 79 * 64 / 160 = 31.6 gives 32; 324 * 100 / 1000 =
    // 32.4 gives 32.
    const Case cases[] = {
        {130, 67, 65, 34},     // sized 33 by the margin alone
        {100, 99, 50, 50},     // 49
        {160, 79, 64, 32},     // 31
        {1000, 324, 100, 32},  // 324 / 32 = 10.125 against a scale factor of 10.1
    };
    for (const Case& c : cases) {
        // Each size runs both gray and colour, and the gray result is read back from out.pgm.
        for (uint32_t channels : {1u, 3u}) {
            SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " to " +
                         std::to_string(c.outputWidth) + ", channels " + std::to_string(channels));
            const FileImage input = pattern(c.width, c.height, channels);
            writePnm(path("in.ppm"), input);
            const auto result = run({"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", std::to_string(c.outputWidth)});
            ASSERT_EQ(result.exitCode, 0) << result.err;
            const std::string size = std::to_string(c.outputWidth) + "x" + std::to_string(c.expectedHeight);
            EXPECT_NE(result.out.find("Result configuration: " + size + " pixels\n"), std::string::npos) << result.out;
            const FileImage output = readPnm(path(channels == 1 ? "out.pgm" : "out.ppm"));
            ASSERT_EQ(output.width, c.outputWidth);
            ASSERT_EQ(output.height, c.expectedHeight);
            quor_test::expectMatchesReference(input, output);
        }
    }
}

// An image of another aspect ratio than the maxima needs more rows than they give.
TEST_F(ResizeRun, FolderOfTwoAspectRatios)
{
    const FileImage wide = pattern(200, 150, 3);
    const FileImage square = pattern(100, 100, 3);
    writePnm(path("a.ppm"), wide);
    writePnm(path("b.ppm"), square);
    // The maxima describe the 200x150 image. The 100x100 square at width 64 needs 64 rows, against
    // the 48 rows the maxima give.
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The factor is printed once for the folder: 200 / 64 = 3.125, plus 1 % gives 3.15625, printed
    // as 3.156.
    EXPECT_EQ(occurrences(result.out, "Maximum scale factor: 3.156\n"), 1u);
    EXPECT_NE(result.out.find("Result configuration: 64x48 pixels\n"), std::string::npos);
    EXPECT_NE(result.out.find("Result configuration: 64x64 pixels\n"), std::string::npos);
    quor_test::expectMatchesReference(wide, readPnm(path("out_0.ppm")));
    quor_test::expectMatchesReference(square, readPnm(path("out_1.ppm")));
}

TEST_F(ResizeRun, RepeatWithTimings)
{
    writePnm(path("in.ppm"), pattern(120, 90, 3));
    const auto result = run({"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", "60", "-repeat", "3", "-info"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // With -repeat 3, each transfer's timing line appears once per repetition, so 3 times.
    EXPECT_EQ(occurrences(result.out, "Host-to-device transfer = "), 3u);
    EXPECT_EQ(occurrences(result.out, "Device-to-host transfer = "), 3u);
    EXPECT_NE(result.out.find("Processing time on GPU for 3 images including all transfers = "), std::string::npos);
    EXPECT_NE(result.out.find("Processing time on GPU for 3 images excluding host-to-device and device-to-host "
                              "transfers: average = "),
              std::string::npos);
    // The memory request is part of the -info report.
    EXPECT_NE(result.out.find("Requested GPU memory space: "), std::string::npos);
}

TEST_F(ResizeRun, FolderModeWithOneSetOfComponents)
{
    writePnm(path("a.ppm"), pattern(200, 150, 3));
    writePnm(path("b.ppm"), pattern(100, 75, 3));
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(occurrences(result.out, "Maximum scale factor: 3.156\n"), 1u);
    // The components are set up once for the batch, so the scale factor and the memory request
    // each appear once for the two images.
    EXPECT_EQ(occurrences(result.out, "Requested GPU memory space: "), 1u);
    EXPECT_NE(result.out.find("Output image: out_0.ppm\n"), std::string::npos);
    EXPECT_NE(result.out.find("Output image: out_1.ppm\n"), std::string::npos);
    EXPECT_EQ(readPnm(path("out_0.ppm")).width, 64u);
    // 100x75 at width 64 gives 75 * 64 / 100 = 48 rows.
    EXPECT_EQ(readPnm(path("out_1.ppm")).height, 48u);
    EXPECT_NE(result.out.find("Processing time on GPU for 2 images excluding"), std::string::npos);
    EXPECT_NE(result.out.find("2 of 2 images resized, 0 skipped\n"), std::string::npos);
}

TEST_F(ResizeRun, ImagesAboveTheMaximaAreSkipped)
{
    writePnm(path("a.ppm"), pattern(200, 80, 1));
    writePnm(path("b.ppm"), pattern(100, 80, 1));
    // a.ppm is 200 wide against a maximum of 100, so it is skipped. b.ppm matches the maxima
    // exactly and is resized to 50 wide.
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "100", "-maxHeight", "80",
                             "-outputWidth", "50"});
    // One skipped image makes the exit code 1, even though the other image was written.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "No decoder initialized with these parameters\n"
                          "Skipped a.ppm at the import step: QUOR_INVALID_SIZE "
                          "(input size 200x80 is above the maxima 100x80)\n"
                          "Unappropriate output file format. Set to PGM\n");
    // a.ppm is position 0, and being gray its result would be out_0.pgm.
    EXPECT_FALSE(exists("out_0.pgm"));
    EXPECT_EQ(readPnm(path("out_1.pgm")).width, 50u);
    // The rate is that of the image resized: the skipped one does not count.
    EXPECT_NE(result.out.find("Processing time on GPU for 1 images excluding"), std::string::npos);
    EXPECT_NE(result.out.find("1 of 2 images resized, 1 skipped\n"), std::string::npos);
}
