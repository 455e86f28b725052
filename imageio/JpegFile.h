// JPEG files through libjpeg-turbo: 8-bit gray and colour.
#pragma once

#include <memory>
#include <string>

#include "imageio/ImageFile.h"
#include "imageio/ImageRows.h"

namespace quor_io {

// Fills image with 8-bit gray or RGB samples (YCbCr converted as libjpeg-turbo
// does by default, the same as its djpeg), progressive files included, turned
// upright by the file's Exif orientation. CMYK and YCCK files are refused
// (QUOR_UNSUPPORTED_FORMAT); damaged or truncated files are QUOR_INVALID_FORMAT.
quorStatus_t loadJpeg(const std::string& path, LoadedPixels& image);
// loadJpeg by rows (see ImageRows.h); the rows of a file with an Exif
// orientation are delivered as stored and read whole.
quorStatus_t openJpegRows(const std::string& path, LoadedPixels& image, std::unique_ptr<RowReader>& reader);

// Writes 8-bit gray or RGB at image.quality (1 to 100), colour with 4:2:0
// chroma subsampling.
quorStatus_t saveJpeg(const std::string& path, const PixelsToSave& image);
// saveJpeg by rows (see ImageRows.h).
quorStatus_t openJpegWriter(const std::string& path, const PixelsToSave& image, std::unique_ptr<RowWriter>& writer);

}  // namespace quor_io
