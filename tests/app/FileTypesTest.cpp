#include <gtest/gtest.h>

#include <string>
#include <string_view>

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

TEST(FileClass, FirstBytesNameTheReader)
{
    using namespace std::string_view_literals;
    struct Case {
        std::string_view head;
        const char* readerOf;  // a name whose extension has the same reader; null: no reader
    };
    const Case cases[] = {
        {"\x89PNG\r\n\x1a\n\0\0"sv, "a.png"},
        {"\xff\xd8\xff\xe0"sv, "a.jpg"},
        {"II*\0\x08\0"sv, "a.tif"},
        {"MM\0*\0\0"sv, "a.tif"},
        {"BM6\0"sv, "a.bmp"},
        {"P5\n64 48"sv, "a.pgm"},
        {"P6\n"sv, "a.ppm"},
        {"P2 "sv, "a.pgm"},
        {"P16\n"sv, "a.ppm16"},
        {"P15\n"sv, "a.pgm16"},
        // Container types name their kind after the box size: any four bytes.
        {"\0\0\0\x20" "ftypavif\0\0\0\0"sv, "a.avif"},
        {"\0\0\0\x1c" "ftypavis"sv, "a.avif"},
        {"\0\0\0\x18" "ftypheic"sv, "a.heic"},
        {"\0\0\0\x18" "ftypheix"sv, "a.heic"},
        {"\0\0\0\x18" "ftypmif1"sv, "a.heif"},
        {"\0\0\0\x18" "ftypmsf1"sv, "a.heif"},
        // Near misses, text and short heads name no reader.
        {"\x89PNG\r\n"sv, nullptr},
        {"\xff\xd8"sv, nullptr},
        {"II*\x01"sv, nullptr},
        {"MM*\0"sv, nullptr},
        {"B"sv, nullptr},
        {"P1\n"sv, nullptr},
        {"P3\n"sv, nullptr},
        {"\0\0\0\x18" "ftypavi"sv, nullptr},
        {"\0\0\0\x18" "ftypmp42"sv, nullptr},
        {"\0\0\x18" "ftypheic"sv, nullptr},
        {"hello\n"sv, nullptr},
        {""sv, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.head));
        const quor_io::ImageFileType* type = quor_io::imageFileTypeOfHead(c.head);
        if (c.readerOf == nullptr) {
            EXPECT_EQ(type, nullptr);
        } else {
            ASSERT_NE(type, nullptr);
            EXPECT_EQ(type->read, quor_io::imageFileTypeOf(c.readerOf)->read);
        }
    }
}

TEST(FileClass, TheProgramTakesItsOwnExtensionsOnly)
{
    // Read and written, in any letter case.
    for (const char* name : {"a.bmp", "a.ppm", "a.tif", "a.tiff", "a.png", "a.jpg", "a.jpeg", "A.JPG", "b.TiFf", "a.WebP",
                             "a.avif", "a.AVIF"}) {
        EXPECT_TRUE(takesInputName(name)) << name;
        EXPECT_TRUE(takesOutputName(name)) << name;
    }
    // Read only: refused as an output before anything is read.
    for (const char* name : {"a.ppm16", "a.PPM16", "a.gif", "a.png.GIF", "a.heic", "a.HEIF"}) {
        EXPECT_TRUE(takesInputName(name)) << name;
        EXPECT_FALSE(takesOutputName(name)) << name;
    }
    // Types the image-file library reads but the program does not take by these names, and other files.
    for (const char* name : {"a.pgm", "a.pgm16", "a.dib", "a.raw", "a.jfif", "a.psd", "a.bmpx", "bmp", "a.png.psd"}) {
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
        {"x.gif", nullptr, 2},   {nullptr, nullptr, 3}, {"x.png.psd", "y.jpg", 1}, {"x.jpeg", "y.png.bmp", 0},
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
