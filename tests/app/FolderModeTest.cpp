// Folder mode on the built program: the streamed batch with files it must
// skip, and its lines and outputs in list order whatever its threads do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "imageio/TestFiles.h"
#include "support/ProgramFiles.h"
#include "support/ReadFile.h"

namespace {

using quor_test::FileImage;
using quor_test::pattern;
using quor_test::readPnm;
using quor_test::writePnm;
using FolderMode = quor_test::ProgramFolder;

// The rest of each line of the text that starts with prefix, in order.
std::vector<std::string> linesStarting(const std::string& text, const std::string& prefix)
{
    std::vector<std::string> values;
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
        if (at != 0 && text[at - 1] != '\n') continue;
        const size_t start = at + prefix.size();
        values.push_back(text.substr(start, text.find('\n', start) - start));
    }
    return values;
}

// A binary PGM/PPM of 16-bit samples: the pattern's 8-bit samples in the high
// bytes, low bytes that vary from sample to sample.
void writePnm16(const std::string& path, const FileImage& image)
{
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < image.samples.size(); ++i) {
        bytes.push_back(image.samples[i]);
        bytes.push_back(static_cast<uint8_t>(i * 53));
    }
    quor_test::writeBytes(path, std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) +
                                    " " + std::to_string(image.height) + "\n65535\n",
                          bytes);
}

}  // namespace

TEST_F(FolderMode, BadFilesAreSkippedAndTheBatchGoesOn)
{
    const FileImage first = pattern(200, 150, 1);
    const FileImage square = pattern(100, 100, 1);  // another aspect ratio: more rows than the maxima give
    const FileImage last = pattern(160, 120, 1);
    writePnm(path("a.ppm"), first);
    writePnm(path("b.ppm"), square);
    quor_test::writeBytes(path("c.ppm"), "P5\n100 100\n255\n", {1, 2, 3});  // corrupt: short of pixels
    writePnm(path("d.ppm"), pattern(300, 100, 1));                             // above the maxima
    const FileImage colour = pattern(120, 90, 3);                               // colour among gray: resized
    writePnm(path("e.ppm"), colour);
    quor_test::writeBytes(path("ea.ppm"), "P5\n99999 99999\n255\n", {});        // lies about its size
    writePnm(path("f.ppm"), last);
    quor_test::writeBytes(path("out_0.pgm"), "an older result", {});

    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64"});
    EXPECT_EQ(result.exitCode, 1);
    // Each skipped file's messages, the reader's included, just before its line, in list order (the
    // saver's notices about the gray outputs' names come when the saves do).
    std::string messages;
    for (size_t at = 0; at < result.err.size();) {
        const size_t end = result.err.find('\n', at);
        const std::string line = result.err.substr(at, end - at);
        if (line != "Unappropriate output file format. Set to PGM") messages += line + "\n";
        at = end == std::string::npos ? result.err.size() : end + 1;
    }
    EXPECT_EQ(messages,
              "Input file has unappropriate format\n"
              "Skipped c.ppm at the load step: QUOR_IO_ERROR (the file is not a valid image of its type)\n"
              "No decoder initialized with these parameters\n"
              "Skipped d.ppm at the import step: QUOR_INVALID_SIZE (input size 300x100 is above the maxima "
              "200x150)\n"
              // Its header is held to the maxima before anything is read past it.
              "No decoder initialized with these parameters\n"
              "Skipped ea.ppm at the import step: QUOR_INVALID_SIZE (input size 99999x99999 is above the maxima "
              "200x150)\n");

    // Only the images resized have lines, in list order, and the summary ends the report.
    EXPECT_EQ(linesStarting(result.out, "Input image: "),
              (std::vector<std::string>{"a.ppm", "b.ppm", "e.ppm", "f.ppm"}));
    EXPECT_EQ(linesStarting(result.out, "Output image: "),
              (std::vector<std::string>{"out_0.ppm", "out_1.ppm", "out_4.ppm", "out_6.ppm"}));
    EXPECT_EQ(linesStarting(result.out, "Result configuration: "),
              (std::vector<std::string>{"64x48 pixels", "64x64 pixels", "64x48 pixels", "64x48 pixels"}));
    // One set of components for the gray images, one more when the colour image comes.
    EXPECT_EQ(linesStarting(result.out, "Requested GPU memory space: ").size(), 2u);
    const std::string summary = "4 of 7 images resized, 3 skipped\n";
    ASSERT_GE(result.out.size(), summary.size());
    EXPECT_EQ(result.out.substr(result.out.size() - summary.size()), summary);
    // The rate counts the images resized, not the ones skipped.
    EXPECT_NE(result.out.find("Processing time on GPU for 4 images excluding"), std::string::npos);

    quor_test::expectMatchesReference(first, readPnm(path("out_0.pgm")));  // the older file replaced
    quor_test::expectMatchesReference(square, readPnm(path("out_1.pgm")));
    quor_test::expectMatchesReference(colour, readPnm(path("out_4.ppm")));
    quor_test::expectMatchesReference(last, readPnm(path("out_6.pgm")));
    for (const char* skipped : {"out_2.pgm", "out_3.pgm", "out_5.pgm"}) EXPECT_FALSE(exists(skipped)) << skipped;
    // Nothing else was written: no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator()), 11);
}

