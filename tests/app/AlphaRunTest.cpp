// Images with alpha through the built program: kept by the file types that
// hold alpha, flattened onto the background for the others, and mixed with
// other formats in a folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imageio/PngFile.h"
#include "imageio/TestFiles.h"
#include "quorsdk.h"
#include "support/ProgramFiles.h"
#include "support/SdkAlpha.h"

namespace {

using AlphaRun = quor_test::ProgramFolder;

using quor_test::sdkResizesAlpha;

// A 40 x 20 RGBA PNG: the left half opaque red, the right half fully
// transparent green.
void writeRedAndTransparentGreen(const std::string& path)
{
    // RGBA bytes, row-major: 40 * 20 pixels of 4 bytes, 3200 bytes in all.
    std::vector<uint8_t> pixels;
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 40; ++x) {
            const std::vector<uint8_t> pixel = x < 20 ? std::vector<uint8_t>{255, 0, 0, 255}
                                                      : std::vector<uint8_t>{0, 255, 0, 0};
            pixels.insert(pixels.end(), pixel.begin(), pixel.end());
        }
    // 160 is the row pitch, 40 pixels times 4 bytes.
    ASSERT_EQ(quor_io::savePng(path, quor_test::pixelsOf(pixels.data(), 40, 20, 160, 4)), QUOR_OK);
}

size_t countOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    // Searching again from at + 1 also counts overlapping matches.
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

