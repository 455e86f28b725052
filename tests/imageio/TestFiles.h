// Scratch folders and whole-file helpers for the image file tests.
#pragma once

#include <gtest/gtest.h>

#include "imageio/FileMessages.h"
#include "imageio/ImageFile.h"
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
    quor_io::ImageBuffer buffer;
    uint32_t width = 0, pitch = 0, height = 0, bits = 0, channels = 0, maxValue = 0;
    bool blueFirst = false;
    bool alpha = false;
    std::vector<uint8_t> bytes() const;
};

inline LoadedImage loadWith(quor_io::ImageReader reader, const std::string& path)
{
    quor_io::LoadedPixels pixels;
    LoadedImage image;
    image.status = reader(path, pixels);
    image.buffer = std::move(pixels.data);
    image.width = pixels.width;
    image.pitch = pixels.pitch;
    image.height = pixels.height;
    image.bits = pixels.bits;
    image.channels = pixels.channels;
    image.maxValue = pixels.maxValue;
    image.blueFirst = pixels.blueFirst;
    image.alpha = pixels.alpha;
    return image;
}

// A file a reader must refuse: its bytes, the status, the start of the
// message (empty: none) and, for QUOR_INVALID_SIZE, the pixels it claims.
struct RefusalCase {
    const char* name;
    std::string bytes;
    quorStatus_t status;
    std::string message;
    uint64_t claimedPixels = 0;
};

// Each case written to path and read by reader, held to the default pixel
// limit as the program holds it: refused as the case says, nothing allocated.
inline void expectRefusals(quor_io::ImageReader reader, const std::string& path, const std::vector<RefusalCase>& cases)
{
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(path, std::ios::binary) << c.bytes;
        quor_io::LoadedPixels pixels;
        pixels.limits.maxPixels = quor_io::kDefaultMaxPixels;
        std::string messages;
        quorStatus_t status = QUOR_OK;
        {
            const quor_io::MessageCapture capture(messages);
            status = reader(path, pixels);
        }
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(c.message.empty() ? messages.empty() : messages.rfind(c.message, 0) == 0) << messages;
        EXPECT_EQ(pixels.data, nullptr);
        EXPECT_EQ(uint64_t{pixels.width} * pixels.height, c.claimedPixels);
    }
}

