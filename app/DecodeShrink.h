// Shrink-on-load: a JPEG whose result is small is decoded at 1/2, 1/4 or 1/8
// of its size (libjpeg-turbo's scaled decoding, far cheaper than a whole
// decode), and the Lanczos pass makes the exact result from there.
#pragma once

#include <cstdint>

#include "RunPlan.h"
#include "imageio/ImageFile.h"

namespace quor_app {

// The denominator to decode a file's image of fullWidth x fullHeight at, for
// a result of resultWidth x resultHeight: the largest of 2, 4 and 8 that
// leaves the decoded image (each side divided by it, rounded up) at least
// twice the result in both directions, so that the Lanczos pass still does a
// real reduction; 1, the whole image, when none does.
uint32_t shrinkDenominator(uint32_t fullWidth, uint32_t fullHeight, uint32_t resultWidth, uint32_t resultHeight);

// What the plan's loads ask the readers: the denominator for the result each
// image gets in this run. Empty with -exactDecode; an image whose result the
// SDK refuses is decoded whole, and refused as before.
quor_io::DecodeScale decodeScaleFor(const RunPlan& plan);

}  // namespace quor_app
