// The Exif orientation of a JPEG file, and turning pixels upright by it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imageio/ImageFile.h"

namespace quor_io {

// The orientation (1 to 8) that the Exif block of a JPEG file records; 1 when
// the file has none or it cannot be read.
uint32_t exifOrientation(const uint8_t* jpeg, size_t size);

// Turns image (8-bit samples) so that it stands as a viewer shows a picture
// recorded with the orientation: 2 mirrored, 3 turned half round, 4 flipped,
// 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a
// quarter anticlockwise. Orientation 1 and unknown values leave it as it is.
// False when the turned rows would not fit a buffer; throws std::bad_alloc
// when there is no memory for the turned image.
bool applyOrientation(LoadedPixels& image, uint32_t orientation);

}  // namespace quor_io
