#include <gtest/gtest.h>

#include "app/FileTypes.h"
#include "imageio/ImageFileTypes.h"

using quor_app::checkFileTypes;
using quor_io::hasExtension;
using quor_app::takesInputName;
using quor_app::takesOutputName;

TEST(Extension, MatchesFromTheLastDotCaseInsensitivelyToTheEnd)
{
    EXPECT_TRUE(hasExtension("IMG.BMP", ".bmp"));
    EXPECT_TRUE(hasExtension("dir.x/a.b.ppm", ".ppm"));
    EXPECT_FALSE(hasExtension("a.bmpx", ".bmp"));
    EXPECT_FALSE(hasExtension("x.bmp.ppm", ".bmp"));
    EXPECT_FALSE(hasExtension("a.bm", ".bmp"));
    // A name without a dot is compared from its first character.
    EXPECT_TRUE(hasExtension(".tif", ".tif"));
    EXPECT_FALSE(hasExtension("tif", ".tif"));
}

TEST(FileClass, TheProgramTakesItsOwnExtensionsOnly)
{
    // Read and written, in any letter case.
    for (const char* name : {"a.bmp", "a.ppm", "a.tif", "a.tiff", "a.png", "a.jpg", "a.jpeg", "A.JPG", "b.TiFf"}) {
        EXPECT_TRUE(takesInputName(name)) << name;
        EXPECT_TRUE(takesOutputName(name)) << name;
    }
    // Read only: refused as an output before anything is read.
    EXPECT_TRUE(takesInputName("a.ppm16"));
    EXPECT_FALSE(takesOutputName("a.PPM16"));
    // Types the image-file library reads but the program does not take by these names, and other files.
    for (const char* name : {"a.pgm", "a.pgm16", "a.dib", "a.raw", "a.jfif", "a.gif", "a.bmpx", "bmp", "a.png.gif"}) {
        EXPECT_FALSE(takesInputName(name)) << name;
        EXPECT_FALSE(takesOutputName(name)) << name;
    }
}

TEST(FileClass, CheckFileTypesResults)
{
    struct Case {
        const char* input;
        const char* output;
        int expected;
    };
    const Case cases[] = {
        {"x.PPM16", "y.TIF", 0}, {"x.pgm", "y.ppm", 1}, {"x.raw", "y.bmp", 1}, {"x.ppm", "y.gif", 2},
        {"x.jfif", "y.gif", 3},  {nullptr, "y.ppm", 1}, {nullptr, "y.gif", 1}, {"x.ppm", nullptr, 2},
        {"x.gif", nullptr, 2},   {nullptr, nullptr, 3}, {"x.png.gif", "y.jpg", 1}, {"x.jpeg", "y.png.bmp", 0},
        {"x.ppm", "y.ppm16", 2}, {"x.ppm16", "y.ppm16", 2},
    };
    // PNG and JPEG in every combination with the other types, in any letter case.
    const char* resizable[] = {"a.bmp", "a.PPM", "a.tif", "a.TIFF", "a.png", "a.PNG", "a.jpg", "a.JpG", "a.jpeg"};
    for (const char* input : resizable)
        for (const char* output : resizable) EXPECT_EQ(checkFileTypes(input, output), 0) << input << " " << output;
    for (const Case& c : cases) {
        EXPECT_EQ(checkFileTypes(c.input, c.output), c.expected)
            << (c.input ? c.input : "null") << " -> " << (c.output ? c.output : "null");
    }
}
