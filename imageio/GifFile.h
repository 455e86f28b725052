// GIF files through giflib, read only: the first frame.
#pragma once

#include <string>

#include "imageio/ImageFile.h"

namespace quor_io {

// Fills image with the first frame composed on the logical screen as 8-bit
// RGBA: its transparent colour and the screen it leaves uncovered are
// transparent (the loader drops alpha that hides nothing). Interlaced frames
// are put in row order. Damaged or truncated files are QUOR_INVALID_FORMAT.
quorStatus_t loadGif(const std::string& path, LoadedPixels& image);

}  // namespace quor_io
