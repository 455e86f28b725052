// Host byte patterns of test images and the pixel bytes of padded rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quor_test {

// Bytes that differ from one position to the next and never repeat within 251.
inline std::vector<uint8_t> patternBytes(size_t count, uint32_t seed)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + seed * 13 + i / 251) % 251 + 1);
    return bytes;
}

// The first rowBytes of each of `rows` rows `pitch` bytes apart: the pixel
// bytes, leaving out the bytes after a row's last pixel.
inline std::vector<uint8_t> pixelBytes(const std::vector<uint8_t>& image, size_t pitch, size_t rowBytes, size_t rows)
{
    std::vector<uint8_t> pixels;
    pixels.reserve(rowBytes * rows);
    for (size_t y = 0; y < rows; ++y)
        pixels.insert(pixels.end(), image.begin() + y * pitch, image.begin() + y * pitch + rowBytes);
    return pixels;
}

}  // namespace quor_test
