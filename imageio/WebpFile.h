// WebP files through libwebp: lossy and lossless, with or without alpha; the
// first frame of an animation.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Fills image with 8-bit RGB samples, RGBA (straight alpha) when the file has
// alpha. An animation gives its first frame as composed on its canvas, with a
// one-line notice. The colour profile and the Exif block of the container are
// kept. Damaged or truncated files are QUOR_INVALID_FORMAT.
quorStatus_t loadWebp(const std::string& path, LoadedPixels& image);

// Writes 8-bit gray or RGB, with alpha when the image has it: lossy at
// image.quality (1 to 100), or lossless with image.lossless. The colour
// profile and the Exif block go into the container.
quorStatus_t saveWebp(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
