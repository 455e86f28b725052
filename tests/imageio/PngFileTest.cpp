// PNG reading and writing against Pillow and netpbm, which write and read the
// files on the other side.
#include <gtest/gtest.h>
#include <spng.h>

#include <cstdio>

#include "imageio/PngFile.h"
#include "imageio/TestFiles.h"

namespace {

using quor_test::LoadedImage;
using quor_test::TempDir;

// Runs loadPng through the shared test loader and returns the resulting LoadedImage.
LoadedImage load(const std::string& path) { return quor_test::loadWith(quor_io::loadPng, path); }

// The pattern of writeWithPillow as the samples of a width x height image.
std::vector<int> pattern(uint32_t width, uint32_t height, uint32_t channels, uint32_t maxValue)
{
    // Samples are in row-major order with each pixel's channels side by side. This is the order
    // loadedSamples is compared against.
    std::vector<int> samples;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) samples.push_back(quor_test::patternSample(x, y, c, maxValue));
    return samples;
}

// Binary PGM/PPM of the pattern, for netpbm's pnmtopng.
void writePatternPnm(const std::string& path, uint32_t width, uint32_t height, uint32_t channels, uint32_t maxValue)
{
    // P5 is used for gray and P6 for colour. A maxval above 255 makes PNM store two bytes per
    // sample, high byte first; for example, 1000 is written as 0x03 then 0xE8.
    std::string file = std::string(channels == 1 ? "P5" : "P6") + "\n" + std::to_string(width) + " " +
                       std::to_string(height) + "\n" + std::to_string(maxValue) + "\n";
    for (int value : pattern(width, height, channels, maxValue)) {
        if (maxValue > 255) file += static_cast<char>(value >> 8);
        file += static_cast<char>(value);
    }
    quor_test::writeFile(path, file);
}

bool pnmToPng(const std::string& pnm, const std::string& png, const std::vector<std::string>& flags = {})
{
    std::vector<std::string> arguments = flags;
    arguments.push_back(pnm);
    // pnmtopng writes the PNG to standard output. That output is saved even on failure, and only
    // the exit code decides the result.
    const quor_test::ProgramResult result = quor_test::runProgram("/usr/bin/pnmtopng", arguments);
    quor_test::writeFile(png, result.out);
    return result.exitCode == 0;
}

TEST(PngLoad, FilesOfPillowAreLoadedExactly)
{
    TempDir dir;
    struct Case {
        const char* mode;
        uint32_t channels, bits, maxValue;
        std::string options;
    };
    const Case cases[] = {
        {"L", 1, 8, 255, "{}"},
        {"I;16", 1, 16, 65535, "{}"},
        {"RGB", 3, 8, 255, "{}"},
        {"RGB", 3, 8, 255, "{'optimize': True}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.png"), c.mode, 37, 11, c.options));
        const LoadedImage image = load(dir.file("p.png"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits, c.bits);
        EXPECT_EQ(image.maxValue, c.maxValue);
        // The pitch is the row's bytes rounded up to a multiple of 4. For example, 37 RGB pixels
        // take 111 bytes and get a pitch of 112; 37 pixels of 16-bit gray take 74 bytes and get
        // 76.
        EXPECT_EQ(image.pitch, (37 * c.channels * c.bits / 8 + 3) / 4 * 4);
        EXPECT_EQ(quor_test::loadedSamples(image), pattern(37, 11, c.channels, c.maxValue));
        // The padding after each row is zero, not left over.
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t i = 37 * c.channels * c.bits / 8; i < image.pitch; ++i) ASSERT_EQ(image.buffer[y * image.pitch + i], 0);
    }
}

