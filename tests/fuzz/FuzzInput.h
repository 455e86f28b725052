// The loaders read paths: each fuzz input goes to a file of this process first.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/imageio/ImageBuffer.h"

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

// Reads every byte of an image the loader accepted, so that a buffer shorter
// than pitch x height shows as an overflow.
inline void touchImage(const quor_app::ImageBuffer& buffer, uint32_t pitch, uint32_t height)
{
    const uint64_t size = uint64_t{pitch} * height;
    volatile uint8_t sum = 0;
    for (uint64_t i = 0; i < size; ++i) sum = static_cast<uint8_t>(sum + buffer[i]);
}

}  // namespace quor_fuzz