TEST_F(FolderMode, EveryImageUnderItsOwnNameInListOrder)
{
    std::vector<FileImage> inputs;
    std::vector<std::string> names;
    for (uint32_t i = 0; i < 12; ++i) {
        // Sizes and content differ, so a result saved under another image's name shows.
        inputs.push_back(pattern(96 + 8 * i, 100 + 4 * (i % 5), 3));
        names.push_back("in_" + std::string(1, static_cast<char>('a' + i)) + ".ppm");
        writePnm(path(names.back()), inputs.back());
    }
    const auto result = run({"-if", "in_*.ppm", "-o", "out_*.ppm", "-maxWidth", "184", "-maxHeight", "116",
                             "-outputWidth", "64", "-info"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(linesStarting(result.out, "Input image: "), names);
    std::vector<std::string> outputs;
    for (size_t i = 0; i < inputs.size(); ++i) {
        outputs.push_back("out_" + std::to_string(i) + ".ppm");
        SCOPED_TRACE(outputs.back());
        const FileImage output = readPnm(path(outputs.back()));
        EXPECT_EQ(output.height, static_cast<uint32_t>(std::lround(inputs[i].height * 64.0 / inputs[i].width)));
        quor_test::expectMatchesReference(inputs[i], output);
    }
    EXPECT_EQ(linesStarting(result.out, "Output image: "), outputs);
    EXPECT_NE(result.out.find("12 of 12 images resized, 0 skipped\n"), std::string::npos);
}

TEST_F(FolderMode, NoFileAndNoImage)
{
    const auto none = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                           "-outputWidth", "64"});
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(none.err, "No input files found\n"
                        "Run failed at the load step for *.ppm: QUOR_IO_ERROR (no file matches the mask)\n");

    // Not one file loads: nothing to create the components for, every file skipped.
    quor_test::writeBytes(path("a.ppm"), "P6\n", {});
    quor_test::writeBytes(path("b.ppm"), "not an image", {});
    const auto bad = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                          "-outputWidth", "64"});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(linesStarting(bad.err, "Skipped ").size(), 2u);
    EXPECT_NE(bad.out.find("0 of 2 images resized, 2 skipped\n"), std::string::npos);
    EXPECT_EQ(bad.out.find("Requested GPU memory"), std::string::npos);
}

