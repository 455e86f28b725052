// The Exif orientation of a JPEG file, and turning pixels upright by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "imageio/ImageFile.h"

namespace quor_io {

// The orientation (1 to 8) that the body of a JPEG APP1 segment records when
// it is an Exif block (1 when the block has none or it cannot be read);
// nothing when the segment is not an Exif block.
std::optional<uint32_t> exifOrientation(const uint8_t* app1, size_t size);

// Turns image (samples of 1 byte, or 2 when image.bits is above 8) so that it stands as a viewer shows a picture
// recorded with the orientation: 2 mirrored, 3 turned half round, 4 flipped,
// 5 transposed, 6 turned a quarter clockwise, 7 transversed, 8 turned a
// quarter anticlockwise. Orientation 1 and unknown values leave it as it is.
// False when the turned rows would not fit a buffer; throws std::bad_alloc
// when there is no memory for the turned image.
bool applyOrientation(LoadedPixels& image, uint32_t orientation);

}  // namespace quor_io
