#include "imageio/JpegFile.h"

#include <turbojpeg.h>

#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "imageio/ExifOrientation.h"
#include "imageio/FileMessages.h"
#include "imageio/OutputFile.h"

namespace quor_io {

namespace {

using JpegHandle = std::unique_ptr<void, decltype(&tjDestroy)>;

quorStatus_t damaged(tjhandle handle)
{
    fileMessage("JPEG file is damaged or truncated: %s\n", tjGetErrorStr2(handle));
    return QUOR_INVALID_FORMAT;
}

// The whole file; nothing when it cannot be read or is beyond what the
// library takes in one piece.
std::optional<std::vector<uint8_t>> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.seekg(0, std::ios::end)) return std::nullopt;
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<uint64_t>(size) > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) return std::nullopt;
    return bytes;
}

}  // namespace

quorStatus_t loadJpeg(const std::string& path, LoadedPixels& result)
{
    const std::optional<std::vector<uint8_t>> file = readWholeFile(path);
    if (!file) return QUOR_IO_ERROR;
    JpegHandle handle(tjInitDecompress(), &tjDestroy);
    if (!handle) throw std::bad_alloc();
    tjhandle jpeg = handle.get();

    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colourSpace = 0;
    if (tjDecompressHeader3(jpeg, file->data(), static_cast<unsigned long>(file->size()), &width, &height,
                            &subsampling, &colourSpace) != 0)
        return damaged(jpeg);
    if (colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK) {
        fileMessage("JPEG image is in CMYK colours, which cannot be resized: convert it to RGB first\n");
        return QUOR_UNSUPPORTED_FORMAT;
    }
    const uint32_t channels = colourSpace == TJCS_GRAY ? 1 : 3;
    if (width <= 0 || height <= 0) return damaged(jpeg);
    if (const quorStatus_t s = checkLimits(result, static_cast<uint32_t>(width), static_cast<uint32_t>(height));
        s != QUOR_OK)
        return s;
    const std::optional<uint32_t> pitch =
        imagePitch(static_cast<uint32_t>(width), static_cast<uint32_t>(height), channels, 1);
    if (!pitch) {
        fileMessage("JPEG image of %d x %d pixels is too large\n", width, height);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    ImageBuffer image = allocateImage(*pitch, static_cast<uint32_t>(height));

    // Warnings (a file that ends early, damaged data) fail the load instead of
    // handing on gray filler; the scan limit stops files made to decode forever.
    const int flags = TJFLAG_STOPONWARNING | TJFLAG_LIMITSCANS;
    if (tjDecompress2(jpeg, file->data(), static_cast<unsigned long>(file->size()), image.get(), width,
                      static_cast<int>(*pitch), height, channels == 1 ? TJPF_GRAY : TJPF_RGB, flags) != 0)
        return damaged(jpeg);
    for (uint32_t y = 0; y < static_cast<uint32_t>(height); ++y)
        clearRowPadding(image.get() + uint64_t{y} * *pitch, static_cast<uint32_t>(width) * channels, *pitch);

    result.data = std::move(image);
    result.width = static_cast<uint32_t>(width);
    result.height = static_cast<uint32_t>(height);
    result.pitch = *pitch;
    result.bits = 8;
    result.channels = channels;
    result.maxValue = 255;
    result.blueFirst = false;
    if (!applyOrientation(result, exifOrientation(file->data(), file->size()))) {
        result.data.reset();
        fileMessage("JPEG image of %d x %d pixels is too large\n", height, width);
        return QUOR_UNSUPPORTED_FORMAT;
    }
    return QUOR_OK;
}

quorStatus_t saveJpeg(const std::string& path, const PixelsToSave& image)
{
    constexpr uint32_t kLargestSide = 65535;  // the format's limit
    if (image.data == nullptr || (image.channels != 1 && image.channels != 3) || image.bytesPerSample != 1 ||
        image.width == 0 || image.height == 0 || image.width > kLargestSide || image.height > kLargestSide ||
        uint64_t{image.width} * image.channels > image.pitch || image.quality < 1 || image.quality > 100)
        return QUOR_UNSUPPORTED_FORMAT;

    JpegHandle handle(tjInitCompress(), &tjDestroy);
    if (!handle) throw std::bad_alloc();
    unsigned char* encoded = nullptr;
    unsigned long size = 0;
    const bool gray = image.channels == 1;
    const int compressed =
        tjCompress2(handle.get(), image.data, static_cast<int>(image.width), static_cast<int>(image.pitch),
                    static_cast<int>(image.height), gray ? TJPF_GRAY : TJPF_RGB, &encoded, &size,
                    gray ? TJSAMP_GRAY : TJSAMP_420, image.quality, 0);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(encoded, &tjFree);
    if (compressed != 0) return QUOR_IO_ERROR;

    OutputFile file(path);
    if (!file.write(encoded, size)) return QUOR_IO_ERROR;
    return file.commit() ? QUOR_OK : QUOR_IO_ERROR;
}

}  // namespace quor_io
