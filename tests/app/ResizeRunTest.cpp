// The whole program on real files: load, resize on the (host) GPU runtime,
// save, and the printed report.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/LanczosReference.h"
#include "support/ReadFile.h"
#include "support/RunProgram.h"

namespace {

// A file image as the test writes and reads it, independently of the program's readers.
struct FileImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 1;
    std::vector<uint8_t> samples;  // 8-bit, interleaved in the file's channel order
};

void writeBytes(const std::string& path, const std::string& header, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// 8-bit P5 or P6 with maxval 255.
void writePnm(const std::string& path, const FileImage& image)
{
    const std::string header = std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) +
                               " " + std::to_string(image.height) + "\n255\n";
    writeBytes(path, header, image.samples);
}

FileImage readPnm(const std::string& path)
{
    std::istringstream in(quor_test::readFile(path));
    std::string magic;
    FileImage image;
    uint32_t maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    in.get();
    EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
    EXPECT_EQ(maxValue, 255u) << path;
    image.channels = magic == "P6" ? 3 : 1;
    image.samples.resize(size_t{image.width} * image.height * image.channels);
    in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size()));
    EXPECT_EQ(static_cast<size_t>(in.gcount()), image.samples.size()) << path;
    return image;
}

void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getLittleEndian(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

// 24-bit bottom-up BMP; image samples are blue, green, red, top row first.
void writeBmp(const std::string& path, const FileImage& image)
{
    const uint32_t rowBytes = (image.width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file(54 + size_t{rowBytes} * image.height, 0);
    file[0] = 'B';
    file[1] = 'M';
    putLittleEndian(file, 2, static_cast<uint32_t>(file.size()), 4);
    putLittleEndian(file, 10, 54, 4);
    putLittleEndian(file, 14, 40, 4);
    putLittleEndian(file, 18, image.width, 4);
    putLittleEndian(file, 22, image.height, 4);
    putLittleEndian(file, 26, 1, 2);
    putLittleEndian(file, 28, 24, 2);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t i = 0; i < image.width * 3; ++i)
            file[54 + size_t{image.height - 1 - y} * rowBytes + i] = image.samples[size_t{y} * image.width * 3 + i];
    writeBytes(path, "", file);
}

FileImage readBmp(const std::string& path)
{
    const std::string file = quor_test::readFile(path);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(getLittleEndian(file, 28, 2), 24u);
    FileImage image;
    image.width = getLittleEndian(file, 18, 4);
    const auto height = static_cast<int32_t>(getLittleEndian(file, 22, 4));
    image.height = static_cast<uint32_t>(height < 0 ? -height : height);
    image.channels = 3;
    const uint32_t offset = getLittleEndian(file, 10, 4);
    const uint32_t rowBytes = (image.width * 3 + 3) / 4 * 4;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint32_t fileRow = height > 0 ? image.height - 1 - y : y;
        for (uint32_t i = 0; i < image.width * 3; ++i)
            image.samples.push_back(static_cast<uint8_t>(file.at(offset + size_t{fileRow} * rowBytes + i)));
    }
    return image;
}

// Smooth detail, different in every channel, clear of 0 and 255 so that no
// filter overshoot is clamped.
FileImage pattern(uint32_t width, uint32_t height, uint32_t channels)
{
    FileImage image{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                const double value = 128 + 60 * std::sin(x * (0.13 + 0.05 * c)) + 50 * std::cos(y * 0.19 - c);
                image.samples.push_back(static_cast<uint8_t>(value));
            }
    return image;
}

FileImage solid(uint32_t width, uint32_t height, std::vector<uint8_t> pixel)
{
    FileImage image{width, height, static_cast<uint32_t>(pixel.size()), {}};
    for (uint32_t i = 0; i < width * height; ++i) image.samples.insert(image.samples.end(), pixel.begin(), pixel.end());
    return image;
}

size_t occurrences(const std::string& text, const std::string& piece)
{
    size_t count = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++count;
    return count;
}

