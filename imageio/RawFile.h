// Headerless files of gray samples, rows without padding.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Reads image.height x image.width samples of image.bits bits (as the caller
// set them) into an unpadded buffer. QUOR_IO_ERROR when the sizes describe no
// image or the file holds fewer bytes.
quorStatus_t loadRaw(const std::string& path, LoadedPixels& image);

}  // namespace quor_io
