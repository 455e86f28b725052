// Windows bitmap files with a 40-byte information header and no compression:
// 8-bit images with a gray palette and 24-bit colour images.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

// Fills image with |height| rows, top row first; 1 channel (gray) or 3
// (blue, green, red). QUOR_IO_ERROR for a file that cannot be read or ends
// early, QUOR_INVALID_FORMAT for an invalid one, QUOR_UNSUPPORTED_FORMAT for
// a variant other than 8-bit gray or 24-bit colour.
quorStatus_t loadBmp(const std::string& path, LoadedPixels& image);

// The same rows, read a band at a time (see ImageRows).
quorStatus_t openBmpRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader);

// Writes an 8-bit file with the identity gray palette (one channel) or a
// 24-bit file (three channels, data already blue, green, red), rows bottom up.
quorStatus_t saveBmp(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
