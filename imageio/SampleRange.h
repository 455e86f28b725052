// Fitting result samples to the range of the file they are written to.
#pragma once

#include <cstdint>
#include <vector>

#include "imageio/ImageFile.h"

namespace quor_io {

// A copy of the image's rows (same pitch) with every sample clamped to
// image.maxValue and then scaled from 0..image.maxValue to 0..scaleTo,
// rounded to the nearest level; with swapRedBlue the first and third channel
// of each pixel are exchanged.
std::vector<uint8_t> fitSamples(const PixelsToSave& image, uint32_t scaleTo, bool swapRedBlue);

}  // namespace quor_io
