// PNG files through libspng: gray and RGB, 8 or 16 bits; palette and low-bit
// gray images are read as 8-bit RGB and gray.
#pragma once

#include <memory>
#include <string>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

// Fills image with 8- or 16-bit gray or RGB samples (16-bit little-endian),
// interlaced files included. Images with an alpha channel or transparency are
// refused (QUOR_UNSUPPORTED_FORMAT) with a message naming it: there is no
// format to carry it. A damaged or truncated file is QUOR_INVALID_FORMAT.
quorStatus_t loadPng(const std::string& path, LoadedPixels& image);
// loadPng by rows (see ImageRows.h); an interlaced file, or one whose Exif
// block follows the rows, is read whole. A damaged colour profile or Exif
// block fails the open instead of being dropped.
quorStatus_t openPngRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader);

// Writes gray or RGB with the image's 8- or 16-bit samples, not interlaced.
quorStatus_t savePng(const std::string& path, const PixelsToSave& image);
// savePng by rows (see ImageRows.h).
quorStatus_t openPngWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer);

}  // namespace quor_io
