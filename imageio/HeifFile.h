// HEIC and HEIF files through libheif, read only: the primary image.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Fills image with the primary image's RGB or RGBA samples, upright (the
// container's rotation and mirroring applied): 8-bit files as 8-bit samples,
// deeper ones as 16-bit samples holding their own range (maxValue 1023 for
// 10 bits). The colour profile and the Exif block (its orientation set to 1)
// are kept. A damaged or truncated file is QUOR_INVALID_FORMAT.
quorStatus_t loadHeif(const std::string& path, LoadedPixels& image);

}  // namespace quor_io