// Every sample within one level of the double-precision reference.
void expectMatchesReference(const FileImage& input, const FileImage& output)
{
    quor_test::ReferenceImage source{input.width, input.height, input.channels, {}};
    source.samples.assign(input.samples.begin(), input.samples.end());
    const quor_test::ReferenceImage expected = quor_test::lanczosResize(source, output.width, output.height);
    ASSERT_EQ(output.channels, input.channels);
    int worst = 0;
    for (size_t i = 0; i < output.samples.size(); ++i) {
        const int difference =
            std::abs(static_cast<int>(output.samples[i]) - static_cast<int>(quor_test::toLevel(expected.samples[i], 255)));
        worst = std::max(worst, difference);
    }
    EXPECT_LE(worst, 1);
}

class ResizeRun : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = testing::TempDir() + "quor_run_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern + "/";
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string path(const std::string& name) const { return dir_ + name; }
    quor_test::ProgramResult run(std::vector<std::string> arguments) const
    {
        return quor_test::runProgram(QUOR_RESIZE_BINARY, arguments, dir_);
    }
    bool exists(const std::string& name) const { return std::ifstream(path(name)).good(); }

    std::string dir_;
};

}  // namespace

TEST_F(ResizeRun, LargeImageToAGivenWidthAndToAGivenSize)
{
    writePnm(path("big.ppm"), pattern(4000, 3000, 1));

    const auto kept = run({"-i", "big.ppm", "-o", "small.ppm", "-outputWidth", "1024", "-log", "trace.txt"});
    EXPECT_EQ(kept.exitCode, 0) << kept.err;
    EXPECT_NE(kept.out.find("Input image: big.ppm\nInput image size: 4000x3000 pixels\n"), std::string::npos);
    EXPECT_NE(kept.out.find("Image scale factor: 3.906\n\n"), std::string::npos) << kept.out;
    EXPECT_NE(kept.out.find("Result configuration: 1024x768 pixels\n"
                            "Output image: small.ppm\nOutput image size: 1024x768 pixels\n\n"),
              std::string::npos)
        << kept.out;
    // A gray result is written as PGM.
    EXPECT_EQ(kept.err, "Unappropriate output file format. Set to PGM\n");
    const FileImage result = readPnm(path("small.pgm"));
    EXPECT_EQ(result.width, 1024u);
    EXPECT_EQ(result.height, 768u);
    // The components are sized for the derived maximal height.
    EXPECT_NE(quor_test::readFile(path("trace.txt")).find("\tmax destination height: 775\n"), std::string::npos);

    const auto stretched = run({"-i", "big.ppm", "-o", "square.ppm", "-outputWidth", "1024", "-outputHeight", "1024"});
    EXPECT_EQ(stretched.exitCode, 0) << stretched.err;
    EXPECT_NE(stretched.out.find("Image scale factor: 3.906\n\n"), std::string::npos);
    EXPECT_NE(stretched.out.find("Result configuration: 1024x1024 pixels\n"), std::string::npos);
    EXPECT_EQ(readPnm(path("square.pgm")).height, 1024u);
}

TEST_F(ResizeRun, ResultsMatchTheReference)
{
    const FileImage colour = pattern(150, 97, 3);
    writePnm(path("colour.ppm"), colour);
    ASSERT_EQ(run({"-i", "colour.ppm", "-o", "shrunk.ppm", "-outputWidth", "64"}).exitCode, 0);
    expectMatchesReference(colour, readPnm(path("shrunk.ppm")));

    const FileImage gray = pattern(37, 33, 1);
    writePnm(path("gray.ppm"), gray);
    const auto enlarged = run({"-i", "gray.ppm", "-o", "big.ppm", "-outputWidth", "80", "-outputHeight", "50"});
    ASSERT_EQ(enlarged.exitCode, 0) << enlarged.err;
    expectMatchesReference(gray, readPnm(path("big.pgm")));
}

