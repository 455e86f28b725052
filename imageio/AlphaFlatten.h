// Images with alpha for files without it: flattened onto a background colour;
// and alpha that hides nothing, dropped when an image is read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "imageio/ImageFile.h"

namespace quor_io {

// Colour and gray of an image flattened from colour and alpha (4 samples a
// pixel) or gray and alpha (2), of the same sample size.
struct FlattenedImage {
    std::vector<uint8_t> rows;  // height rows of pitch bytes
    uint32_t pitch = 0;
    uint32_t channels = 0;      // 3 or 1
};

// Every sample becomes colour * alpha + background * (1 - alpha), rounded to
// the nearest level, with alpha and the colour clamped to 0..image.maxValue
// (the output's range) first. Gray images take background[0]. image.channels
// is 4 or 2; anything else gives an empty result.
FlattenedImage flattenAlpha(const PixelsToSave& image, const std::array<uint16_t, 3>& background);

// When every alpha sample of the image (channels 2 or 4, the last one alpha)
// is maxValue, removes it in place, keeping the pitch and zeroing the bytes
// freed at the end of each row; true then. False, and the image untouched,
// when a pixel is not opaque.
bool dropOpaqueAlpha(LoadedPixels& image);

}  // namespace quor_io