// Small images resize like any other (enlarged, or kept at their size); one
// whose output rounds to no row at all keeps one.
TEST_F(FolderMode, SmallImagesResizeLikeAnyOther)
{
    writePnm(path("a.ppm"), pattern(200, 150, 1));
    writePnm(path("b.ppm"), pattern(20, 20, 1));  // enlarged to 64 x 64
    writePnm(path("c.ppm"), pattern(64, 24, 1));  // the output's width, kept
    writePnm(path("d.ppm"), pattern(160, 120, 1));
    writePnm(path("e.ppm"), pattern(200, 1, 1));  // 0.32 rows
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(linesStarting(result.err, "Skipped "), std::vector<std::string>{});
    EXPECT_NE(result.out.find("5 of 5 images resized, 0 skipped\n"), std::string::npos) << result.out;
    for (const char* name : {"out_0.pgm", "out_1.pgm", "out_2.pgm", "out_3.pgm"}) EXPECT_TRUE(exists(name)) << name;
    EXPECT_NE(result.out.find("Output image size: 64x1 pixels"), std::string::npos) << result.out;
}

// With both streams in one file, as `> log 2>&1` makes them, each image's
// lines stand in list order: a skipped image's line after the lines of the
// images before it.
TEST_F(FolderMode, ReportAndMessagesKeepListOrderInOneFile)
{
    writePnm(path("a.ppm"), pattern(200, 150, 1));
    quor_test::writeBytes(path("b.ppm"), "P5\n100 100\n255\n", {1, 2, 3});  // damaged
    writePnm(path("c.ppm"), pattern(160, 120, 1));
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64"},
                            quor_test::ErrorStream::IntoOutput);
    const size_t first = result.out.find("Input image: a.ppm\n");
    const size_t skipped = result.out.find("Skipped b.ppm");
    const size_t last = result.out.find("Input image: c.ppm\n");
    ASSERT_NE(first, std::string::npos) << result.out;
    ASSERT_NE(skipped, std::string::npos) << result.out;
    ASSERT_NE(last, std::string::npos) << result.out;
    EXPECT_LT(first, skipped);
    EXPECT_LT(skipped, last);
}

// The pixel limit refuses an image from its header, in folder mode as in a
// single run, with a reason that names the option; 0 lifts it.
TEST_F(FolderMode, ThePixelLimitRefusesImagesFromTheirHeaders)
{
    writePnm(path("a.ppm"), pattern(200, 150, 1));
    writePnm(path("b.ppm"), pattern(120, 90, 1));
    const auto folder = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                             "-outputWidth", "64", "-maxPixels", "20000"});
    EXPECT_EQ(folder.exitCode, 1);
    EXPECT_EQ(linesStarting(folder.err, "Skipped "),
              (std::vector<std::string>{"a.ppm at the load step: QUOR_INVALID_SIZE (input size 200x150 (30000 pixels) "
                                        "is above the limit of 20000 pixels of -maxPixels)"}));
    EXPECT_NE(folder.out.find("1 of 2 images resized, 1 skipped\n"), std::string::npos) << folder.out;

    const auto single = run({"-i", "a.ppm", "-o", "one.ppm", "-outputWidth", "64", "-maxPixels", "29999"});
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_EQ(single.err, "Run failed at the load step for a.ppm: QUOR_INVALID_SIZE (input size 200x150 (30000 "
                          "pixels) is above the limit of 29999 pixels of -maxPixels)\n");
    EXPECT_EQ(run({"-i", "a.ppm", "-o", "one.ppm", "-outputWidth", "64", "-maxPixels", "30000"}).exitCode, 0);
    EXPECT_EQ(run({"-i", "a.ppm", "-o", "one.ppm", "-outputWidth", "64", "-maxPixels", "0"}).exitCode, 0);
}

