// The loaders read paths: each fuzz input goes to a file of this process first.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "imageio/ImageFile.h"

namespace quor_fuzz {

inline const std::string& writeInput(const uint8_t* data, size_t size)
{
    static const std::string path = [] {
        const std::filesystem::path memory = "/dev/shm";
        const std::filesystem::path folder =
            std::filesystem::is_directory(memory) ? memory : std::filesystem::temp_directory_path();
        return (folder / ("quor_fuzz_input_" + std::to_string(getpid()))).string();
    }();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) __builtin_trap();
    if (size != 0 && std::fwrite(data, 1, size, file) != size) __builtin_trap();
    std::fclose(file);
    return path;
}

// Runs the reader on the input (written to its file by writeInput), asking
// for the decode scale given and, with takesCmyk, taking CMYK as a caller
// converting to sRGB does, within the limits given (none by default); reads
// every byte of an image it accepted, so that a buffer shorter than pitch x
// height shows as an overflow.
inline int readFile(quor_io::ImageReader reader, const std::string& path, const quor_io::DecodeScale& decodeScale = {},
                    bool takesCmyk = false, const quor_io::ImageLimits& limits = {})
{
    quor_io::LoadedPixels image;
    image.limits = limits;
    image.decodeScale = decodeScale;
    image.takesCmyk = takesCmyk;
    if (reader(path, image) != QUOR_OK) return 0;
    const uint64_t bytes = uint64_t{image.pitch} * image.height;
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < bytes; ++i) sum = static_cast<uint8_t>(sum + image.data[i]);
    return 0;
}

// Runs the reader on the input bytes.
inline int readInput(quor_io::ImageReader reader, const uint8_t* data, size_t size)
{
    return readFile(reader, writeInput(data, size));
}

}  // namespace quor_fuzz