TEST_F(ResizeRun, ColoursSurviveEveryFileTypeCombination)
{
    // Red 200, green 30, blue 90 in every combination of PPM and BMP.
    writePnm(path("in.ppm"), solid(96, 72, {200, 30, 90}));
    writeBmp(path("in.bmp"), solid(96, 72, {90, 30, 200}));
    struct Case {
        const char* input;
        const char* output;
        std::vector<uint8_t> expected;  // in the output file's channel order
    };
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
        const FileImage image = output.substr(output.size() - 3) == "bmp" ? readBmp(path(c.output)) : readPnm(path(c.output));
        ASSERT_EQ(image.width, 48u);
        ASSERT_EQ(image.height, 36u);
        for (size_t i = 0; i < image.samples.size(); ++i)
            ASSERT_NEAR(image.samples[i], c.expected[i % 3], 1) << "sample " << i;
    }
}

TEST_F(ResizeRun, RefusalsEndTheRunWithAFailure)
{
    writePnm(path("wide.ppm"), pattern(1300, 40, 1));
    const auto scale = run({"-i", "wide.ppm", "-o", "out.ppm", "-outputWidth", "32"});
    EXPECT_EQ(scale.exitCode, 1);
    EXPECT_EQ(scale.err, "Incorrect image scale factor (41.031). Max scale factor is 40\n");
    EXPECT_EQ(scale.out.find("Requested GPU memory"), std::string::npos);

    // The resize component refuses a source narrower than 32 pixels.
    writePnm(path("narrow.ppm"), pattern(20, 600, 1));
    const auto narrow = run({"-i", "narrow.ppm", "-o", "out.ppm", "-outputWidth", "32"});
    EXPECT_EQ(narrow.exitCode, 1);
    EXPECT_EQ(narrow.err, "");
    EXPECT_EQ(narrow.out.find("Requested GPU memory"), std::string::npos);
    EXPECT_FALSE(exists("out.pgm"));

    const auto missing = run({"-i", "absent.ppm", "-o", "out.ppm", "-outputWidth", "32"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "Can not open input file\nInput image file absent.ppm has not been found!\n");
}

TEST_F(ResizeRun, RepeatWithTimings)
{
    writePnm(path("in.ppm"), pattern(120, 90, 3));
    const auto result = run({"-i", "in.ppm", "-o", "out.ppm", "-outputWidth", "60", "-repeat", "3", "-info"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(occurrences(result.out, "Host-to-device transfer = "), 3u);
    EXPECT_EQ(occurrences(result.out, "Device-to-host transfer = "), 3u);
    EXPECT_NE(result.out.find("Processing time on GPU for 3 images including all transfers = "), std::string::npos);
    EXPECT_NE(result.out.find("Processing time on GPU for 3 images excluding host-to-device and device-to-host "
                              "transfers: average = "),
              std::string::npos);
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
    EXPECT_EQ(occurrences(result.out, "Requested GPU memory space: "), 1u);
    EXPECT_NE(result.out.find("Output image: out_0.ppm\n"), std::string::npos);
    EXPECT_NE(result.out.find("Output image: out_1.ppm\n"), std::string::npos);
    EXPECT_EQ(readPnm(path("out_0.ppm")).width, 64u);
    EXPECT_EQ(readPnm(path("out_1.ppm")).height, 48u);
    EXPECT_NE(result.out.find("Processing time on GPU for 2 images excluding"), std::string::npos);
}

TEST_F(ResizeRun, ImagesAboveTheMaximaAreSkipped)
{
    writePnm(path("a.ppm"), pattern(200, 80, 1));
    writePnm(path("b.ppm"), pattern(100, 80, 1));
    const auto result = run({"-if", "*.ppm", "-o", "out_*.ppm", "-maxWidth", "100", "-maxHeight", "80",
                             "-outputWidth", "50"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "No decoder initialized with these parameters\n"
                          "Unappropriate output file format. Set to PGM\n");
    EXPECT_FALSE(exists("out_0.pgm"));
    EXPECT_EQ(readPnm(path("out_1.pgm")).width, 50u);
    // The skipped image still counts in the summary.
    EXPECT_NE(result.out.find("Processing time on GPU for 2 images excluding"), std::string::npos);
}
