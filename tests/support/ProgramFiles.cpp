/*
 * Writes and reads 8-bit PNM and 24-bit BMP files byte by byte, generates test images, and checks
 * a resized image against the Lanczos reference. BMP headers are filled and parsed at fixed
 * offsets through the little-endian helpers. ProgramFolder gives each test a scratch folder: SetUp
 * creates it under gtest's TempDir with a trailing slash so path can append names, run starts the
 * resize program there, and TearDown deletes it with everything the program wrote.
 */
#include "support/ProgramFiles.h"

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/LanczosReference.h"
#include "support/ReadFile.h"

namespace quor_test {

namespace {

void putLittleEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int size)
{
    // Low byte first, e.g. 54 over four bytes becomes 54, 0, 0, 0; the vector must already hold at
    // + size bytes.
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t getLittleEndian(const std::string& bytes, size_t at, int size)
{
    uint32_t value = 0;
    // Each char is cast to uint8_t before widening so bytes of 0x80 and above do not sign-extend.
    for (int i = 0; i < size; ++i) value |= uint32_t{static_cast<uint8_t>(bytes[at + i])} << (8 * i);
    return value;
}

}  // namespace

void writeBytes(const std::string& path, const std::string& header, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << header;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writePnm(const std::string& path, const FileImage& image)
{
    const std::string header = std::string(image.channels == 1 ? "P5" : "P6") + "\n" + std::to_string(image.width) +
                               " " + std::to_string(image.height) + "\n255\n";
    writeBytes(path, header, image.samples);
}

FileImage readPnm(const std::string& path)
{
    std::istringstream in(readFile(path));
    std::string magic;
    FileImage image;
    uint32_t maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Consumes the single whitespace byte after the maximum value, which would otherwise be read
    // as the first sample.
    in.get();
    EXPECT_TRUE(magic == "P5" || magic == "P6") << path;
    EXPECT_EQ(maxValue, 255u) << path;
    image.channels = magic == "P6" ? 3 : 1;
    image.samples.resize(size_t{image.width} * image.height * image.channels);
    in.read(reinterpret_cast<char*>(image.samples.data()), static_cast<std::streamsize>(image.samples.size()));
    // A short count shows a truncated file; the EXPECT checks report and let reading go on.
    EXPECT_EQ(static_cast<size_t>(in.gcount()), image.samples.size()) << path;
    return image;
}

void writeBmp(const std::string& path, const FileImage& image)
{
    // Rows are padded to a multiple of four bytes: width 5 needs 15 bytes and is stored in 16, the
    // padding left zero by the vector's initialisation.
    const uint32_t rowBytes = (image.width * 3 + 3) / 4 * 4;
    std::vector<uint8_t> file(54 + size_t{rowBytes} * image.height, 0);
    file[0] = 'B';
    file[1] = 'M';
    putLittleEndian(file, 2, static_cast<uint32_t>(file.size()), 4);
    // 54 is the 14-byte file header plus the 40-byte info header recorded at 14; offset 26 holds
    // one plane and 28 the bit count.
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
    const std::string file = readFile(path);
    EXPECT_EQ(file.substr(0, 2), "BM");
    EXPECT_EQ(getLittleEndian(file, 28, 2), 24u);
    FileImage image;
    image.width = getLittleEndian(file, 18, 4);
    const auto height = static_cast<int32_t>(getLittleEndian(file, 22, 4));
    // A negative height marks top-down rows; its magnitude is the height and fileRow below picks
    // the order.
    image.height = static_cast<uint32_t>(height < 0 ? -height : height);
    image.channels = 3;
    const uint32_t offset = getLittleEndian(file, 10, 4);
    const uint32_t rowBytes = (image.width * 3 + 3) / 4 * 4;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint32_t fileRow = height > 0 ? image.height - 1 - y : y;
        // file.at throws std::out_of_range when the header promises more rows than the file holds.
        for (uint32_t i = 0; i < image.width * 3; ++i)
            image.samples.push_back(static_cast<uint8_t>(file.at(offset + size_t{fileRow} * rowBytes + i)));
    }
    return image;
}

FileImage pattern(uint32_t width, uint32_t height, uint32_t channels)
{
    FileImage image{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            for (uint32_t c = 0; c < channels; ++c) {
                // Values stay within 128 ± 110, that is 18..238, and the cast truncates.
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

void expectMatchesReference(const FileImage& input, const FileImage& output)
{
    ReferenceImage source{input.width, input.height, input.channels, {}};
    source.samples.assign(input.samples.begin(), input.samples.end());
    // The reference keeps its intermediate unrounded and is quantised with toLevel only at the
    // end; the worst difference over all samples may be one level.
    const ReferenceImage expected = lanczosResize(source, output.width, output.height);
    ASSERT_EQ(output.channels, input.channels);
    ASSERT_EQ(output.samples.size(), expected.samples.size());
    int worst = 0;
    for (size_t i = 0; i < output.samples.size(); ++i) {
        const int difference =
            std::abs(static_cast<int>(output.samples[i]) - static_cast<int>(toLevel(expected.samples[i], 255)));
        worst = std::max(worst, difference);
    }
    EXPECT_LE(worst, 1);
}

void ProgramFolder::SetUp()
{
    std::string pattern = testing::TempDir() + "quor_run_XXXXXX";
    // mkdtemp replaces the X's in place in pattern's buffer, so pattern holds the created name
    // afterwards; the ASSERT ends SetUp when it fails.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern + "/";
}

void ProgramFolder::TearDown() { std::filesystem::remove_all(dir_); }

ProgramResult ProgramFolder::run(const std::vector<std::string>& arguments, ErrorStream errorStream,
                                 const std::string& standardInput) const
{
    // An empty name sends /dev/null; any other is resolved inside the scratch folder, which is
    // also the working directory.
    return runProgram(QUOR_RESIZE_BINARY, arguments, dir_, errorStream,
                      standardInput.empty() ? "/dev/null" : path(standardInput));
}

bool ProgramFolder::exists(const std::string& name) const { return std::ifstream(path(name)).good(); }

}  // namespace quor_test
