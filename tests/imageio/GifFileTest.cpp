// GIF reading against Pillow's GIF writer and giflib's encoder, which can
// place a frame anywhere on the logical screen.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include "imageio/FileMessages.h"
#include "imageio/GifFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

TEST(GifLoad, FramesOfPillowAreReadWithTheirTransparencyAsAlpha)
{
    TempDir dir;
    struct Case {
        const char* name;
        const char* options;
        int transparentIndex;  // -1: none
    };
    const Case cases[] = {
        {"opaque", "{}", -1},
        {"transparent index 3", "{'transparency': 3}", 3},
        {"interlaced, transparent index 0", "{'transparency': 0, 'interlace': True}", 0},
        {"interlaced", "{'interlace': True}", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The pattern modulo 16 through the palette of writeWithPillow.
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.gif"), "P", 37, 19, c.options));
        const LoadedImage image = quor_test::loadWith(quor_io::loadGif, dir.file("p.gif"));
        ASSERT_EQ(image.status, QUOR_OK);
        ASSERT_EQ(image.channels, 4u);
        EXPECT_TRUE(image.alpha);
        EXPECT_EQ(image.width, 37u);
        EXPECT_EQ(image.height, 19u);
        std::vector<int> expected;
        for (uint32_t y = 0; y < 19; ++y)
            for (uint32_t x = 0; x < 37; ++x) {
                const int index = quor_test::patternSample(x, y, 0, 255) % 16;
                const std::vector<int> colour = quor_test::paletteEntry(index);
                const bool clear = index == c.transparentIndex;
                expected.insert(expected.end(), {clear ? 0 : colour[0], clear ? 0 : colour[1], clear ? 0 : colour[2]});
                expected.push_back(clear ? 0 : 255);
            }
        EXPECT_EQ(quor_test::loadedSamples(image), expected);
    }
}

// A GIF of a screenWidth x screenHeight screen with one frame of w x h at
// (left, top), its pixels x + y modulo 4 through a palette of four colours.
bool writeWithGiflib(const std::string& path, int screenWidth, int screenHeight, int left, int top, int w, int h,
                     bool interlaced)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (gif == nullptr) return false;
    const GifColorType colours[4] = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {100, 110, 120}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    bool written = EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map) == GIF_OK &&
                   EGifPutImageDesc(gif, left, top, w, h, interlaced, nullptr) == GIF_OK;
    // giflib takes the rows in the order they are stored: the passes of an interlaced frame.
    std::vector<int> order;
    for (const auto& [start, step] : interlaced ? std::vector<std::pair<int, int>>{{0, 8}, {4, 8}, {2, 4}, {1, 2}}
                                                : std::vector<std::pair<int, int>>{{0, 1}})
        for (int y = start; y < h; y += step) order.push_back(y);
    std::vector<GifPixelType> line(static_cast<size_t>(w));
    for (const int y : order) {
        for (int x = 0; x < w; ++x) line[static_cast<size_t>(x)] = static_cast<GifPixelType>((x + y) % 4);
        written = written && EGifPutLine(gif, line.data(), w) == GIF_OK;
    }
    GifFreeMapObject(map);
    return EGifCloseFile(gif, &error) == GIF_OK && written;
}

TEST(GifLoad, FrameIsPlacedOnTheScreenWhichIsOtherwiseTransparent)
{
    TempDir dir;
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced);
        // The frame reaches past the screen's right and bottom edges: the part outside is cut.
        ASSERT_TRUE(writeWithGiflib(dir.file("f.gif"), 12, 11, 3, 2, 10, 12, interlaced));
        const LoadedImage image = quor_test::loadWith(quor_io::loadGif, dir.file("f.gif"));
        ASSERT_EQ(image.status, QUOR_OK);
        ASSERT_EQ(image.width, 12u);
        ASSERT_EQ(image.height, 11u);
        std::vector<int> expected;
        for (int y = 0; y < 11; ++y)
            for (int x = 0; x < 12; ++x) {
                const bool inside = x >= 3 && y >= 2;
                const int level = 10 + 30 * ((x - 3 + y - 2) % 4);
                expected.insert(expected.end(), {inside ? level : 0, inside ? level + 10 : 0, inside ? level + 20 : 0,
                                                 inside ? 255 : 0});
            }
        EXPECT_EQ(quor_test::loadedSamples(image), expected);
    }
}

TEST(GifLoad, DamagedTruncatedAndHugeFilesAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.gif"), "P", 64, 48));
    const std::string whole = quor_test::readFile(dir.file("p.gif"));
    // A screen descriptor (little-endian width and height, no colour table) and what follows it.
    auto screen = [](uint16_t width, uint16_t height, const std::string& rest) {
        std::string file = "GIF89a";
        for (uint16_t side : {width, height}) file += {static_cast<char>(side & 0xFF), static_cast<char>(side >> 8)};
        return file + std::string("\0\0\0", 3) + rest;
    };
    // A frame of 15000 x 15000 (and one of 4 x 4), with a local table and no data.
    const std::string bigFrame = std::string(",\0\0\0\0\x98\x3a\x98\x3a\x80", 10) + std::string(6, '\x7f') + "\x02";
    const std::string smallFrame = std::string(",\0\0\0\0\4\0\4\0\x80", 10) + std::string(6, '\x7f') + "\x02";
    const std::string damaged = "GIF file is damaged or truncated: ";
    quor_test::expectRefusals(quor_io::loadGif, dir.file("c.gif"), {
        {"cut in half", whole.substr(0, whole.size() / 2), QUOR_INVALID_FORMAT, damaged},
        {"cut after the header", whole.substr(0, 13), QUOR_INVALID_FORMAT, damaged},
        {"signature alone", "GIF89a", QUOR_INVALID_FORMAT, damaged},
        {"no image before the end", screen(4, 4, ";"), QUOR_INVALID_FORMAT, damaged + "no image"},
        {"frame without a colour table", screen(4, 4, std::string(",\0\0\0\0\4\0\4\0\0\2", 11)), QUOR_INVALID_FORMAT,
         damaged + "no colour table"},
        {"a frame far beyond the file", screen(40, 30, bigFrame), QUOR_INVALID_FORMAT,
         damaged + "too short for a frame of 15000 x 15000 pixels"},
        {"a screen far beyond the file", screen(15000, 15000, smallFrame), QUOR_INVALID_FORMAT,
         damaged + "too short for a screen of 15000 x 15000 pixels"},
        {"13 bytes claiming 60000 x 60000", screen(60000, 60000, ""), QUOR_INVALID_SIZE, "", 3600000000u},
    });
}

}  // namespace
