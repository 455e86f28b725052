/*
 * Reads a headerless file of packed samples whose width, height and bits the caller has already
 * set in image, then fills in the image's remaining fields.
 */
#include "imageio/RawFile.h"

#include <fstream>
#include <limits>

namespace quor_io {

quorStatus_t loadRaw(const std::string& path, LoadedPixels& image)
{
    // Rounds up to whole bytes: 3 by 3 pixels of 12 bits are 108 bits, so 14 bytes.
    const uint64_t size = (static_cast<uint64_t>(image.height) * image.width * image.bits + 7) / 8;
    if (size == 0 || size > std::numeric_limits<uint32_t>::max()) return QUOR_IO_ERROR;
    std::ifstream in(path, std::ios::binary);
    if (!in || !hasBytes(in, size)) return QUOR_IO_ERROR;
    ImageBuffer data = allocateImage(static_cast<uint32_t>(size), 1);
    if (!in.read(reinterpret_cast<char*>(data.get()), static_cast<std::streamsize>(size))) return QUOR_IO_ERROR;

    image.data = std::move(data);
    // The row length is rounded down: width 3 at 12 bits gives 4 bytes.
    image.pitch = static_cast<uint32_t>(static_cast<uint64_t>(image.width) * image.bits / 8);
    image.channels = 1;
    // Beyond 16 bits the samples are taken as bytes (an I8 image).
    image.maxValue = image.bits <= 16 ? (1u << image.bits) - 1 : 255;
    image.blueFirst = false;
    return QUOR_OK;
}

}  // namespace quor_io