// Folders of 8- and 16-bit gray and colour images, PGM/PPM and PNG (a mask
// takes one file type), the formats taking turns: every image resizes with
// the components of its own format, one set per format, each result the
// bytes of the same image's single-file run.
TEST_F(FolderMode, MixedPixelFormatsEachResizeLikeTheirOwnRun)
{
    writePnm(path("a.ppm"), pattern(200, 150, 1));
    writePnm(path("b.ppm"), pattern(180, 120, 3));
    writePnm16(path("c.ppm"), pattern(160, 150, 1));
    writePnm16(path("d.ppm"), pattern(200, 100, 3));
    writePnm16(path("e.ppm"), pattern(120, 90, 1));
    writePnm(path("f.ppm"), pattern(100, 100, 3));
    ASSERT_TRUE(quor_test::writeWithPillow(path("a.png"), "L", 150, 97));
    ASSERT_TRUE(quor_test::writeWithPillow(path("b.png"), "RGB", 170, 111));
    ASSERT_TRUE(quor_test::writeWithPillow(path("c.png"), "I;16", 190, 140));
    writePnm16(path("rgb16.ppm16"), pattern(140, 130, 3));
    const quor_test::ProgramResult png = quor_test::runProgram("/usr/bin/pnmtopng", {path("rgb16.ppm16")});
    ASSERT_EQ(png.exitCode, 0) << png.err;
    quor_test::writeFile(path("d.png"), png.out);
    ASSERT_TRUE(quor_test::writeWithPillow(path("e.png"), "RGB", 90, 120));

    const struct {
        const char* mask;
        std::vector<std::string> inputs;
        std::vector<bool> gray;
    } batches[] = {
        {"?.ppm", {"a.ppm", "b.ppm", "c.ppm", "d.ppm", "e.ppm", "f.ppm"}, {true, false, true, false, true, false}},
        {"?.png", {"a.png", "b.png", "c.png", "d.png", "e.png"}, {true, false, true, false, false}},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.mask);
        const auto result = run({"-if", batch.mask, "-o", "out_*.ppm", "-maxWidth", "200", "-maxHeight", "150",
                                 "-outputWidth", "64"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        const size_t count = batch.inputs.size();
        EXPECT_NE(result.out.find(std::to_string(count) + " of " + std::to_string(count) + " images resized"),
                  std::string::npos)
            << result.out;
        // One set per format present, whatever the number of its images: I8, RGB8, I16, RGB16.
        EXPECT_EQ(linesStarting(result.out, "Requested GPU memory space: ").size(), 4u);

        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(batch.inputs[i]);
            const std::string extension = batch.gray[i] ? ".pgm" : ".ppm";
            const auto single = run({"-i", batch.inputs[i], "-o", "one.ppm", "-outputWidth", "64"});
            ASSERT_EQ(single.exitCode, 0) << single.err;
            const std::string expected = quor_test::readFile(path("one" + extension));
            EXPECT_GT(expected.size(), 64u * 20u);
            const std::string output = "out_" + std::to_string(i) + extension;
            EXPECT_EQ(quor_test::readFile(path(output)), expected) << output;
            std::filesystem::remove(path("one" + extension));
            std::filesystem::remove(path(output));
        }
    }
}

