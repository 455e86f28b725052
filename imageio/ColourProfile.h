// Turning pixels from the colours of their embedded ICC profile into sRGB,
// with Little CMS.
#pragma once

#include <cstdint>
#include <vector>

#include "imageio/ImageFile.h"

namespace quor_io {

// Converts image (gray or RGB of 8 or 16 bits, with or without alpha, which
// is kept as it is, or 8-bit CMYK) from profile to
// sRGB: RGB and CMYK become sRGB, gray becomes gray on sRGB's tone curve.
// False, after a one-line notice, when the profile cannot be used for the
// pixels (the image is then left as it is). Throws std::bad_alloc when there
// is no memory for the converted image.
bool convertToSrgb(LoadedPixels& image, const std::vector<uint8_t>& profile);

}  // namespace quor_io