TEST_F(AlphaRun, JpegGetsTheImageFlattenedOntoWhiteOrTheBackgroundReportedOnce)
{
    // The test is skipped, not failed, when the SDK lacks the alpha formats.
    if (!sdkResizesAlpha()) GTEST_SKIP() << "needs the alpha formats in the SDK";
    writeRedAndTransparentGreen(path("a.png"));
    writeRedAndTransparentGreen(path("b.png"));
    struct Case {
        std::vector<std::string> arguments;
        int background;     // the level of the transparent half
        const char* notice;  // null: none printed
    };
    const std::string notice = "Transparent pixels flattened onto the background ";
    const Case cases[] = {
        {{"-i", "a.png", "-o", "out.jpg"}, 255, "255,255,255"},
        {{"-i", "a.png", "-o", "out.jpg", "-background", "0,0,0"}, 0, "0,0,0"},
        // Two images, one notice.
        {{"-if", "*.png", "-o", "out_*.jpg", "-maxWidth", "40", "-maxHeight", "20"}, 255, "255,255,255"},
        {{"-i", "a.png", "-o", "out.jpg", "-quiet"}, 255, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        std::vector<std::string> arguments = c.arguments;
        // Every case gets a width of 20: the 40 x 20 source becomes 20 x 10, which the sample
        // counts below rely on.
        arguments.insert(arguments.end(), {"-outputWidth", "20"});
        const quor_test::ProgramResult result = run(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Exactly one notice is expected when one is expected at all, even for the folder case
        // that converts two images.
        EXPECT_EQ(countOf(result.out, notice), c.notice != nullptr ? 1u : 0u) << result.out;
        if (c.notice != nullptr) {
            EXPECT_NE(result.out.find(notice + c.notice + " (the output type has no alpha)\n"), std::string::npos);
        }
        // The folder case checks only its first result.
        const std::string output = c.arguments[0] == "-if" ? "out_0.jpg" : "out.jpg";
        const quor_test::PillowImage image = quor_test::readWithPillow(path(output));
        ASSERT_EQ(image.mode, "RGB");
        ASSERT_EQ(image.samples.size(), 20u * 10 * 3);
        // Away from the edge between the halves (and JPEG's blocks around it): red, and the background.
        for (uint32_t y = 0; y < 10; ++y) {
            // Columns 2 and 17 lie well on either side of column 10, where the halves meet in the
            // 20-wide result.
            const int* left = &image.samples[(y * 20 + 2) * 3];
            const int* right = &image.samples[(y * 20 + 17) * 3];
            EXPECT_GT(left[0], 230);
            EXPECT_LT(left[1], 25);
            // Within 12 of the chosen background on every channel, to allow for JPEG's loss.
            for (int k = 0; k < 3; ++k) EXPECT_NEAR(right[k], c.background, 12);
        }
    }
}

TEST_F(AlphaRun, BackgroundOutsideTheOutputsRangeIsRefusedOnlyWhenItIsUsed)
{
    if (!sdkResizesAlpha()) GTEST_SKIP() << "needs the alpha formats in the SDK";
    writeRedAndTransparentGreen(path("a.png"));
    const quor_test::ProgramResult flattened =
        run({"-i", "a.png", "-o", "out.jpg", "-outputWidth", "20", "-background", "300,0,0"});
    // The out-of-range background fails the run before any file is written.
    EXPECT_EQ(flattened.exitCode, 1);
    EXPECT_NE(flattened.err.find("background value 300 is outside the output's range 0 to 255"), std::string::npos)
        << flattened.err;
    EXPECT_FALSE(exists("out.jpg"));
    // A PNG keeps the alpha: the background is not used.
    EXPECT_EQ(run({"-i", "a.png", "-o", "out.png", "-outputWidth", "20", "-background", "300,0,0"}).exitCode, 0);
}

TEST_F(AlphaRun, PngKeepsAlphaWithNoHiddenColourInAnyVisiblePixel)
{
    if (!sdkResizesAlpha()) GTEST_SKIP() << "needs the alpha formats in the SDK";
    writeRedAndTransparentGreen(path("a.png"));
    const quor_test::ProgramResult result = run({"-i", "a.png", "-o", "out.png", "-outputWidth", "20"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find("flattened"), std::string::npos);
    const quor_test::PillowImage image = quor_test::readWithPillow(path("out.png"));
    ASSERT_EQ(image.mode, "RGBA");
    // 20 * 10 pixels of 4 samples: 800.
    ASSERT_EQ(image.samples.size(), 20u * 10 * 4);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 20; ++x) {
            const int* pixel = &image.samples[(y * 20 + x) * 4];
            // Premultiplied: the transparent green adds nothing to a pixel that has alpha.
            if (pixel[3] > 0) {
                EXPECT_EQ(pixel[1], 0) << x << "," << y;
            }
            // Beyond the filter's reach of the edge (output column 10), alpha is flat.
            if (x < 6 || x > 13) {
                EXPECT_EQ(pixel[3], x < 6 ? 255 : 0) << x << "," << y;
            }
        }
}

TEST_F(AlphaRun, FolderOfMixedFormatsResizesEveryImage)
{
    if (!sdkResizesAlpha()) GTEST_SKIP() << "needs the alpha formats in the SDK";
    struct File {
        const char* name;
        const char* mode;
        std::string options;
        const char* resultMode;  // what Pillow makes of the result
    };
    // Pillow reads back "I;16" as "I", and the palette image with a transparent index as "RGBA".
    const File files[] = {
        {"a.png", "L", "{}", "L"},       {"b.png", "RGB", "{}", "RGB"},       {"c.png", "RGBA", "{}", "RGBA"},
        {"d.png", "I;16", "{}", "I"}, {"e.png", "LA", "{}", "LA"},         {"f.png", "RGB", "{}", "RGB"},
        {"g.png", "P", "{'transparency': 3}", "RGBA"},
    };
    for (const File& file : files) ASSERT_TRUE(quor_test::writeWithPillow(path(file.name), file.mode, 48, 32, file.options));
    // And 16-bit RGBA, which Pillow does not write.
    std::vector<uint8_t> deep(48 * 32 * 8);
    // Multiplying by 7 wraps modulo 256 into varied bytes; 8 bytes a pixel is 4 channels of 16
    // bits, so the pitch is 48 * 8.
    for (size_t i = 0; i < deep.size(); ++i) deep[i] = static_cast<uint8_t>(i * 7);
    ASSERT_EQ(quor_io::savePng(path("h.png"), quor_test::pixelsOf(deep.data(), 48, 32, 48 * 8, 4, 16)), QUOR_OK);
    const quor_test::ProgramResult result =
        run({"-if", "*.png", "-o", "out_%s.png", "-maxWidth", "48", "-maxHeight", "32", "-outputWidth", "24"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Eight images: the seven written by Pillow plus h.png.
    EXPECT_NE(result.out.find("8 of 8 images resized, 0 skipped"), std::string::npos) << result.out;
    // h.png is not in the table, so its mode is checked here.
    EXPECT_EQ(quor_test::readWithPillow(path("out_h.png")).mode, "RGBA");
    for (const File& file : files) {
        SCOPED_TRACE(file.name);
        const quor_test::PillowImage image = quor_test::readWithPillow(path(std::string("out_") + file.name));
        EXPECT_EQ(image.mode, file.resultMode);
        // Halving the width from 48 to 24 also halves the height from 32 to 16, keeping the aspect
        // ratio.
        EXPECT_EQ(image.width, 24u);
        EXPECT_EQ(image.height, 16u);
    }
}

}  // namespace
