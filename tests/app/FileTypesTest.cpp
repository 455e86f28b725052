#include <gtest/gtest.h>

#include "app/FileTypes.h"
#include "imageio/ImageFileTypes.h"

using quor_app::checkFileTypes;
using quor_io::hasExtension;
using quor_app::isFileOfClass;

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

TEST(FileClass, TableOfClassesAndExtensions)
{
    struct Case {
        int fileClass;
        const char* accepted[8];
    };
    const Case cases[] = {
        {0, {"a.bmp", "a.ppm", "a.pgm", "a.tif", "a.tiff"}},
        {11, {"a.bmp", "a.ppm", "a.pgm", "a.tif", "a.tiff"}},
        {1, {"a.bmp", "a.ppm", "a.ppm16", "a.tif", "a.tiff", "a.png", "a.jpg", "a.jpeg"}},
        {2, {"a.bmp", "a.pgm", "a.pgm16", "a.raw", "a.tif", "a.tiff"}},
        {3, {"a.bmp"}},
        {4, {"a.jpg", "a.jpeg", "a.jfif"}},
        {5, {"a.jp2", "a.j2k"}},
        {6, {"a.avi"}},
        {7, {"a.mp4"}},
        {8, {"a.mxf"}},
        {9, {"a.yv12"}},
        {10, {"a.sdi"}},
    };
    const char* everyExtension[] = {"a.bmp", "a.ppm", "a.pgm", "a.tif",  "a.tiff", "a.ppm16", "a.pgm16",
                                    "a.raw", "a.jpg", "a.jpeg", "a.jfif", "a.jp2", "a.j2k",  "a.avi",
                                    "a.mp4", "a.mxf", "a.yv12", "a.sdi",  "a.png", "a.gif"};
    for (const Case& c : cases) {
        for (const char* name : everyExtension) {
            bool expected = false;
            for (const char* accepted : c.accepted) expected = expected || (accepted && std::string(accepted) == name);
            EXPECT_EQ(isFileOfClass(name, c.fileClass), expected) << "class " << c.fileClass << " name " << name;
        }
    }
    for (int unknownClass : {-1, 12, 100}) EXPECT_FALSE(isFileOfClass("a.bmp", unknownClass));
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
    };
    // PNG and JPEG in every combination with the other types, in any letter case.
    const char* resizable[] = {"a.bmp", "a.PPM", "a.ppm16", "a.tif", "a.TIFF", "a.png", "a.PNG", "a.jpg", "a.JpG", "a.jpeg"};
    for (const char* input : resizable)
        for (const char* output : resizable) EXPECT_EQ(checkFileTypes(input, 1, output, 1), 0) << input << " " << output;
    for (const Case& c : cases) {
        EXPECT_EQ(checkFileTypes(c.input, 1, c.output, 1), c.expected)
            << (c.input ? c.input : "null") << " -> " << (c.output ? c.output : "null");
    }
}
