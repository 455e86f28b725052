// Windows bitmap files with a 40-byte information header and no compression:
// 8-bit images with a gray palette and 24-bit colour images.
#pragma once

#include <cstdint>
#include <string>

#include "app/imageio/ImageBuffer.h"

namespace quor_app {

// Results of loadBmp.
enum BmpResult : int {
    kBmpOk = 0,
    kBmpReadError = 1,
    kBmpInvalid = 2,
    kBmpUnsupported = 3,
};

// Fills buffer with |height| rows of pitch bytes, top row first; channels is
// 1 (gray) or 3 (blue, green, red). Returns a BmpResult.
int loadBmp(ImageBuffer& buffer, quor::QuorAllocator& allocator, uint32_t& height, uint32_t& width,
            uint32_t& pitch, uint32_t& channels, const std::string& path);

// Writes an 8-bit file with the identity gray palette (one channel) or a
// 24-bit file (three channels, data already blue, green, red), rows bottom
// up. 0 on success, non-zero on failure.
int saveBmp(const std::string& path, const uint8_t* data, uint32_t channels, uint32_t height, uint32_t width,
            uint32_t pitch);

}  // namespace quor_app
