// Portable anymap files: gray (P2, P5, P15) and colour (P6, P16) images with
// 8- to 16-bit samples. P15 and P16 are our own little-endian 16-bit variants.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

// Reads the magic, width, height and maxval, and the one separator after
// maxval; comments may stand wherever white space may, and one right after
// maxval ends the header with its line. 0 on success, -1 for an unknown magic
// (after "Not supported format" on stdout) or a malformed header.
int readPnmHeader(std::istream& in, uint32_t& width, uint32_t& height, uint32_t& channels, uint32_t& bits,
                  std::string& magic);

// Fills image; the maxval becomes its maxValue, 2-byte samples little-endian.
// Every failure is QUOR_IO_ERROR.
quorStatus_t loadPnm(const std::string& path, LoadedPixels& image);
// loadPnm by rows (see ImageRows.h).
quorStatus_t openPnmRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader);

// Writes P5 (one channel) or P6 (three channels) with the image's maxValue as
// the maxval, samples clamped to it; 2-byte samples (maxval above 255)
// big-endian.
quorStatus_t savePnm(const std::string& path, const PixelsToSave& image);
// savePnm by rows (see ImageRows.h).
quorStatus_t openPnmWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer);

}  // namespace quor_io