TEST(PngLoad, FilesOfNetpbmAreLoadedExactly)
{
    TempDir dir;
    struct Case {
        const char* name;
        uint32_t channels, maxValue;
        std::vector<std::string> flags;
    };
    const Case cases[] = {
        {"16-bit RGB", 3, 65535, {}},
        {"16-bit RGB, interlaced", 3, 65535, {"-interlace"}},
        {"8-bit gray, interlaced", 1, 255, {"-interlace"}},
        {"16-bit gray, interlaced", 1, 65535, {"-interlace"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The interlaced cases store rows in separate passes, which the loader must put back into
        // plain row order.
        writePatternPnm(dir.file("p.pnm"), 45, 19, c.channels, c.maxValue);
        ASSERT_TRUE(pnmToPng(dir.file("p.pnm"), dir.file("p.png"), c.flags));
        const LoadedImage image = load(dir.file("p.png"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.maxValue, c.maxValue);
        EXPECT_EQ(quor_test::loadedSamples(image), pattern(45, 19, c.channels, c.maxValue));
    }
}

TEST(PngLoad, PaletteAndLowBitGrayBecomeEightBits)
{
    TempDir dir;
    // Palette: each index becomes its colour.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("p.png"), "P", 21, 5));
    const LoadedImage palette = load(dir.file("p.png"));
    ASSERT_EQ(palette.status, QUOR_OK);
    EXPECT_EQ(palette.channels, 3u);
    EXPECT_EQ(palette.bits, 8u);
    std::vector<int> colours;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 21; ++x) {
            // The expected colour of each pixel is the palette entry for its index, which is
            // channel 0 of the pattern modulo 16.
            const std::vector<int> entry = quor_test::paletteEntry(quor_test::patternSample(x, y, 0, 255) % 16);
            colours.insert(colours.end(), entry.begin(), entry.end());
        }
    EXPECT_EQ(quor_test::loadedSamples(palette), colours);

    // One bit: 0 and 255.
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("b.png"), "1", 21, 5));
    const LoadedImage bits = load(dir.file("b.png"));
    ASSERT_EQ(bits.status, QUOR_OK);
    std::vector<int> levels;
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 21; ++x) levels.push_back(quor_test::patternSample(x, y, 0, 255) % 2 * 255);
    EXPECT_EQ(quor_test::loadedSamples(bits), levels);

    // Two bits (netpbm writes maxval 3 that way): level v becomes 85 v.
    std::string gray = "P5\n8 2\n3\n";
    std::vector<int> expected;
    for (int i = 0; i < 16; ++i) {
        gray += static_cast<char>(i % 4);
        expected.push_back(i % 4 * 85);
    }
    quor_test::writeFile(dir.file("g.pgm"), gray);
    ASSERT_TRUE(pnmToPng(dir.file("g.pgm"), dir.file("g.png")));
    const LoadedImage twoBit = load(dir.file("g.png"));
    ASSERT_EQ(twoBit.status, QUOR_OK);
    EXPECT_EQ(twoBit.channels, 1u);
    EXPECT_EQ(quor_test::loadedSamples(twoBit), expected);
}

// Pixels of the pattern as Pillow's writer gives them, with alpha (channels
// 2 or 4): alpha 200 for the modes that carry it, or 0 where the pixel has the
// transparent index, gray level or colour of a tRNS chunk and 255 elsewhere.
std::vector<int> alphaPattern(const std::string& mode, uint32_t width, uint32_t height, const std::vector<int>& key)
{
    // In mode P, key[0] is the transparent index. In the other modes, the pixel is compared with
    // the key before alpha is added, so every colour channel must match.
    std::vector<int> samples;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            std::vector<int> pixel;
            if (mode == "P") {
                const int index = quor_test::patternSample(x, y, 0, 255) % 16;
                pixel = quor_test::paletteEntry(index);
                pixel.push_back(index == key[0] ? 0 : 255);
            } else {
                const uint32_t colours = mode == "L" || mode == "LA" ? 1 : 3;
                for (uint32_t c = 0; c < colours; ++c) pixel.push_back(quor_test::patternSample(x, y, c, 255));
                pixel.push_back(key.empty() ? 200 : pixel == key ? 0 : 255);
            }
            samples.insert(samples.end(), pixel.begin(), pixel.end());
        }
    return samples;
}

