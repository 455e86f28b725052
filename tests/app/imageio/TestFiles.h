// Scratch folders and whole-file helpers for the image file tests.
#pragma once

#include "app/imageio/ImageFile.h"
#include "core/QuorAllocator.h"
#include "support/ReadFile.h"
#include "support/RunProgram.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace quor_test {

// A fresh folder under the system's temporary folder, removed with its contents.
class TempDir {
public:
    TempDir()
    {
        std::string name = (std::filesystem::temp_directory_path() / "quor_imageio_XXXXXX").string();
        path_ = mkdtemp(name.data());
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

inline void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

inline void writeFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    writeFile(path, std::string(bytes.begin(), bytes.end()));
}

inline std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// What a reader gives back.
struct LoadedImage {
    quorStatus_t status = QUOR_OK;
    quor_app::ImageBuffer buffer;
    uint32_t width = 0, pitch = 0, height = 0, bits = 0, channels = 0, maxValue = 0;
    bool blueFirst = false;
    std::vector<uint8_t> bytes() const;
};

inline LoadedImage loadWith(quor_app::ImageReader reader, const std::string& path)
{
    quor::QuorAllocator allocator;
    quor_app::LoadedPixels pixels;
    LoadedImage image;
    image.status = reader(path, allocator, pixels);
    image.buffer = std::move(pixels.data);
    image.width = pixels.width;
    image.pitch = pixels.pitch;
    image.height = pixels.height;
    image.bits = pixels.bits;
    image.channels = pixels.channels;
    image.maxValue = pixels.maxValue;
    image.blueFirst = pixels.blueFirst;
    return image;
}

// Rows for a writer: samples of `bits` bits (one byte up to 8, two above), the
// full range of those bits allowed.
inline quor_app::PixelsToSave pixelsOf(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch,
                                       uint32_t channels, uint32_t bits = 8)
{
    quor_app::PixelsToSave image;
    image.data = data;
    image.width = width;
    image.height = height;
    image.pitch = pitch;
    image.channels = channels;
    image.bytesPerSample = (bits + 7) / 8;
    image.maxValue = bits < 32 ? (1u << bits) - 1 : 0xFFFFFFFFu;
    return image;
}

inline std::vector<uint8_t> bufferBytes(const uint8_t* data, size_t size)
{
    return std::vector<uint8_t>(data, data + size);
}

inline std::vector<uint8_t> LoadedImage::bytes() const { return bufferBytes(buffer.get(), size_t{pitch} * height); }

// The sample values of a plain (ASCII) netpbm file, after its header of magic,
// width, height and maxval.
inline std::vector<int> plainSamples(const std::string& text)
{
    std::istringstream in(text);
    std::string magic;
    int header[3] = {};
    in >> magic >> header[0] >> header[1] >> header[2];
    std::vector<int> samples;
    for (int value = 0; in >> value;) samples.push_back(value);
    return samples;
}

// What Pillow (an independent reader) makes of an image file: its mode ("L",
// "I;16", "RGB", ...) and its samples, pixel after pixel, channel after channel.
struct PillowImage {
    std::string mode;
    uint32_t width = 0, height = 0;
    std::vector<int> samples;
};

inline PillowImage readWithPillow(const std::string& path)
{
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "im = Image.open(sys.argv[1])\n"
        "im.load()\n"
        "print(im.mode, im.width, im.height)\n"
        "for p in im.getdata():\n"
        "    print(*(p if isinstance(p, tuple) else (p,)))\n";
    const ProgramResult result = runProgram("/usr/bin/python3", {"-c", script, path});
    PillowImage image;
    std::istringstream in(result.out);
    in >> image.mode >> image.width >> image.height;
    for (int value = 0; in >> value;) image.samples.push_back(value);
    return image;
}

}  // namespace quor_test