// Rows for a writer: samples of `bits` bits (one byte up to 8, two above), the
// full range of those bits allowed.
inline quor_io::PixelsToSave pixelsOf(const uint8_t* data, uint32_t width, uint32_t height, uint32_t pitch,
                                       uint32_t channels, uint32_t bits = 8)
{
    quor_io::PixelsToSave image;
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
// With exifTranspose the image is first turned by its Exif orientation.
struct PillowImage {
    std::string mode;
    uint32_t width = 0, height = 0;
    std::vector<int> samples;
};

inline PillowImage readWithPillow(const std::string& path, bool exifTranspose = false)
{
    const char* script =
        "import sys\n"
        "from PIL import Image, ImageOps\n"
        "im = Image.open(sys.argv[1])\n"
        "if sys.argv[2] == '1': im = ImageOps.exif_transpose(im)\n"
        "im.load()\n"
        "print(im.mode, im.width, im.height)\n"
        "for p in im.getdata():\n"
        "    print(*(p if isinstance(p, tuple) else (p,)))\n";
    const ProgramResult result = runProgram("/usr/bin/python3", {"-c", script, path, exifTranspose ? "1" : "0"});
    PillowImage image;
    std::istringstream in(result.out);
    in >> image.mode >> image.width >> image.height;
    for (int value = 0; in >> value;) image.samples.push_back(value);
    return image;
}

// The test pattern: sample c of pixel (x, y) in the range 0..maxValue (255 or
// 65535), different in every channel and varied in both directions.
inline int patternSample(uint32_t x, uint32_t y, uint32_t c, uint32_t maxValue)
{
    const uint64_t value = maxValue > 255 ? uint64_t{x} * 2111 + uint64_t{y} * 977 + c * 20000u
                                          : uint64_t{x} * 7 + uint64_t{y} * 13 + c * 50u;
    return static_cast<int>(value % (uint64_t{maxValue} + 1));
}

// The colours of the palette images written by writeWithPillow: 16 entries.
inline std::vector<int> paletteEntry(int index) { return {index * 16, 255 - index * 16, index * 5}; }

// Writes width x height pixels of the pattern with Pillow in the mode ("L",
// "I;16", "RGB", "LA", "RGBA" (alpha 200), "P" (pattern mod 16 through
// paletteEntry), "1" (pattern mod 2), "CMYK") with the save options given as
// a Python dict. An "orientation" option stores the pattern turned so that
// the file's Exif orientation turns it back. True when Pillow succeeded.
inline bool writeWithPillow(const std::string& path, const std::string& mode, uint32_t width, uint32_t height,
                            const std::string& options = "{}")
{
    const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "path, mode, w, h, opts = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), eval(sys.argv[5])\n"
        "def v(x, y, c, m):\n"
        "    return ((x * 2111 + y * 977 + c * 20000) if m > 255 else (x * 7 + y * 13 + c * 50)) % (m + 1)\n"
        "bands = {'L': 1, 'I;16': 1, 'RGB': 3, 'LA': 2, 'RGBA': 4, 'P': 1, '1': 1, 'CMYK': 4}[mode]\n"
        "m = 65535 if mode == 'I;16' else 255\n"
        "def pixel(x, y):\n"
        "    if mode == 'P': return v(x, y, 0, m) % 16\n"
        "    if mode == '1': return v(x, y, 0, m) % 2 * 255\n"
        "    p = [v(x, y, c, m) for c in range(bands)]\n"
        "    if mode in ('LA', 'RGBA'): p[-1] = 200\n"
        "    return p[0] if bands == 1 else tuple(p)\n"
        "im = Image.new(mode, (w, h))\n"
        "im.putdata([pixel(x, y) for y in range(h) for x in range(w)])\n"
        "if mode == 'P': im.putpalette([k for i in range(16) for k in (i * 16, 255 - i * 16, i * 5)])\n"
        "o = opts.pop('orientation', 1)\n"
        "if o != 1:\n"
        "    undo = {2: Image.Transpose.FLIP_LEFT_RIGHT, 3: Image.Transpose.ROTATE_180, 4: Image.Transpose.FLIP_TOP_BOTTOM,\n"
        "            5: Image.Transpose.TRANSPOSE, 6: Image.Transpose.ROTATE_90, 7: Image.Transpose.TRANSVERSE,\n"
        "            8: Image.Transpose.ROTATE_270}[o]\n"
        "    im = im.transpose(undo)\n"
        "    exif = Image.Exif()\n"
        "    exif[0x0112] = o\n"
        "    opts['exif'] = exif.tobytes()\n"
        "im.save(path, **opts)\n";
    const ProgramResult result =
        runProgram("/usr/bin/python3", {"-c", script, path, mode, std::to_string(width), std::to_string(height), options});
    return result.exitCode == 0;
}

// The samples of a binary PGM/PPM (maxval up to 65535) as text, for comparing
// with independent tools' output: header values and samples.
struct PnmSamples {
    uint32_t width = 0, height = 0, channels = 1, maxValue = 0;
    std::vector<int> values;
};

inline PnmSamples parseBinaryPnm(const std::string& file)
{
    std::istringstream in(file);
    std::string magic;
    PnmSamples image;
    in >> magic >> image.width >> image.height >> image.maxValue;
    in.get();
    image.channels = magic == "P6" ? 3 : 1;
    const size_t count = size_t{image.width} * image.height * image.channels;
    for (size_t i = 0; i < count && in; ++i) {
        int value = in.get();
        if (image.maxValue > 255) value = value << 8 | in.get();
        image.values.push_back(value);
    }
    return image;
}

// The samples of a loaded image without its row padding, 16-bit samples read little-endian.
inline std::vector<int> loadedSamples(const LoadedImage& image)
{
    std::vector<int> samples;
    const uint32_t bytes = image.bits > 8 ? 2 : 1;
    for (uint32_t y = 0; y < image.height; ++y) {
        const uint8_t* row = image.buffer.get() + size_t{y} * image.pitch;
        for (uint32_t i = 0; i < image.width * image.channels; ++i)
            samples.push_back(bytes == 2 ? row[2 * i] | row[2 * i + 1] << 8 : row[i]);
    }
    return samples;
}

}  // namespace quor_test