TEST(PngLoad, AlphaAndTransparencyAreReadAsAlpha)
{
    TempDir dir;
    struct Case {
        const char* mode;
        std::string options;
        std::vector<int> key;  // the transparent index, gray or colour of a tRNS chunk
        uint32_t channels;
    };
    // Pixel (0, 0) of the pattern is 0, 50, 100; pixel (1, 0) is gray 7.
    const Case cases[] = {
        {"LA", "{}", {}, 2},
        {"RGBA", "{}", {}, 4},
        {"P", "{'transparency': 3}", {3}, 4},
        {"L", "{'transparency': 7}", {7}, 2},
        {"RGB", "{'transparency': (0, 50, 100)}", {0, 50, 100}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.options);
        ASSERT_TRUE(quor_test::writeWithPillow(dir.file("a.png"), c.mode, 9, 6, c.options));
        const LoadedImage image = load(dir.file("a.png"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_TRUE(image.alpha);
        EXPECT_EQ(image.channels, c.channels);
        EXPECT_EQ(image.bits, 8u);
        EXPECT_EQ(quor_test::loadedSamples(image), alphaPattern(c.mode, 9, 6, c.key));
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t i = 9 * c.channels; i < image.pitch; ++i) ASSERT_EQ(image.buffer[y * image.pitch + i], 0);
    }
}

// A 16-bit PNG of the samples given, written by libspng directly (Pillow
// writes no 16-bit alpha), with an optional tRNS gray level or colour.
void writeSixteenBitPng(const std::string& path, uint8_t colourType, uint32_t width, const std::vector<int>& samples,
                        const std::vector<uint16_t>& key = {})
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    // ASSERT_NE returns from this void helper, so a failed fopen never reaches libspng.
    ASSERT_NE(file, nullptr);
    spng_ctx* png = spng_ctx_new(SPNG_CTX_ENCODER);
    spng_set_png_file(png, file);
    // PNG colour types 0, 4 and 2 are gray, gray with alpha and RGB. Any other value is taken as
    // four channels.
    const uint32_t channels = colourType == 0 ? 1 : colourType == 4 ? 2 : colourType == 2 ? 3 : 4;
    spng_ihdr header{};
    header.width = width;
    // The height comes from the sample count, so the samples must fill whole rows of width pixels.
    header.height = static_cast<uint32_t>(samples.size() / channels / width);
    header.bit_depth = 16;
    header.color_type = colourType;
    spng_set_ihdr(png, &header);
    if (!key.empty()) {
        spng_trns transparency{};
        // The gray field is always set. A three-entry key also sets red, green and blue, and the
        // encoder uses the fields that match the colour type.
        transparency.gray = key[0];
        if (key.size() == 3) {
            transparency.red = key[0];
            transparency.green = key[1];
            transparency.blue = key[2];
        }
        spng_set_trns(png, &transparency);
    }
    // libspng takes 16-bit samples in the machine's byte order.
    const std::vector<uint16_t> words(samples.begin(), samples.end());
    // The size is in bytes, two per sample. SPNG_ENCODE_FINALIZE also ends the file so that it is
    // complete on disk.
    const int error = spng_encode_image(png, words.data(), words.size() * 2, SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE);
    spng_ctx_free(png);
    std::fclose(file);
    // The check comes after freeing the context and closing the file, so both are released even
    // when encoding fails.
    ASSERT_EQ(error, 0) << spng_strerror(error);
}

