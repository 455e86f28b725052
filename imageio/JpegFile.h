// JPEG files through libjpeg-turbo: 8-bit gray and colour.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Fills image with 8-bit gray or RGB samples (YCbCr converted as libjpeg-turbo
// does by default, the same as its djpeg), progressive files included, turned
// upright by the file's Exif orientation. CMYK and YCCK files are refused
// (QUOR_UNSUPPORTED_FORMAT); damaged or truncated files are QUOR_INVALID_FORMAT.
quorStatus_t loadJpeg(const std::string& path, LoadedPixels& image);

// Writes 8-bit gray or RGB at image.quality (1 to 100), colour with 4:2:0
// chroma subsampling.
quorStatus_t saveJpeg(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
