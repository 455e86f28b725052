// TIFF files: input of one image with interleaved 8- or 16-bit samples in
// strips or tiles, through libtiff; output in a single uncompressed strip,
// written by our own little-endian writer.
#pragma once

#include <cstdint>
#include <string>

#include "app/imageio/ImageBuffer.h"

namespace quor_app {

// Non-zero on success, 0 on failure. The buffer holds height rows of pitch
// bytes, samples as libtiff delivers them.
int loadTiff(const std::string& path, ImageBuffer& buffer, quor::QuorAllocator& allocator, uint32_t& width,
             uint32_t& pitch, uint32_t& height, uint32_t& bits, uint32_t& channels);

// Writes the header, the unpadded rows and an eight-entry directory.
// Non-zero on success, 0 on failure.
int saveTiff(const std::string& path, const uint8_t* data, uint32_t width, uint32_t pitch, uint32_t height,
             uint32_t bytesPerChannel, uint32_t channels);

}  // namespace quor_app