TEST(PngLoad, SixteenBitAlphaAndTransparencyAreReadExactly)
{
    TempDir dir;
    struct Case {
        const char* name;
        uint8_t colourType;
        std::vector<int> stored;
        std::vector<uint16_t> key;
        std::vector<int> read;
    };
    // Each row is two pixels wide. Values such as 256, 65534 and 40000 check both bytes of each
    // sample. In the RGB case only the pixel equal to the key (1, 2, 3) gets alpha 0. In the gray
    // case level 301 becomes transparent and 300 stays at 65535.
    const Case cases[] = {
        {"RGBA", 6, {1, 256, 65535, 0, 65534, 2, 3, 40000}, {}, {1, 256, 65535, 0, 65534, 2, 3, 40000}},
        {"gray and alpha", 4, {513, 65535, 7, 1}, {}, {513, 65535, 7, 1}},
        {"RGB, tRNS colour", 2, {1, 2, 3, 1, 2, 4}, {1, 2, 3}, {1, 2, 3, 0, 1, 2, 4, 65535}},
        {"gray, tRNS level", 0, {300, 301}, {301}, {300, 65535, 301, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeSixteenBitPng(dir.file("a.png"), c.colourType, 2, c.stored, c.key);
        const LoadedImage image = load(dir.file("a.png"));
        ASSERT_EQ(image.status, QUOR_OK);
        EXPECT_TRUE(image.alpha);
        EXPECT_EQ(image.bits, 16u);
        EXPECT_EQ(image.maxValue, 65535u);
        EXPECT_EQ(quor_test::loadedSamples(image), c.read);
    }
}

// The CRC-32 of PNG chunks.
uint32_t chunkCrc(const std::string& bytes)
{
    // The CRC is computed bit by bit: it starts at all ones and is inverted at the end. 0u - (crc
    // & 1) is all ones when the low bit is set and zero otherwise, so the constant is applied only
    // for odd values.
    uint32_t crc = 0xFFFFFFFF;
    for (char byte : bytes) {
        crc ^= static_cast<uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

TEST(PngLoad, HeaderClaimingMoreThanTheFileCanHoldIsRefusedBeforeAllocating)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("small.png"), "RGB", 8, 8));
    std::string file = quor_test::readFile(dir.file("small.png"));
    // IHDR data starts at byte 16: width and height big-endian, then a valid checksum.
    file.replace(16, 8, std::string("\x00\x00\x75\x30\x00\x00\x75\x30", 8));  // 30000 x 30000
    // A chunk's CRC covers its 4-byte type and its data: bytes 12 to 28, which are "IHDR" and its
    // 13 data bytes. The CRC is then stored big-endian at bytes 29 to 32.
    const uint32_t crc = chunkCrc(file.substr(12, 17));
    for (int i = 0; i < 4; ++i) file[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
    quor_test::writeFile(dir.file("huge.png"), file);
    testing::internal::CaptureStderr();
    const LoadedImage image = load(dir.file("huge.png"));
    // The file is refused by comparing its size with the header. At 3 bytes per pixel, 30000 x
    // 30000 would need 2.7 billion bytes.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "PNG file is damaged or truncated: too short for an image of 30000 x 30000 pixels\n");
    EXPECT_EQ(image.status, QUOR_INVALID_FORMAT);
}

TEST(PngLoad, DamagedAndTruncatedFilesAreRefused)
{
    TempDir dir;
    ASSERT_TRUE(quor_test::writeWithPillow(dir.file("good.png"), "RGB", 64, 64));
    const std::string good = quor_test::readFile(dir.file("good.png"));
    std::string flipped = good;
    // The offset from the start of the IDAT type lands inside the compressed data, so the chunk's
    // checksum no longer matches.
    flipped[good.find("IDAT") + 20] ^= 0x55;  // a changed byte of the pixel data fails its checksum
    // Cutting 18 bytes removes the 12-byte closing chunk and the last 6 bytes of the final data
    // chunk. Keeping 20 bytes stops 4 bytes into the header data.
    const std::pair<const char*, std::string> cases[] = {
        {"cut in the pixel data", good.substr(0, good.size() / 2)},
        {"cut in the last data chunk", good.substr(0, good.size() - 18)},
        {"cut in the header", good.substr(0, 20)},
        {"a changed byte", flipped},
        {"not a PNG", "GIF89a and then some bytes"},
        {"empty", ""},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        quor_test::writeFile(dir.file("bad.png"), bytes);
        testing::internal::CaptureStderr();
        const LoadedImage image = load(dir.file("bad.png"));
        // rfind(prefix, 0) returns 0 only when the captured text starts with the prefix.
        EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("PNG file is damaged or truncated: ", 0), 0u);
        EXPECT_EQ(image.status, QUOR_INVALID_FORMAT);
        EXPECT_EQ(image.buffer, nullptr);
    }
    // A file that cannot be opened is an I/O error, not a format error.
    EXPECT_EQ(load(dir.file("missing.png")).status, QUOR_IO_ERROR);
}

TEST(PngSave, IndependentReadersGetTheSamplesBack)
{
    TempDir dir;
    struct Case {
        uint32_t channels, bits;
        const char* pillowMode;  // null: read with netpbm (Pillow keeps 8 bits of 16-bit colour)
    };
    // Pillow reads 16-bit gray into its 32-bit integer mode.
    for (const Case c : {Case{1, 8, "L"}, Case{3, 8, "RGB"}, Case{1, 16, "I"}, Case{3, 16, nullptr}, Case{2, 8, "LA"},
                         Case{4, 8, "RGBA"}, Case{2, 16, nullptr}, Case{4, 16, nullptr}}) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.bits) + " bits");
        const uint32_t width = 13, height = 7, bytes = c.bits / 8, maxValue = (1u << c.bits) - 1;
        // Rows are padded 4 bytes past their rounded length and filled with 0xEE. Reading back the
        // exact samples shows the padding was not saved as pixels. For example, 13 RGB pixels take
        // 39 bytes, so the pitch is 40 + 4 = 44.
        const uint32_t pitch = (width * c.channels * bytes + 3) / 4 * 4 + 4;  // wider than the row
        std::vector<uint8_t> data(size_t{pitch} * height, 0xEE);
        const std::vector<int> samples = pattern(width, height, c.channels, maxValue);
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t i = 0; i < width * c.channels; ++i) {
                const int value = samples[y * width * c.channels + i];
                // 16-bit samples are laid into the buffer low byte first.
                data[y * pitch + i * bytes] = static_cast<uint8_t>(value);
                if (bytes == 2) data[y * pitch + i * bytes + 1] = static_cast<uint8_t>(value >> 8);
            }
        const std::string path = dir.file("s.png");
        ASSERT_EQ(quor_io::savePng(path, quor_test::pixelsOf(data.data(), width, height, pitch, c.channels, c.bits)),
                  QUOR_OK);
        if (c.pillowMode != nullptr) {
            const quor_test::PillowImage pillow = quor_test::readWithPillow(path);
            EXPECT_EQ(pillow.mode, c.pillowMode);
            EXPECT_EQ(pillow.samples, samples);
        } else if (c.channels == 3) {
            const quor_test::PnmSamples netpbm =
                quor_test::parseBinaryPnm(quor_test::runProgram("/usr/bin/pngtopnm", {path}).out);
            EXPECT_EQ(netpbm.maxValue, maxValue);
            EXPECT_EQ(netpbm.values, samples);
        }
        const LoadedImage back = load(path);
        ASSERT_EQ(back.status, QUOR_OK);
        // Two or four channels carry alpha; one or three do not.
        EXPECT_EQ(back.alpha, c.channels % 2 == 0);
        EXPECT_EQ(quor_test::loadedSamples(back), samples);
    }
}

TEST(PngSave, RefusesWhatItCannotWrite)
{
    TempDir dir;
    const uint8_t data[16] = {};
    // Five channels match none of the PNG colour types, which hold one to four channels.
    EXPECT_EQ(quor_io::savePng(dir.file("x.png"), quor_test::pixelsOf(data, 1, 1, 4, 5)), QUOR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(quor_io::savePng(dir.file("x.png"), quor_test::pixelsOf(data, 3, 1, 4, 3)), QUOR_UNSUPPORTED_FORMAT);
    EXPECT_EQ(quor_io::savePng(dir.file("no/dir/x.png"), quor_test::pixelsOf(data, 1, 1, 4, 1)), QUOR_IO_ERROR);
    // No refused save leaves any file behind in the folder.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
