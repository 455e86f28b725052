// AVIF files through libavif: read at 8, 10 or 12 bits with alpha, written at
// 8 or 10 bits.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Fills image with RGB or RGBA samples: 8-bit files as 8-bit samples, 10- and
// 12-bit files as 16-bit samples holding their own range (maxValue 1023 or
// 4095). The container's rotation and mirroring are applied; the colour
// profile and the Exif block are kept. A damaged or truncated file is
// QUOR_INVALID_FORMAT.
quorStatus_t loadAvif(const std::string& path, LoadedPixels& image);

// Writes 8-bit samples as an 8-bit file and 16-bit samples as a 10-bit one,
// at image.quality, with alpha when the image has it and its colour profile.
quorStatus_t saveAvif(const std::string& path, const PixelsToSave& image);

}  // namespace quor_io
