// Portable anymap files: gray (P2, P5, P15) and colour (P6, P16) images with
// 8- to 16-bit samples. P15 and P16 are our own little-endian 16-bit variants.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

#include "app/imageio/ImageBuffer.h"

namespace quor_app {

// Reads the magic, the optional comment line right after it, width, height
// and maxval, and the one separator after maxval. 0 on success, -1 for an
// unknown magic (after "Not supported format" on stdout) or a malformed header.
int readPnmHeader(std::istream& in, uint32_t& width, uint32_t& height, uint32_t& channels, uint32_t& bits,
                  std::string& magic);

// Non-zero on success, 0 on failure. The buffer holds height rows of pitch
// bytes, 2-byte samples little-endian.
int loadPnm(const std::string& path, ImageBuffer& buffer, quor::QuorAllocator& allocator, uint32_t& width,
            uint32_t& pitch, uint32_t& height, uint32_t& bits, uint32_t& channels);

// Writes P5 (one channel) or P6 (three channels) with maxval 2^bits - 1 and
// big-endian 2-byte samples. Non-zero on success, 0 on failure.
int savePnm(const std::string& path, const uint8_t* data, uint32_t width, uint32_t pitch, uint32_t height,
            uint32_t bits, uint32_t channels);

}  // namespace quor_app