// "%s" keeps each input's name, whatever the case of its extension; two
// inputs that would share one output name stop the run before it starts.
TEST_F(FolderMode, OutputsKeepTheInputNames)
{
    const FileImage camera = pattern(120, 90, 3), other = pattern(100, 80, 3);
    writePnm(path("IMG_0001.PPM"), camera);
    writePnm(path("b.Ppm"), other);
    const auto result = run({"-if", "*.ppm", "-o", "%s_64_*.ppm", "-maxWidth", "120", "-maxHeight", "90",
                             "-outputWidth", "64"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    quor_test::expectMatchesReference(camera, readPnm(path("IMG_0001_64_0.ppm")));
    quor_test::expectMatchesReference(other, readPnm(path("b_64_1.ppm")));

    writePnm(path("b.ppm"), camera);
    const auto shared = run({"-if", "*.ppm", "-o", "%s.pgm", "-maxWidth", "120", "-maxHeight", "90",
                             "-outputWidth", "64"});
    EXPECT_EQ(shared.exitCode, 1);
    EXPECT_EQ(shared.err, "Input files b.Ppm and b.ppm would both be written to b.pgm\n");
    EXPECT_EQ(shared.out, "");
    EXPECT_FALSE(std::filesystem::exists(path("b.pgm")));
}

// An unquoted mask reaches the program as the names the shell found: they
// are the batch, in the order given.
TEST_F(FolderMode, FilesListedAfterIfAreTheBatchInTheirOrder)
{
    const FileImage first = pattern(120, 90, 3), second = pattern(100, 80, 1);
    writePnm(path("z.ppm"), first);
    writePnm(path("a.pgm"), second);
    writePnm(path("m.ppm"), pattern(90, 90, 3));  // not listed: not read
    const auto result = run({"-if", "z.ppm", "a.pgm", "-o", "out_*.ppm", "-maxWidth", "120", "-maxHeight", "90",
                             "-outputWidth", "64", "-info"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(linesStarting(result.out, "Input image: "), (std::vector<std::string>{"z.ppm", "a.pgm"}));
    quor_test::expectMatchesReference(first, readPnm(path("out_0.ppm")));
    quor_test::expectMatchesReference(second, readPnm(path("out_1.pgm")));
    EXPECT_FALSE(std::filesystem::exists(path("out_2.ppm")));
    EXPECT_NE(result.out.find("2 of 2 images resized, 0 skipped\n"), std::string::npos);
}

// The output folder is ready before the first image is read: a missing one is
// created, one that cannot be is named at once.
TEST_F(FolderMode, TheOutputFolderIsMadeReadyFirst)
{
    const FileImage image = pattern(120, 90, 3);
    writePnm(path("a.ppm"), image);
    const auto made = run({"-if", "*.ppm", "-o", "thumbs/small/%s_64.ppm", "-maxWidth", "120", "-maxHeight", "90",
                           "-outputWidth", "64"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    quor_test::expectMatchesReference(image, readPnm(path("thumbs/small/a_64.ppm")));

    quor_test::writeBytes(path("blocker"), "a file where a folder should be", {});
    const auto refused = run({"-if", "*.ppm", "-o", "blocker/out/*.ppm", "-maxWidth", "120", "-maxHeight", "90",
                              "-outputWidth", "64"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Output folder blocker/out cannot be created or written\n");
    EXPECT_EQ(refused.out, "");

    // A run refused for its file type makes no folder.
    const auto wrongType = run({"-if", "*.ppm", "-o", "made/*.gif", "-maxWidth", "120", "-maxHeight", "90",
                                "-outputWidth", "64"});
    EXPECT_EQ(wrongType.exitCode, 255);
    EXPECT_FALSE(std::filesystem::exists(path("made")));
}

// Without -maxWidth and -maxHeight the maxima are the largest sizes the
// files' headers give, at the size each image is decoded at: upright after
// its Exif orientation, and reduced where a JPEG is decoded at a reduced
// size; an enlarged image's derived side counts at its result's length. A
// file whose header cannot be read, or whose size is beyond the pixel limit,
// is skipped with its message and takes no part in the maxima.
TEST_F(FolderMode, MaximaComeFromTheHeadersWhenNotGiven)
{
    std::filesystem::create_directory(path("in"));
    writePnm(path("in/a.ppm"), pattern(120, 90, 3));
    // Decoded at 1/4 for a 64-pixel result: 200 x 150, the widest.
    ASSERT_TRUE(quor_test::writeWithPillow(path("in/big.jpg"), "RGB", 800, 600, "{'quality': 90}"));
    // Stored 220 x 100, upright 100 x 220: the tallest.
    ASSERT_TRUE(quor_test::writeWithPillow(path("in/turned.jpg"), "RGB", 100, 220, "{'quality': 90, 'orientation': 6}"));
    // Enlarged to 64 x 256: its result is taller than any image.
    writePnm(path("in/narrow.ppm"), pattern(30, 120, 3));
    const auto good = run({"-if", "in/a.ppm", "in/big.jpg", "in/turned.jpg", "in/narrow.ppm", "-o", "out_%s.ppm",
                           "-outputWidth", "64"});
    ASSERT_EQ(good.exitCode, 0) << good.err;
    // 200 / 64 with the margin: not 800 (the whole decode) nor 220 (the stored width).
    EXPECT_NE(good.out.find("Maximum scale factor: 3.156\n"), std::string::npos) << good.out;
    EXPECT_NE(good.out.find("4 of 4 images resized, 0 skipped\n"), std::string::npos) << good.out;
    const struct {
        const char* name;
        uint32_t width, height;
    } results[] = {
        {"out_a.ppm", 64, 48}, {"out_big.ppm", 64, 48}, {"out_turned.ppm", 64, 141}, {"out_narrow.ppm", 64, 256}};
    for (const auto& result : results) {
        SCOPED_TRACE(result.name);
        const FileImage image = readPnm(path(result.name));
        EXPECT_EQ(image.width, result.width);
        EXPECT_EQ(image.height, result.height);
    }

    // A damaged header, and a tiny file that claims 60000 x 60000 pixels.
    quor_test::writeBytes(path("bad.png"), "\x89PNG\r\n\x1a\n", {0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2});
    quor_test::writeBytes(path("huge.ppm"), "P6\n60000 60000\n255\n", {1, 2, 3});
    const auto mixed = run({"-if", "in/a.ppm", "bad.png", "huge.ppm", "in/turned.jpg", "-o", "mixed_%s.ppm",
                            "-outputWidth", "64"});
    EXPECT_EQ(mixed.exitCode, 1);
    EXPECT_EQ(linesStarting(mixed.err, "Skipped "),
              (std::vector<std::string>{
                  "bad.png at the load step: QUOR_INVALID_FORMAT (the file is not a valid image of its type)",
                  "huge.ppm at the load step: QUOR_INVALID_SIZE (input size 60000x60000 (3600000000 pixels) is "
                  "above the limit of 250000000 pixels of -maxPixels)"}));
    // The maxima are 120 x 220, of the two files that load.
    EXPECT_NE(mixed.out.find("Maximum scale factor: 1.894\n"), std::string::npos) << mixed.out;
    EXPECT_NE(mixed.out.find("2 of 4 images resized, 2 skipped\n"), std::string::npos) << mixed.out;
    EXPECT_TRUE(exists("mixed_a.ppm"));
    EXPECT_TRUE(exists("mixed_turned.ppm"));
}

TEST_F(FolderMode, RecursiveMaskMirrorsTheTree)
{
    namespace fs = std::filesystem;
    // Three levels of ten images each, with the same names at every level;
    // one in capitals, which the mask still takes.
    const std::vector<std::string> levels = {"photos/", "photos/2024/", "photos/2024/rome/"};
    std::vector<std::string> expected;
    for (const std::string& level : levels) {
        fs::create_directories(path(level));
        for (int i = 0; i < 10; ++i) {
            const std::string name = "img" + std::to_string(i) + (i == 9 ? ".PPM" : ".ppm");
            writePnm(path(level + name), pattern(40 + 4 * static_cast<uint32_t>(i), 30, 1));
            expected.push_back("thumbs/" + level.substr(7) + "img" + std::to_string(i) + ".png");
        }
    }
    // Left out: a hidden folder, a name the mask does not take, and a link
    // back up the tree (followed, it would be walked for ever).
    fs::create_directories(path("photos/.cache"));
    writePnm(path("photos/.cache/hidden.ppm"), pattern(40, 30, 1));
    quor_test::writeBytes(path("photos/2024/notes.txt"), "text", {});
    fs::create_directory_symlink("../..", path("photos/2024/rome/loop"));

    const quor_test::ProgramResult result =
        run({"-if", "photos/*.ppm", "-recursive", "-o", "thumbs/%s.png", "-outputWidth", "16"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("30 of 30 images resized, 0 skipped"), std::string::npos) << result.out;
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(path("thumbs"))) {
        if (entry.is_regular_file()) written.push_back(entry.path().lexically_relative(dir_).generic_string());
    }
    std::sort(written.begin(), written.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(written, expected);

    // Two inputs of one folder that name one output are still refused, nothing written.
    writePnm(path("photos/2024/img0.pgm"), pattern(40, 30, 1));
    const quor_test::ProgramResult clash =
        run({"-if", "photos/*.p?m", "-recursive", "-o", "again/%s.png", "-outputWidth", "16"});
    EXPECT_EQ(clash.exitCode, 1);
    EXPECT_NE(clash.err.find("would both be written to again/2024/img0.png"), std::string::npos) << clash.err;
    EXPECT_FALSE(fs::exists(path("again")));
}
